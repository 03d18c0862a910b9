// The run from start to end: RunRoster, whether it may change the process's identity, and the exit
// code of a run whose sort failed.
#pragma once

#include <string>
#include <vector>

namespace roster {

// Exit code of a run whose sort failed; nothing is published then, and the lists and pages of the
// run before stay as they were.
constexpr int SortFailedExitCode = 99;

// Whether a run may change the identity of the process (run_identity.h). The program's own run
// does: as root in a board directory of another user it becomes that user, for good. A run made
// in-process (the tests') keeps the process's identity, as the change cannot be taken back.
enum class IdentityChange {
  BoardOwner,  // a run as root in another user's board directory becomes its owner
  None         // the run keeps the process's identity
};

// The whole run, in the current directory (or that of leading -C DIR parameters, left again when
// it returns), with these parameters; with --check, only the check of what a run would do (exit
// 0, 1 with warnings, or the failure a run would meet). Returns the exit code: 0 when
// every list (and page) was published; else the failure number of the report (2 to 203), 1 for
// the usage text, 64 for a usage error (nothing read), 99 for a failed sort, 255 for Ctrl-C or 128
// plus the signal that stopped it, and then nothing was published, unless the line on standard
// error that follows says otherwise: a stop that came during the renames, or a failure after them
// ("the lists were published"), or a put-back that failed (which lists stayed replaced, and where
// each old one is). Never throws. The console must have been started; state left by an earlier run
// in the same process is reset first, and the sort's memory, its work file and the run's temporary
// files are gone when it returns, however the run ended (but for the old lists that a failed
// put-back left, which it names). With IdentityChange::BoardOwner, a run as root whose board
// directory belongs to another user takes that user's identity before it reads anything, and
// keeps it when it returns; a change that fails ends the run with the failure at 0001:0006.
int RunRoster(const std::vector<std::string>& parameters,
              IdentityChange change = IdentityChange::None);

}  // namespace roster
