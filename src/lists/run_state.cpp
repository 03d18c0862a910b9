// Storage of the run's shared state.
#include "lists/run_state.h"

#include "platform/files/record_file.h"

namespace roster {

// Each value given here is also set in ResetRunState. A field added here needs a line there too,
// or a second run in the same process starts with what the first one left.
ListOptions Options;
std::int16_t FirstList = MonthlyList;
text::ShortString<8> SinceDates[ListCount + 1];
platform::TextFileOut ListFiles[ListCount + 1];
PageFile Pages[ListCount + 1];
BoardConfig Board;
std::int16_t RecordNumber = 0;
platform::RecordFile FileInfoFile;
platform::RecordFile BoardConfigFile;

void ResetRunState() {
  Options = ListOptions{};
  FirstList = MonthlyList;
  // The loops go by reference, so the stored entries themselves are replaced, entry 0 included.
  for (text::ShortString<8>& date : SinceDates) date = text::ShortString<8>{};
  for (platform::TextFileOut& file : ListFiles) file = platform::TextFileOut{};
  for (PageFile& page : Pages) page = PageFile{};
  Board = BoardConfig{};
  RecordNumber = 0;
  FileInfoFile = platform::RecordFile{};
  BoardConfigFile = platform::RecordFile{};
}

}  // namespace roster
