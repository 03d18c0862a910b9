// The one policy for failed operations: CheckIo after each file operation and each screen or list
// line, RunError for the report and the exit code.
#pragma once

#include "platform/failure_sites.h"

namespace platform {

// Takes the pending I/O result (TakeIoResult) and, when there is one, ends the run with its report
// (RunError); returns when there is none. The site (failure_sites.h) identifies the check in the
// report.
void CheckIo(FailureSite site);
// Writes "Runtime error NNN at SSSS:OOOO." on a line of its own on the screen, and on standard
// error a line that names what failed and ends with the report ("roster: cannot create all.lst:
// Permission denied (Runtime error 005 at 0001:0040)", its control bytes escaped as
// ReportOnStandardError escapes them); then ends the run with the failure number as exit code
// (throws RunEnded). Nothing is flushed or closed; what the run had made is removed at its end, so
// the lists stay as they were. The screen line is written as WriteScreenLine writes:
// a pending stop is acted on first and ends the run its own way, and a failed write is left as the
// pending result. A stop that comes while the report is written (standard error that no one reads,
// say) is acted on after it: the run then ends with the stop's exit code, not the failure's.
[[noreturn]] void RunError(int failure, FailureSite site);

}  // namespace platform
