// The temporary files of a run. Each list (and page) is written to a temporary file of its own
// beside its final name, created exclusively under a name that only this program makes
// (".roster-tmp.all.lst.Xq3z9A"), with the owner and mode that the file it replaces had, or those
// of a new file; the final names are not touched while the run goes on, and the publication
// renames the files over them (publication.h). A name may be kept for files that bear the run's
// mark (owner_mark.h): a file without it is refused rather than replaced.
//
// Failures become the pending I/O result with what failed (io_result.h), like those of files.h.
#pragma once

#include <string_view>

#include "platform/files/text_output.h"
#include "platform/publication/owner_mark.h"

namespace platform {

// For a check of the set-up: whether the final name, in the directory of that path relative to
// the board directory (empty: the board directory), could be replaced, with the failures that
// CreateOutputFile gives for it (5 for a directory, a file the user may not write, a file the run
// reads...), and with a mark the refusal of a file without it; nothing is created and nothing is
// kept open. Does nothing while a result is pending.
void CheckOutputName(std::string_view directoryPath, std::string_view name,
                     const OwnerMark* mark = nullptr);

// Creates the temporary file for the final name in the directory (a number that
// publish_directories.h gives) and gives it to file (which then syncs it when it is closed). The
// first one in a directory removes first the new files that a killed run left there under
// temporary names; a file under a temporary name that is not newer than the final name beside it
// is an old file that a killed run or a failed put-back pushed aside, and is kept until this run
// has published (PublishOutputFiles), so that a run that fails does not lose it. The final name is
// checked first, as the rename will need it: a directory of that name, a file that the user may
// not write (read-only), one that no rename may take away (append-only or immutable,
// change_flags.h: "it is immutable, so it cannot be replaced; clear the flag with chattr -i
// all.lst"), or any other kind of file but a regular file or a link, fails with 5, and so does a
// protected file (files.h) under the name, such as a second name of fileinfo.dat or the file that
// a link named fileinfo.dat leads to ("cannot replace all.lst: it is fileinfo.dat, a file that
// this run only reads"); a link of that name is replaced whatever it leads to. A directory where
// no new file can be made fails with 5 too, also one that holds only what its file system provides
// (/proc, whose create answers ENOENT); a read-only file system keeps 150, a full disk 101, too
// many open files 4. A directory number that is not open fails with 103. On failure file is left
// as it was; while a result is pending nothing is done. A file that the user may not write and
// that belongs to another user is named in the reason ("Permission denied; all.lst belongs to
// root"). The file takes over the permission bits (at most 0777: never setuid, setgid or sticky),
// owner and group of the regular file it replaces when that file belongs to the run's user or to
// the directory's owner; the owner and the group each only where the process may set it.
// Otherwise it is made as a new file of the run's user: 0666 less the umask; in a directory that
// its group may write, with the directory's group where the process may set it and then the
// group's write bit too. With a mark, a regular file under the name that does not hold it fails
// with 5 and the mark's refusal ("cannot replace www/index.html: it was not written by roster;
// ..."), and one that cannot be read with the table's failure for an open ("cannot read
// www/index.html: ..."); a link of that name is replaced as without a mark. The publication checks
// the mark again.
void CreateOutputFile(TextFileOut& file, int directory, std::string_view name,
                      const OwnerMark* mark = nullptr);

// True when a directory entry's name is one that this program gives its temporary files:
// ".roster-tmp.", a final name, "." and six letters or digits.
bool IsTemporaryName(std::string_view entry);

}  // namespace platform
