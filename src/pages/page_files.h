// The files of the HTML pages: each page is created as a temporary output file (temporary_files.h)
// and written piece by piece as page_text.h forms the pieces, each piece as soon as it is formed,
// so no page is ever held whole. Which pages a run writes, and which rows go on each, is the
// caller's. Every function checks its operation: a failure ends the run with its report
// (run_error.h).
#pragma once

#include <string_view>

#include "board/records.h"
#include "pages/page_output.h"
#include "pages/page_text.h"

namespace roster {

// One page being written: its file, the counts of its entries (tallied before the sort, as the
// page's top shows them before its rows), and the area whose section stands open.
struct PageFile {
  PageOutput File;  // the page and its gzip copy
  PageTally Tally;
  PageSection Section;
};

// Opens the page directory, named relative to the board directory (empty: the board directory
// itself), and returns its number for CreatePageFile. A directory that does not exist ends the run
// with failure 003, one that cannot be opened with 005.
int OpenPageDirectory(std::string_view path);

// Creates the page's temporary file for the final name in the directory. A final name that
// cannot be replaced there ends the run with 005 (CreateOutputFile's checks, a file that roster
// did not write among them: page_mark.h).
void CreatePageFile(PageFile& page, int directory, std::string_view name);

// Writes the page's top (AppendPageStart, from the page's tally); a failed write ends the run.
void StartPageFile(PageFile& page, const PageTop& top, const BoardConfig& board);

// Writes one entry's row, formed once by AppendPageRow for every page that takes it, into the
// section of its area (opened first when the area changes); a failed write ends the run.
void WritePageRow(PageFile& page, std::string_view row, const ShortString<1>& area,
                  const BoardConfig& board, bool threeLines);

// Writes the page's end, then closes the file, synced for publication; a failure ends the run.
void FinishPageFile(PageFile& page);

// The local date and time of the run for a page's top, read so that the date and the time belong
// to the same day.
RunMoment MomentOfRun();

}  // namespace roster
