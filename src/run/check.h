// The check of a set-up (--check): what a run would do, shown on standard output, with nothing
// written.
#pragma once

#include "platform/directories/run_identity.h"

namespace roster {

// Shows what a run would do, as the identity it runs as, without a lock, a list, a page or the
// work file: the options, the board's files, each list's entries, the files it would write and
// remove. Never returns: ends with 0, with 1 when the options gave warnings, or as a run would
// fail (its report and exit code, or a failed sort's).
[[noreturn]] void RunCheck(const platform::RunIdentity& identity);

}  // namespace roster
