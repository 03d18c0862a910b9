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

// Ends the run with this exit code. Nothing is flushed or closed on the way out.
[[noreturn]] void ExitRun(int exitCode);
// Ends the run that a signal stopped.
[[noreturn]] void ExitRunOnSignal(int exitCode, int signal);
// The name of a signal that stops a run: "SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT".
const char* SignalName(int signal);

// Each argument is one parameter, kept whole: an argument quoted in the shell may hold blanks.
void SetCommandLine(const std::vector<std::string>& parameters);
int ParamCount();
std::string ParamStr(int index);  // 1 to ParamCount(); anything else gives ""

}  // namespace platform
