// The list generator's shared state: the options, the list files and their date bounds, the
// lists' pages, the board's configuration record, the record counter and the two host files. The
// driver owns all of it for the whole run; ResetGlobals makes a fresh run possible in-process.
#pragma once

#include <cstdint>

#include "lister/board_files.h"
#include "lister/options.h"
#include "lister/page_writer.h"
#include "platform/files.h"
#include "platform/short_string.h"

namespace lister {

constexpr int ListCount = 3;
constexpr int SinceList = 1;
constexpr int MonthlyList = 2;
constexpr int AllList = 3;

// Index 1 to 3; entry 0 is unused.
extern const char* const ListFileNames[ListCount + 1];
// The pages' names, the lists' base names with ".html": index 1 to 3.
extern const char* const PageFileNames[ListCount + 1];

extern ListOptions Options;
extern platform::TextFileOut ListFiles[ListCount + 1];

// A list's HTML page (with /W:): its file, the counts of its entries taken before the sort, and
// the area whose section stands open while the rows stream in.
struct ListPage {
  platform::TextFileOut File;
  PageTally Tally;
  PageSection Section;
};
// Index FirstList to 3, in use only when Options.WritePages is set.
extern ListPage Pages[ListCount + 1];
extern std::int16_t FirstList;
// Entry 0: key of the entry being written; 1 to 3: the lower bounds of the three lists.
extern ShortString<8> SinceDates[ListCount + 1];
extern BoardConfig Board;
extern std::int16_t RecordNumber;
extern platform::RecordFile FileInfoFile;
extern platform::RecordFile BoardConfigFile;

void ResetGlobals();

}  // namespace lister
