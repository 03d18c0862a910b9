// CheckIo and RunError: the run-time error report, on the screen and on standard error, and the
// end of the run that follows it.
#include "platform/run_error.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/stops.h"
#include "platform/io_result.h"
#include "platform/process.h"

namespace platform {

void CheckIo(FailureSite site) {
  int failure = TakeIoResult();
  if (failure != 0) RunError(failure, site);
}

void RunError(int failure, FailureSite site) {
  char report[64];
  const int length = std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X",
                                   failure, site.Segment, site.Offset);
  const std::string_view reportText(report, static_cast<std::size_t>(length));
  // Off a terminal the report is a line of its own, after whatever text is still held.
  FinishConsole();
  WriteScreenLine(std::string(reportText) + ".");
  FinishConsole();
  // Standard error names what failed, the file and the system's reason, and ends with the report:
  // it reaches the operator also when the screen does not (a closed, full or unread output).
  const std::string what = DescribeFailure(LastFailureDetail());
  if (what.empty()) {
    ReportOnStandardError(reportText);
  } else {
    ReportOnStandardError(what + " (" + std::string(reportText) + ")");
  }
  // A stop that came while the report was written (its line on standard error may have waited on
  // a pipe that no one reads, and been given up) ends the run as the stop ends it.
  ActOnStop();
  ExitRun(failure);
}

}  // namespace platform
