// The run from start to end, and the one policy for failed operations: CheckIo after each file
// operation and screen or list line, RunError for the report and the exit code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lister {

// Exit code of a run whose sort failed (the lists are then left without their closing blocks).
constexpr int SortFailedExitCode = 99;

// Ends the run with the report when the last I/O result is not 0. segment:offset identifies the
// check in the report.
void CheckIo(std::uint16_t segment, std::uint16_t offset);
[[noreturn]] void RunError(int failure, std::uint16_t segment, std::uint16_t offset);

// The whole run, in the current directory, with these parameters. Returns the exit code. The
// console must have been started. State left by an earlier run is reset first.
int RunRoster(const std::vector<std::string>& parameters);

}  // namespace lister
