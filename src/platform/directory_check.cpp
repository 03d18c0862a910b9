// The refusal of directories that others may write: the mode read from an open descriptor, the
// kind of file system from the same descriptor, and the reason with its remedy; and the refusal of
// a board directory that is append-only or immutable (change_flags.h).
#include "platform/directory_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/change_flags.h"
#include "platform/io_result.h"
#include "platform/shell_argument.h"
#include "platform/working_directory.h"

namespace platform {
namespace {

// The f_type values of the file systems that keep no permission bits of their own (the kernel's
// linux/magic.h and the file systems' sources; not all of them are in every version of that
// header).
constexpr std::uint32_t MsdosMagic = 0x4d44;  // vfat and msdos
constexpr std::uint32_t ExfatMagic = 0x2011bab0;
constexpr std::uint32_t Ntfs3Magic = 0x7366746e;
constexpr std::uint32_t NtfsMagic = 0x5346544e;
constexpr std::uint32_t CifsMagic = 0xff534d42;
constexpr std::uint32_t Smb2Magic = 0xfe534d42;
constexpr std::uint32_t SmbMagic = 0x517b;
constexpr std::uint32_t FuseMagic = 0x65735546;

std::string ModeText(mode_t mode) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04o", static_cast<unsigned>(mode & 07777));
  return digits;
}

}  // namespace

PermissionBits PermissionBitsOf(long fileSystemType, dev_t device) {
  switch (static_cast<std::uint32_t>(fileSystemType)) {
    case MsdosMagic:
    case ExfatMagic:
    case Ntfs3Magic:
    case NtfsMagic:
      return PermissionBits::NotKept;
    case CifsMagic:
    case Smb2Magic:
    case SmbMagic:
      return PermissionBits::NotKeptShare;
    case FuseMagic:
      // fuseblk sits on a block device of its own; plain FUSE gets a device number with major 0.
      return major(device) != 0 ? PermissionBits::NotKept : PermissionBits::Kept;
    default:
      return PermissionBits::Kept;
  }
}

std::string OthersMayWriteReason(std::string_view name, mode_t mode, PermissionBits bits) {
  std::string reason = "others may write to it (mode " + ModeText(mode) + ")";
  switch (bits) {
    case PermissionBits::Kept:
      reason += "; make it safe with chmod o-w " + ShellArgument(name);
      break;
    case PermissionBits::NotKept:
      reason +=
          ", and its file system keeps no permission bits; make it safe by mounting it with "
          "the option dmask=022";
      break;
    case PermissionBits::NotKeptShare:
      reason +=
          ", and its network share keeps no permission bits; make it safe by mounting it with "
          "the option dir_mode=0755";
      break;
  }
  return reason;
}

bool CheckDirectoryNotOthersWritable(int descriptor, std::string_view what, std::string_view name) {
  if (IoResultPending()) return false;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return true;
  if ((status.st_mode & S_IWOTH) == 0) return true;
  struct statfs fileSystem {};
  const long type = ::fstatfs(descriptor, &fileSystem) == 0 ? fileSystem.f_type : 0;
  SetIoFailure(FailureAccessDenied, "use " + std::string(what) + " " + std::string(name), 0,
               OthersMayWriteReason(name, status.st_mode, PermissionBitsOf(type, status.st_dev)));
  return false;
}

void CheckBoardDirectory() {
  if (IoResultPending()) return;
  // O_PATH: the directory is looked at, not read, so no permission on it is needed for this.
  const int descriptor = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  struct stat status {};
  if (::fstat(descriptor, &status) == 0 && (status.st_mode & S_IWOTH) != 0)
    CheckDirectoryNotOthersWritable(descriptor, "the board directory", WorkingDirectoryPath());
  ::close(descriptor);
  // The flags can be read only through a real open, which needs read permission; a directory
  // that cannot be read fails later, where the run reads it.
  if (IoResultPending()) return;
  const int readable = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable < 0) return;
  CheckDirectoryChangeable(readable, "the board directory", WorkingDirectoryPath());
  ::close(readable);
}

bool NamesBoardDirectory(std::string_view path) {
  if (path.empty()) return true;
  struct stat board;
  struct stat named;
  if (::stat(".", &board) != 0 || ::stat(std::string(path).c_str(), &named) != 0) return false;
  return S_ISDIR(named.st_mode) && board.st_dev == named.st_dev && board.st_ino == named.st_ino;
}

}  // namespace platform
