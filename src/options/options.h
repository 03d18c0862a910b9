// The operator's settings: ListOptions, ParseOption for one parameter or option-file line,
// ParseCommandLine and ReadOptionFile (ROSTER.CFG in the current directory, read before the
// command line).
#pragma once

#include <string_view>

#include "text/short_string.h"

namespace roster {

using text::ShortString;

constexpr int OptionCapacity = 60;

struct ListOptions {
  ShortString<OptionCapacity> NoListAreas;
  ShortString<OptionCapacity> PhoneMessage;
  ShortString<OptionCapacity> Heading;
  ShortString<OptionCapacity> NumberOfLines;
  ShortString<OptionCapacity> NewSince;
  // /W: the directory that gets an HTML page for each list in use, relative to the board
  // directory (empty: the board directory itself). Without any /W: no page is written.
  ShortString<OptionCapacity> PageDirectory;
  bool WritePages = false;
};

void ParseOption(std::string_view parameter, ListOptions& options);
void ParseCommandLine(ListOptions& options);
void ReadOptionFile(ListOptions& options);
// The usage text, then the end of the run with exit code 1.
[[noreturn]] void ShowUsage();

}  // namespace roster
