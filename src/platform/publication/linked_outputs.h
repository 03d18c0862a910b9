// The lists beside the pages as second names of the lists: where the page directory is on the
// board directory's file system, the temporary file of a list's copy there becomes a hard link of
// the list's own finished temporary file, instead of a second file written with the same bytes.
// The publication renames a link as it renames any file (publication.h).
//
// Failures become the pending I/O result with what failed (io_result.h), like those of
// text_output.h.
#pragma once

#include "platform/files/text_output.h"

namespace platform {

// True when the two directories (numbers that publish_directories.h gives) are on one file
// system, so that a file of one may have a second name in the other. Cannot fail.
bool OnOneFileSystem(int directory, int otherDirectory);

// Gives the copy (an output file that CreateOutputFile made, open and with nothing written) the
// original's file: once the original (another output file) is closed, and so synced, a link of
// its temporary file takes the copy's temporary name and the copy is closed. Returns true when
// linked. Returns false, with the copy open and empty as it was and no result set, where no link
// may stand for the copy: the link is refused (EXDEV for two file systems, EPERM for
// protected_hardlinks or a file system without links, EMLINK, EOPNOTSUPP), or the copy as made
// has another owner, group or mode than the original (the directory's rules for its new files:
// another group, g+w), or either has an access ACL. Any other failure of the link is the copy's
// write failure ("write www/all.lst": 101 for a full disk, 160 for EIO), and returns false. Does
// nothing and returns false while a result is pending.
bool LinkOutputFile(const TextFileOut& original, TextFileOut& copy);

// Writes the bytes of the original's temporary file (an output file that is closed) into the copy
// through its buffer, as WriteTextBytes does, for a copy that no link may stand for. A failed read
// sets the table's failure for a read of the original ("read all.lst"); a failed write-out as
// WriteTextBytes. Does nothing while a result is pending.
void CopyOutputFileBytes(const TextFileOut& original, TextFileOut& copy);

}  // namespace platform
