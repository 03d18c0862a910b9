// The protected files: every file opened for reading (a board file or the option file) since the
// last AbandonOpenFiles (open_files.h), known by its device and inode. The run writes only files
// that it has just made itself; a name that leads to one of these is never cleared away as a
// leftover of the run's own, nor replaced, nor removed. The files stay known after they are
// closed, until AbandonOpenFiles. A refusal becomes the pending I/O result (io_result.h).
#pragma once

#include <string_view>

struct stat;

namespace platform {

// True when the status is that of a protected file.
bool IsProtectedFile(const struct stat& status);
// When the status is that of a protected file, sets 5 with the action and a reason that names the
// file under the name it was opened by ("it is fileinfo.dat, a file that this run only reads";
// "roster.cfg" when the option file was found so) and returns true. Returns false and sets nothing
// for any other file.
bool RefuseProtectedFile(const struct stat& status, std::string_view action);
// Looks at the entry of that name in the current directory itself (a link is not followed, so a
// link to a protected file is not one) and refuses it as RefuseProtectedFile does. Sets nothing
// when there is no such entry or it cannot be looked at, or while a result is pending.
void RefuseProtectedName(std::string_view name, std::string_view action);

}  // namespace platform
