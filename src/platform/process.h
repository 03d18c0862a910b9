// The command line as the program sees it, and the one way a run ends: ExitRun throws RunEnded,
// which the program's entry catches, so a whole run can also be made in-process by tests.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct RunEnded {
  int ExitCode;
  int Signal = 0;  // the signal that stopped the run (SIGINT, SIGTERM, ...), or 0
};

// Ends the run with this exit code: throws RunEnded (Signal 0). Nothing is flushed or closed on
// the way out.
[[noreturn]] void ExitRun(int exitCode);
// Ends the run that a signal stopped: throws RunEnded with the exit code and the signal.
[[noreturn]] void ExitRunOnSignal(int exitCode, int signal);
// Returns the name of a signal that stops a run: "SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT"; "a
// signal" for any other.
const char* SignalName(int signal);

// Sets the parameters that ParamCount and ParamStr give. Each argument is one parameter, kept
// whole: an argument quoted in the shell may hold blanks.
void SetCommandLine(const std::vector<std::string>& parameters);
// Returns the number of parameters.
int ParamCount();
// Returns the parameter of that number, from 1 to ParamCount(); any other number gives "".
std::string ParamStr(int index);

}  // namespace platform
