// The files that the file code has open, as a whole: what lets one process run the program again
// after a run that ended early.
#pragma once

namespace platform {

// Closes, without writing anything out, every descriptor that the file code (record files, text
// files) has opened and not yet closed, forgets the protected files and clears the pending result.
// Cannot fail (a failed close is ignored).
void AbandonOpenFiles();

}  // namespace platform
