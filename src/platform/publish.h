// Publishing what a run makes, whole or not at all. Each list (and page) is written to a temporary
// file of its own beside its final name, created exclusively under a name that only this program
// makes (".roster-tmp.all.lst.Xq3z9A"); the final names are not touched while the run goes on.
// When the whole run has succeeded, PublishOutputFiles renames every temporary file over its final
// name (a name, not what it may lead to: a link called all.lst is replaced, never written
// through) and syncs the directories. A run that ends in any other way removes its temporary files
// (EndPublication), so every final name stays exactly as it was. Also here: the lock that keeps a
// second run out of a board directory while one works in it, and the removal of the temporary
// files that a killed run left behind. A name may be kept for files that bear the run's mark
// (OwnerMark): a file without it is refused rather than replaced. And names in a directory may be
// retired: their marked files are removed at publication with the rest, all or none.
//
// Failures become the pending I/O result with what failed (io_result.h), like text_output.h's.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct TextFileOut;

// The number of the board directory (the current one) for CreateOutputFile.
constexpr int BoardDirectoryNumber = 0;

// What a file under a final name must hold to count as one of the run's own: one of the signs
// among its first MarkedHeadBytes bytes (file_head.h). The signs and the words must outlive the
// publication (static text).
struct OwnerMark {
  std::span<const std::string_view> Signs;
  // Why a file without a sign is not replaced, after "cannot replace www/index.html: ".
  std::string_view Refusal;
};

// How much of a file's start is read for its mark.
constexpr std::size_t MarkedHeadBytes = 4096;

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

// For a check of the set-up: whether the final name, in the directory of that path relative to
// the board directory (empty: the board directory), could be replaced, with the failures that
// CreateOutputFile gives for it (5 for a directory, a file the user may not write, a file the run
// reads...), and with a mark the refusal of a file without it; nothing is created and nothing is
// kept open. Does nothing while a result is pending.
void CheckOutputName(std::string_view directoryPath, std::string_view name,
                     const OwnerMark* mark = nullptr);

// Creates the temporary file for the final name in the directory and gives it to file (which then
// syncs it when it is closed). The first one in a directory removes first the new files that a
// killed run left there under temporary names; a file under a temporary name that is not newer
// than the final name beside it is an old file that a killed run or a failed put-back pushed aside,
// and is kept until this run has published (PublishOutputFiles), so that a run that fails does not
// lose it. The final name is checked first, as the rename will need it: a directory of that
// name, a file that the user may not write (read-only), one that no rename may take away
// (append-only or immutable, change_flags.h: "it is immutable, so it cannot be replaced; clear the
// flag with chattr -i all.lst"), or any other kind of file but a regular file or a link, fails
// with 5, and so does a protected file (protected_files.h) under the name, such as a second name of
// fileinfo.dat or the file that a link named fileinfo.dat leads to ("cannot replace all.lst: it is
// fileinfo.dat, a file that this run only reads"); a link of that name is replaced whatever it
// leads to. A directory where no new file can
// be made fails with 5 too, also one that holds only what its file system provides (/proc, whose
// create answers ENOENT); a read-only file system keeps 150, a full disk 101, too many open files
// 4. A directory number that is not open fails with 103. On failure file is left as it was; while
// a result is pending nothing is done. A file that the user may not write and that belongs to
// another user is named in the reason ("Permission denied; all.lst belongs to root"). The file
// takes over the permission bits (at most 0777: never setuid, setgid or sticky), owner and group
// of the regular file it replaces when that file belongs to the run's user or to the directory's
// owner; the owner and the group each only where the process may set it. Otherwise it is made as
// a new file of the run's user: 0666 less the umask; in a directory that its group may write, with
// the directory's group where the process may set it and then the group's write bit too.
// With a mark, a regular file under the name that does not hold it fails with 5 and the mark's
// refusal ("cannot replace www/index.html: it was not written by roster; ..."), and one that
// cannot be read with the table's failure for an open ("cannot read www/index.html: ..."); a link
// of that name is replaced as without a mark. The publication checks the mark again.
void CreateOutputFile(TextFileOut& file, int directory, std::string_view name,
                      const OwnerMark* mark = nullptr);

// Retires names in the directory: when a regular file that holds the mark stands under the first
// name, it and whatever file or link stands under each other name go at publication, with the
// output files, all or none (PublishOutputFiles); when none does, nothing is retired. Names that
// the run publishes are never retired. A directory number that is not open fails with 103; what
// stands under the names is otherwise only looked at, so nothing else fails. Does nothing while
// a result is pending.
void RetireOutputNames(int directory, std::span<const std::string_view> names,
                       const OwnerMark& mark);

