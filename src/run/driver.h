// The run from start to end: RunRoster, and the exit code of a run whose sort failed.
#pragma once

#include <string>
#include <vector>

namespace roster {

// Exit code of a run whose sort failed (the lists are then left without their closing blocks).
constexpr int SortFailedExitCode = 99;

// The whole run, in the current directory, with these parameters. Returns the exit code. The
// console must have been started. State left by an earlier run is reset first.
int RunRoster(const std::vector<std::string>& parameters);

}  // namespace roster
