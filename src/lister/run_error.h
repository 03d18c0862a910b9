// The one policy for failed operations: CheckIo after each file operation and each screen or list
// line, RunError for the report and the exit code.
#pragma once

#include <cstdint>

namespace lister {

// Ends the run with the report when the last I/O result is not 0. segment:offset identifies the
// check in the report.
void CheckIo(std::uint16_t segment, std::uint16_t offset);
// Writes "Runtime error NNN at SSSS:OOOO." on a line of its own and ends the run with the failure
// number as exit code, closing and removing nothing.
[[noreturn]] void RunError(int failure, std::uint16_t segment, std::uint16_t offset);

}  // namespace lister