// For a check of the set-up: the names, as reports show them ("www/since.html"), that
// RetireOutputNames would retire in the directory of that path relative to the board directory
// (empty: the board directory). A directory that cannot be opened gives none and sets nothing.
// Does nothing while a result is pending.
std::vector<std::string> NamesToRetire(std::string_view directoryPath,
                                       std::span<const std::string_view> names,
                                       const OwnerMark& mark);

// For every output file created in this publication and not closed yet, in the order they were
// created: writes out its buffer and asks the system to start writing it to disk
// (StartWritingBack, text_output.h), so that the syncs of the closes that follow overlap instead of
// each waiting for a whole file. Meant to be called once, when everything has been written but
// the last lines, before the first close. Sets no result: a write-out that fails is reported by
// the next write-out or close of that file, as that one would report it; the hint's own failure
// is ignored. Every text file given to CreateOutputFile must still exist (open or closed). Does
// nothing while a result is pending.
void StartWritingBackOutputFiles();

// Publishes every output file of the run, in the order they were created: all of them, or, when
// a check, rename or sync fails, none (what was already replaced is put back where the file system
// can exchange two names, which every local Linux file system can), with the temporary files
// removed and the result set: a final name that can no longer be replaced as for CreateOutputFile
// (the same checks again before the first rename, a protected file under the name among them),
// a failed rename as a write of that name ("replace all.lst"; 161 when the temporary file is no
// longer the one the run wrote), a failed sync of a directory as a write. A put-back can fail too
// (a file system that has just turned read-only): a final name then keeps the new file, and its old
// file stays under the temporary name, where nothing removes it (WhatWasPublished names both).
// A stop that is pending (StopPending, stops.h) once the final names are checked is left
// pending, and nothing is renamed: the temporary files are removed and no result is set, so that
// the caller's ActOnStop ends the run with every final name as it was. A stop that comes during
// the renames is not acted on here: they all go ahead. After the renames each retired name
// (RetireOutputNames) that still holds the file found there is moved aside under a temporary name
// ("remove www/since.html" when that fails, which puts everything back, the names moved aside
// among them); once the directories are synced, the files moved aside go. Once every file is
// published, the old files that an earlier run left under temporary names (see CreateOutputFile)
// are removed. Every output file must have been closed. Nothing is done while a result is pending.
void PublishOutputFiles();

// What the publication of the run did to the final names.
enum class PublicationOutcome {
  NothingReplaced,  // every final name is as it was: nothing was renamed, or all was put back
  Published,        // every output file is published
  Partly            // a failure part way, and some final names could not be put back
};

// An old file that a replacement pushed aside and that could not be put back under its name.
struct OldFileLeft {
  std::string Name;           // the final name it had, as reports show it ("pages/all.html")
  std::string TemporaryName;  // where it is now, as reports show it; empty when it is gone (a
                              // file system that cannot exchange two names replaced it for good)
  // The file of a retired name: with no file under its name, it is what a killed run leaves, and
  // the next run that creates a file in its directory removes it at once, also one that fails.
  bool Retired = false;
};

struct PublicationReport {
  PublicationOutcome Outcome = PublicationOutcome::NothingReplaced;
  // With Partly, each final name of the run, as reports show it, in the order of creation:
  std::vector<std::string> Replaced;  // holds the new file; the old one could not be put back
  std::vector<std::string> Made;      // holds the new file where no file stood, and it stays
  std::vector<std::string> Removed;   // a retired name whose file was moved aside and could not
                                      // be put back
  std::vector<std::string> Kept;      // as it was before the run (retired names too)
  std::vector<OldFileLeft> OldFiles;  // the old file of each name in Replaced, then in Removed
};

// Returns what PublishOutputFiles did in this run: NothingReplaced before it has renamed anything
// (and when it put everything back), Published once all is published, Partly with the names when
// some could not be put back. Forgotten by EndPublication. Cannot fail.
const PublicationReport& WhatWasPublished();

// Removes the temporary files of the run that were not published, closes the directories,
// releases the locks and forgets what WhatWasPublished tells. Called at the end of every run, good
// or not; acts also while a result is pending, and sets no result: each temporary file that could
// not be removed, here or earlier in the publication (a failed one, a done one, the leftovers of a
// killed run), is then named on standard error, one line each ("cannot remove the temporary file
// www/.roster-tmp.all.html.Xq3z9A: Operation not permitted").
void EndPublication();

// True when a directory entry's name is one that this program gives its temporary files:
// ".roster-tmp.", a final name, "." and six letters or digits.
bool IsTemporaryName(std::string_view entry);

}  // namespace platform
