// Append-only and immutable directories and files (chattr +a, +i). In an append-only directory
// files can be made but never renamed or removed; in an immutable one nothing can be made,
// renamed or removed; a file with either flag cannot be replaced. A run there would make its
// temporary files and then could neither publish them nor take them away, so such a directory,
// or such a file under a final name, is refused with 5 before anything is made there, and the
// reason says how to clear the flag.
//
// Failures become the pending I/O result with what failed (io_result.h), like record_file.h's.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The flags that keep a directory's names or a file from being changed.
struct ChangeFlags {
  bool AppendOnly = false;
  bool Immutable = false;
};

// Returns the flags of the directory (or file) open as descriptor, read by FS_IOC_GETFLAGS on the
// descriptor itself. A file system without that request (ENOTTY, EOPNOTSUPP, EINVAL) has no such
// flags, and flags that cannot be read for any other reason count as none. Fails never.
ChangeFlags ChangeFlagsOf(int descriptor);

// Returns the flags of the entry of that name in the directory open as directory, not following a
// link: the attributes that statx tells, so that the file need not be opened. None where the file
// system tells no such attributes or the entry cannot be looked at. Fails never.
ChangeFlags ChangeFlagsOfEntry(int directory, std::string_view name);

// Returns the reason of the refusal of a directory with those flags (at least one set), naming it
// as given in the command of the remedy: "it is append-only, so no file in it can be renamed or
// removed; clear the flag with chattr -a www". Fails never.
std::string DirectoryFlagsReason(std::string_view name, ChangeFlags flags);

// Returns the reason of the refusal of a file with those flags (at least one set) under a final
// name: "it is immutable, so it cannot be replaced; clear the flag with chattr -i all.lst". Fails
// never.
std::string FileFlagsReason(std::string_view name, ChangeFlags flags);

// Checks the directory open as descriptor (not O_PATH: the request needs a real open). Returns
// true when it is neither append-only nor immutable. Returns false with the result set to 5 when
// it is, the action being "use <what> <name>" ("use the page directory www") and the reason
// DirectoryFlagsReason's. Returns false and sets nothing while a result is pending.
bool CheckDirectoryChangeable(int descriptor, std::string_view what, std::string_view name);

}  // namespace platform
