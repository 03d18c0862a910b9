// The directories that a run publishes into: the board directory, whose lock keeps a second run
// out while one works in it, and the page directory, each opened once and checked, and the checks
// of a set-up that open nothing for good. The first file that the run creates in a directory
// clears what a killed run left there (CreateOutputFile, temporary_files.h).
//
// Failures become the pending I/O result with what failed (io_result.h), like those of
// text_output.h.
#pragma once

#include <string_view>

namespace platform {

// The number of the board directory (the current one) for CreateOutputFile.
constexpr int BoardDirectoryNumber = 0;

// Ends any publication before it (EndPublication, also while a result is pending); then, unless a
// result is pending, opens the board directory and takes its lock, held until EndPublication (the
// kernel drops it when the process ends, however it ends, so it is never stale). A second run
// while one holds it fails with 5 at once; on a file system that has no such locks (ENOLCK,
// EINVAL) the run goes on without one, after a warning on standard error ("roster: warning: cannot
// lock the board directory: No locks available; running without the lock"). A board directory
// that cannot be opened, or a lock that fails in any other way, sets the table's failure for an
// open (160 for EIO).
void LockBoardDirectory();

// Opens another directory to publish into, named relative to the board directory (empty: the
// board directory itself) and takes its lock. Returns its number for CreateOutputFile (the number
// it already has when it is a directory opened before). Returns -1 with the result set: 3 when it
// does not exist or is not a directory (a path through a file, as a missing directory, is path not
// found), 5 when it cannot be read, when others may write to it or on the way to it
// (directory_check.h: "use the page directory www"), when it is append-only or immutable
// (change_flags.h) or when another run holds its lock, and for a lock that fails otherwise as
// LockBoardDirectory says (which also gives the warning of a file system without locks). Returns
// -1 and sets nothing while a result is pending or before LockBoardDirectory has opened the board
// directory.
int OpenOutputDirectory(std::string_view path);

// For a check of the set-up: whether OpenOutputDirectory would take the directory, with the same
// failures (3 missing or not a directory, 5 unreadable, writable by others, append-only or
// immutable), without taking its lock; nothing is kept open. Does nothing for an empty path or
// while a result is pending.
void CheckOutputDirectory(std::string_view path);

// For a check of the set-up: whether the run's user may make and rename files in the directory of
// that path relative to the board directory (empty: the board directory), as CreateOutputFile and
// the renames need: faccessat with W_OK and X_OK for the effective ids, then, where the file system
// has them, a file made with O_TMPFILE, which has no name, and closed at once. A refusal fails as
// that create would: 5 (EACCES, EPERM; "Permission denied; www belongs to root" where another user
// owns the directory), 150 on a read-only file system, 101 on a full one; a directory that cannot
// be opened as OpenOutputDirectory says. Nothing is made and nothing kept open. Does nothing while
// a result is pending.
void CheckFilesCanBeMade(std::string_view directoryPath);

}  // namespace platform
