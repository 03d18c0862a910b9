// The steps that a run and the check of a set-up (--check) share: a line on the screen with its
// check, the board's files opened and closed, the check of the sort's work file's name, and the
// words for a failed sort.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/failure_sites.h"

namespace roster {

// Writes the line on the screen, then ends the run with the report at site if the write failed.
void ShowLine(std::string_view text, platform::FailureSite site);

// Opens the board's files and reads its configuration; returns the number of records. A run shows
// the count on the screen as soon as it is known (a check of the set-up does not). A board of no
// record, as a copy of fileinfo.dat cut short leaves it, gives a warning: its lists would replace
// good ones with empty ones. A file that cannot be opened or read ends the run (0001:0020 to
// 0001:0024).
std::int32_t OpenHostFiles(bool showRecordCount);

// When the sort spills, it removes whatever stands under its work file's name before it makes the
// file: that name must be neither a second name of a file that the run reads nor the file that a
// link under a board file's name leads to; either ends the run with 005. A link under the work
// file's name does no harm: it is removed, never followed.
void CheckWorkFileName();

// Closes the board's files; a close that fails ends the run.
void CloseHostFiles();

// Returns the reason of a failed sort, for the screen and standard error.
const char* SortFailureReason(std::int16_t result);
// Returns the line on standard error that ends a run whose sort failed.
std::string SortFailureReport(std::int16_t result);

}  // namespace roster
