// The command-line slips that end a run before anything is read: a parameter that begins with "-"
// and is none of the program's words, and a directory parameter out of its place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace roster {

// Exit code of a run refused for a usage error (EX_USAGE of sysexits.h); no failure number of a
// run is 64.
constexpr int UsageErrorExitCode = 64;

// The first usage error among the parameters, as the line on standard error after "roster: "
// ("--chek: unknown option; did you mean --check?"), or nothing. The leading directory parameters
// (-C DIR, --directory=DIR) are those of LeadingWorkingDirectories. A usage error is, after them:
// a parameter that begins with "-", holds no option prefix (HoldsOption) and is not exactly
// --check, --help, -h, --version or -V; -C or --directory=DIR; and --directory alone. Cannot fail.
std::optional<std::string> FindUsageError(const std::vector<std::string>& parameters,
                                          int leadingParameters);

// When the command line has a usage error, writes its line and the usage line of the help text on
// standard error and ends the run with UsageErrorExitCode; else does nothing. Reads nothing but
// the command line. A stop that came while the lines were written ends the run as the stop does.
void RefuseUsageErrors();

}  // namespace roster
