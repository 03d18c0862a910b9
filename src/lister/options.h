// The operator's settings: ParseOption for one parameter or option-file line, ParseCommandLine
// and ReadOptionFile (ROSTER.CFG in the current directory, read before the command line).
#pragma once

#include <string_view>

#include "lister/globals.h"

namespace lister {

void ParseOption(std::string_view parameter, ListOptions& options);
void ParseCommandLine(ListOptions& options);
void ReadOptionFile(ListOptions& options);
// The usage text, then the end of the run with exit code 1.
[[noreturn]] void ShowUsage();

}  // namespace lister
