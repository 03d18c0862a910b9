// Directories that other users may write are refused. In a board directory or a page directory
// where any user may create files, another user can plant the option file (ROSTER.CFG, whose
// exact spelling wins over the operator's roster.cfg), the board's files, or entries that the run
// then trusts; the sticky bit only keeps them from removing the operator's files, not from adding
// their own. So such a directory ends the run with 5 before anything in it is read or written, and
// the reason says how to make it safe. A directory that the owner's group may write is used: the
// operator chose who is in that group. An entry of the directory's access ACL that lets a named
// user or group other than its owner and group write counts as others-write (access_acl.h), and
// so does an ACL whose value is not one (setfacl -b is then the remedy).
//
// The way to the directory counts too: whoever may write to a directory on it can replace what
// comes next (the page directory, or a link to it) with one of their own. So each directory in
// which the path is looked up, from / (or the board directory) on and through the targets of the
// links on it, must not be writable by others either, unless it has the sticky bit and the entry
// looked up in it belongs to root or to the run's effective user (as /tmp/bbs in /tmp, mode 1777),
// which nobody else may then rename or remove.
//
// Failures become the pending I/O result with what failed (io_result.h), like record_file.h's.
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

// Which directory a check is for, which names it in the reports ("the board directory") and
// tells where to keep it instead of a shared one.
enum class DirectoryRole { Board, Pages };

// Returns the reason of the refusal of a directory of the run's user that others may write, with
// its mode (the low twelve bits, in four octal digits) and the remedy for its file system, naming
// the directory as given in the command of the remedy (quoted for a shell where it needs it):
// "others may write to it (mode 0777); make it safe with chmod o-w /srv/bbs". Fails never.
std::string OthersMayWriteReason(std::string_view name, mode_t mode, PermissionBits bits);

// Checks the directory open as descriptor (any kind of open, O_PATH too), by fstat, fstatfs and
// its access ACL of the descriptor itself, so that what is checked is what the run uses; sticky
// or not, others may not write to it. Returns true when they may not. Returns false with the
// result set to 5 when they may, the action being "use <the role's directory> <name>" ("use the
// page directory www") and the reason naming the mode or the ACL entry and the remedy: chmod,
// setfacl or the mount options where the directory is the run's user's, else (sticky, or another
// user's) that it is shared and the board or pages belong in a directory of their own. A
// descriptor whose status cannot be read passes (returns true, sets nothing). Returns false and
// sets nothing while a result is pending.
bool CheckDirectoryNotOthersWritable(int descriptor, DirectoryRole role, std::string_view name);

// Checks the way to the directory of the path (absolute, or relative to the board directory, the
// current one): each directory in which a name of the path, or of the target of a link on it, is
// looked up, as the header says. Returns true when none fails. Returns false with the result set
// to 5 at the first that does, the action as CheckDirectoryNotOthersWritable's and the reason
// naming that directory by its full path ("others may write to /srv (mode 0777), on the way to
// it; make it safe with chmod o-w /srv"). Where a name cannot be looked up, or is not a
// directory, the walk stops and passes: the open that uses the path reports it. Returns false
// and sets nothing while a result is pending.
bool CheckWayNotOthersWritable(std::string_view path, DirectoryRole role, std::string_view name);

// Checks the board directory (the current one) as CheckDirectoryNotOthersWritable does, and the
// way to it by its absolute path as CheckWayNotOthersWritable does, naming it "the board
// directory" and by that path ("." when the path cannot be had, and the way is not checked), and
// then as CheckDirectoryChangeable does (change_flags.h). Sets the result to 5 when any fails
// (others may write to it or on the way, or it is append-only or immutable); a directory that
// cannot even be opened to be looked at (or, for its flags, read) is passed over here and left to
// the steps that read it, which report it as they do. Does nothing while a result is pending.
void CheckBoardDirectory();

// Returns true when the path, relative to the board directory (the current one), names the board
// directory itself: an empty path, or a directory with the device and inode of the current one
// ("." or "../bbs" in /srv/bbs). Returns false for any other path and for one that cannot be
// looked at. Sets no result.
bool NamesBoardDirectory(std::string_view path);

}  // namespace platform
