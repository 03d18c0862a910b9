// CheckIo and RunError: the run-time error report and the end of the run that follows it.
#include "lister/run_error.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"

namespace lister {

void CheckIo(std::uint16_t segment, std::uint16_t offset) {
  int failure = platform::IoResult();
  if (failure != 0) RunError(failure, segment, offset);
}

void RunError(int failure, std::uint16_t segment, std::uint16_t offset) {
  char report[64];
  std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.", failure, segment,
                offset);
  // Off a terminal the report is a line of its own, after whatever text is still held.
  platform::FinishConsole();
  platform::WriteScreenLine(report);
  platform::FinishConsole();
  platform::ExitRun(failure);
}

}  // namespace lister
