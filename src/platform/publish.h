// Publishing what a run makes, whole or not at all. Each list (and page) is written to a temporary
// file of its own beside its final name, created exclusively under a name that only this program
// makes (".roster-tmp.all.lst.Xq3z9A"); the final names are not touched while the run goes on.
// When the whole run has succeeded, PublishOutputFiles renames every temporary file over its final
// name (a name, not what it may lead to: a link called all.lst is replaced, never written
// through) and syncs the directories. A run that ends in any other way removes its temporary files
// (EndPublication), so every final name stays exactly as it was. Also here: the lock that keeps a
// second run out of a board directory while one works in it, and the removal of the temporary
// files that a killed run left behind.
//
// Failures become the pending I/O result with what failed (io_result.h), like those of files.h.
#pragma once

#include <string_view>

#include "platform/files.h"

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
// found), 5 when it cannot be read or another run holds its lock, and for a lock that fails
// otherwise as LockBoardDirectory says (which also gives the warning of a file system without
// locks). Returns -1 and sets nothing while a result is pending or before LockBoardDirectory has
// opened the board directory.
int OpenOutputDirectory(std::string_view path);

// Creates the temporary file for the final name in the directory and gives it to file (which then
// syncs it when it is closed). The first one in a directory removes first the temporary files that
// a killed run left there. The final name is checked first, as the rename will need it: a
// directory of that name, or a file that the user may not write (read-only, immutable), or any
// other kind of file but a regular file or a link, fails with 5, and so does a protected file
// (files.h) under the name, such as a second name of fileinfo.dat or the file that a link named
// fileinfo.dat leads to ("cannot replace all.lst: it is fileinfo.dat, a file that this run only
// reads"); a link of that name is replaced whatever it leads to. A directory where no new file can
// be made fails with 5 too, also one that holds only what its file system provides (/proc, whose
// create answers ENOENT); a read-only file system keeps 150, a full disk 101, too many open files
// 4. A directory number that is not open fails with 103. On failure file is left as it was; while
// a result is pending nothing is done. The file gets the permission bits of the file it replaces
// (the default ones for a new file), and its owner and group where the process may set them.
void CreateOutputFile(TextFileOut& file, int directory, std::string_view name);

// Publishes every output file of the run, in the order they were created: all of them, or, when
// a check, rename or sync fails, none (what was already replaced is put back where the file system
// can exchange two names, which every local Linux file system can), with the temporary files
// removed and the result set: a final name that can no longer be replaced as for CreateOutputFile
// (the same checks again before the first rename, a protected file under the name among them),
// a failed rename as a write of that name ("replace all.lst"; 161 when the temporary file is no
// longer the one the run wrote), a failed sync of a directory as a write. Every output file must
// have been closed. Nothing is done while a result is pending.
void PublishOutputFiles();

// Removes the temporary files of the run that were not published, closes the directories and
// releases the locks. Called at the end of every run, good or not; acts also while a result is
// pending, and ignores what fails.
void EndPublication();

// True when a directory entry's name is one that this program gives its temporary files:
// ".roster-tmp.", a final name, "." and six letters or digits.
bool IsTemporaryName(std::string_view entry);

}  // namespace platform
