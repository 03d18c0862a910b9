// The state one run shares between the driver and the sort's procedures (which take no context):
// the options, the lists and pages being written with their date bounds, the board's files and
// configuration, and the record counter. Each field says who writes it and when; everything else
// only reads it. ResetRunState puts all of it back as a fresh process has it, so that one process
// can make many runs.
#pragma once

#include <cstdint>

#include "board/records.h"
#include "lists/list_set.h"
#include "options/options.h"
#include "pages/page_files.h"
#include "platform/files/text_output.h"
#include "text/short_string.h"

namespace platform {
struct RecordFile;
}  // namespace platform

namespace roster {

// Written by the driver from ROSTER.CFG and the command line, before any file of the board is
// opened.
extern ListOptions Options;
// The first list in use: SinceList with a new-since date, else MonthlyList. Written by the
// driver with the options; the lists in use are FirstList to ListCount.
extern std::int16_t FirstList;
// The lower bound of each list in use, a date key YY/MM/DD (SinceList: the new-since date,
// MonthlyList: the first of the current month; AllList stays empty and so takes every date).
// Written by the driver before the lists are created; entry 0 is unused.
extern text::ShortString<8> SinceDates[ListCount + 1];
// The lists in use, by list number, created by the driver and written by WriteLists.
extern platform::TextFileOut ListFiles[ListCount + 1];
// With /W:, the page of each list in use, by list number: created by the driver, tallied by
// InputRecords, written by WriteLists, finished by the driver.
extern PageFile Pages[ListCount + 1];
// The board's configuration record, read by the driver when it opens the board's files.
extern BoardConfig Board;
// The records taken back from the sort so far, counted by WriteLists for the screen's counter.
extern std::int16_t RecordNumber;
// The board's two files, opened and closed by the driver; InputRecords reads fileinfo.dat.
extern platform::RecordFile FileInfoFile;
extern platform::RecordFile BoardConfigFile;

// Puts every field back as it is before a run.
void ResetRunState();

}  // namespace roster
