// Directories that other users may write are refused. In a board directory or a page directory
// where any user may create files, another user can plant the option file (ROSTER.CFG, whose
// exact spelling wins over the operator's roster.cfg), the board's files, or entries that the run
// then trusts; the sticky bit only keeps them from removing the operator's files, not from adding
// their own. So such a directory ends the run with 5 before anything in it is read or written, and
// the reason says how to make it safe. A directory that the owner's group may write is used: the
// operator chose who is in that group.
//
// Failures become the pending I/O result with what failed (io_result.h), like those of files.h.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// How the file system that holds a directory keeps permission bits, which decides the remedy.
enum class PermissionBits {
  Kept,          // its own bits, which chmod changes
  NotKept,       // one mode for every directory, set when it is mounted (FAT, exFAT, NTFS)
  NotKeptShare,  // a network share (CIFS/SMB) whose modes are set when it is mounted
};

// Returns how a file system keeps permission bits, from its type as statfs gives it (f_type) and
// the device of a file on it: NotKept for FAT (vfat, msdos), exFAT, NTFS (ntfs3, the old ntfs, and
// FUSE over a block device, as ntfs-3g and exfat-fuse are), NotKeptShare for CIFS and SMB, Kept for
// every other (FUSE without a block device, as sshfs, keeps the bits it shows). Fails never.
PermissionBits PermissionBitsOf(long fileSystemType, dev_t device);

// Returns the reason of the refusal of a directory that others may write, with its mode (the low
// twelve bits, in four octal digits) and the remedy for its file system, naming the directory as
// given in the command of the remedy (quoted for a shell where it needs it): "others may write to
// it (mode 1777); make it safe with chmod o-w /srv/bbs". Fails never.
std::string OthersMayWriteReason(std::string_view name, mode_t mode, PermissionBits bits);

// Checks the directory open as descriptor (any kind of open, O_PATH too), by fstat and fstatfs of
// the descriptor itself, so that what is checked is what the run uses. Returns true when others
// may not write to it. Returns false with the result set to 5 when they may, the action being
// "use <what> <name>" ("use the page directory www") and the reason OthersMayWriteReason's. A
// descriptor whose status cannot be read passes (returns true, sets nothing). Returns false and
// sets nothing while a result is pending.
bool CheckDirectoryNotOthersWritable(int descriptor, std::string_view what, std::string_view name);

// Checks the board directory (the current one) as CheckDirectoryNotOthersWritable does, naming
// it "the board directory" and by its absolute path ("." when the path cannot be had), and then
// as CheckDirectoryChangeable does (change_flags.h). Sets the result to 5 when others may write to
// it, or when it is append-only or immutable; a directory that cannot even be opened to be looked
// at (or, for its flags, read) is passed over here and left to the steps that read it, which
// report it as they do. Does nothing while a result is pending.
void CheckBoardDirectory();

// Returns true when the path, relative to the board directory (the current one), names the board
// directory itself: an empty path, or a directory with the device and inode of the current one
// ("." or "../bbs" in /srv/bbs). Returns false for any other path and for one that cannot be
// looked at. Sets no result.
bool NamesBoardDirectory(std::string_view path);

}  // namespace platform
