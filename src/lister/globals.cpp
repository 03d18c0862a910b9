// Storage of the list generator's shared state.
#include "lister/globals.h"

namespace lister {

// Defines the single copy of the state that a run's options, lists and pages share.
const char* const ListFileNames[ListCount + 1] = {"", "since.lst", "monthly.lst", "all.lst"};
const char* const PageFileNames[ListCount + 1] = {"", "since.html", "monthly.html", "all.html"};

ListOptions Options;
platform::TextFileOut ListFiles[ListCount + 1];
ListPage Pages[ListCount + 1];
// Loops over the lists run from here to ListCount, so with this value lists 2 and 3 are handled
// and list 1 is skipped.
std::int16_t FirstList = MonthlyList;
ShortString<8> SinceDates[ListCount + 1];
BoardConfig Board;
std::int16_t RecordNumber = 0;
platform::RecordFile FileInfoFile;
platform::RecordFile BoardConfigFile;

// Gives each variable above its starting value again; one added there needs a line here too, or
// its value carries over into the next run.
void ResetGlobals() {
  Options = ListOptions{};
  for (platform::TextFileOut& file : ListFiles) file = platform::TextFileOut{};
  for (ListPage& page : Pages) page = ListPage{};
  FirstList = MonthlyList;
  for (ShortString<8>& date : SinceDates) date = ShortString<8>{};
  Board = BoardConfig{};
  RecordNumber = 0;
  FileInfoFile = platform::RecordFile{};
  BoardConfigFile = platform::RecordFile{};
}

}  // namespace lister
