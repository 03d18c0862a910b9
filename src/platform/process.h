// The command line as the program sees it, and the one way a run ends: ExitRun throws RunEnded,
// which the program's entry catches, so a whole run can also be made in-process by tests.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct RunEnded {
  int ExitCode;
};

// Ends the run with this exit code. Nothing is flushed or closed on the way out.
[[noreturn]] void ExitRun(int exitCode);

// Each argument is one parameter, kept whole: an argument quoted in the shell may hold blanks.
void SetCommandLine(const std::vector<std::string>& parameters);
int ParamCount();
std::string ParamStr(int index);  // 1 to ParamCount(); anything else gives ""

}  // namespace platform
