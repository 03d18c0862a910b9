// The refusal of directories that others may write: the mode and ACL read from an open
// descriptor, the kind of file system from the same descriptor, the walk along the way to a
// directory, and the reasons with their remedies; and the refusal of a board directory that is
// append-only or immutable (change_flags.h).
#include "platform/directories/directory_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/directories/access_acl.h"
#include "platform/directories/change_flags.h"
#include "platform/directories/working_directory.h"
#include "platform/io_result.h"
#include "text/shell_argument.h"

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

// What lets others write to a directory besides its owner and group: the mode's write bit for
// others or, where that is clear, an entry of its access ACL.
struct OthersWrite {
  bool ByMode = false;
  AclWriter Acl;
  bool Any() const { return ByMode || Acl.Found != AclWriter::Kind::None; }
};

OthersWrite OthersWriteOf(int descriptor, const struct stat& status) {
  OthersWrite found;
  found.ByMode = (status.st_mode & S_IWOTH) != 0;
  if (found.ByMode) return found;
  const std::string acl = AccessAclOf(descriptor);
  if (!acl.empty()) found.Acl = FindAclWriter(acl, status.st_uid, status.st_gid);
  return found;
}

// "others may write to /srv (mode 0777)", "the ACL entry user:65534 may write to /srv".
std::string WhoMayWrite(const OthersWrite& others, const std::string& directory, mode_t mode) {
  if (others.ByMode) return "others may write to " + directory + " (mode " + ModeText(mode) + ")";
  if (others.Acl.Found == AclWriter::Kind::Named)
    return "the ACL entry " + AclEntryName(others.Acl) + " may write to " + directory;
  return "others may write to " + directory + " (its ACL cannot be read)";
}

// The remedy for the mode of a directory of the run's user, from the separator before it on.
std::string ModeRemedy(std::string_view name, PermissionBits bits) {
  switch (bits) {
    case PermissionBits::Kept:
      break;
    case PermissionBits::NotKept:
      return ", and its file system keeps no permission bits; make it safe by mounting it with "
             "the option dmask=022";
    case PermissionBits::NotKeptShare:
      return ", and its network share keeps no permission bits; make it safe by mounting it with "
             "the option dir_mode=0755";
  }
  return "; make it safe with chmod o-w " + text::ShellArgument(name);
}

std::string Remedy(const OthersWrite& others, std::string_view name, PermissionBits bits) {
  if (others.ByMode) return ModeRemedy(name, bits);
  if (others.Acl.Found == AclWriter::Kind::Named)
    return std::string("; make it safe with setfacl -x ") + (others.Acl.IsGroup ? "g:" : "u:") +
           std::to_string(others.Acl.Id) + " " + text::ShellArgument(name);
  return "; make it safe with setfacl -b " + text::ShellArgument(name);
}

// "is shared (mode 1777: anyone may add files to it)", for a directory with the sticky bit.
std::string SharedText(const OthersWrite& others, mode_t mode) {
  const std::string shown = "is shared (mode " + ModeText(mode);
  if (others.ByMode) return shown + ": anyone may add files to it)";
  if (others.Acl.Found == AclWriter::Kind::Named)
    return shown + ", and the ACL entry " + AclEntryName(others.Acl) + " may add files to it)";
  return shown + ", and its ACL cannot be read)";
}

std::string RoleText(DirectoryRole role) {
  return role == DirectoryRole::Board ? "the board directory" : "the page directory";
}

std::string KeepElsewhere(DirectoryRole role) {
  return role == DirectoryRole::Board ? "; keep the board in a directory of its own"
                                      : "; keep the pages in a directory of their own";
}

// What a directory is, for the choice of remedy.
struct Examined {
  struct stat Status {};
  OthersWrite Others;
  PermissionBits Bits = PermissionBits::Kept;
  bool Sticky() const { return (Status.st_mode & S_ISVTX) != 0; }
  // Whether the run's user may change its mode or ACL: its own, or one whose bits come from the
  // mount (whose options then are the remedy).
  bool Ours() const { return Bits != PermissionBits::Kept || Status.st_uid == ::geteuid(); }
};

// Returns false when the directory's status cannot be read.
bool Examine(int descriptor, Examined& examined) {
  if (::fstat(descriptor, &examined.Status) != 0) return false;
  examined.Others = OthersWriteOf(descriptor, examined.Status);
  if (!examined.Others.Any()) return true;
  struct statfs fileSystem {};
  const long type = ::fstatfs(descriptor, &fileSystem) == 0 ? fileSystem.f_type : 0;
  examined.Bits = PermissionBitsOf(type, examined.Status.st_dev);
  return true;
}

std::string OwnerText(uid_t owner) { return "belongs to user " + std::to_string(owner); }

void Refuse(DirectoryRole role, std::string_view name, const std::string& reason) {
  SetIoFailure(FailureAccessDenied, "use " + RoleText(role) + " " + std::string(name), 0, reason);
}

// Checks the directory open as holder, named holderName, in which the entry entryName was looked
// up, as the header says. Returns false with the result set when it fails.
bool CheckHolder(int holder, const std::string& holderName, const struct stat& entry,
                 const std::string& entryName, DirectoryRole role, std::string_view name) {
  Examined examined;
  if (!Examine(holder, examined) || !examined.Others.Any()) return true;
  const mode_t mode = examined.Status.st_mode;
  if (examined.Sticky()) {
    if (entry.st_uid == 0 || entry.st_uid == ::geteuid()) return true;
    Refuse(role, name,
           holderName + " " + SharedText(examined.Others, mode) + " and " + entryName + " " +
               OwnerText(entry.st_uid) + KeepElsewhere(role));
  } else if (!examined.Ours()) {
    Refuse(role, name,
           WhoMayWrite(examined.Others, holderName, mode) + ", on the way to it, and " +
               holderName + " " + OwnerText(examined.Status.st_uid) + KeepElsewhere(role));
  } else {
    Refuse(role, name,
           WhoMayWrite(examined.Others, holderName, mode) + ", on the way to it" +
               Remedy(examined.Others, holderName, examined.Bits));
  }
  return false;
}

// Puts the names of the path on the stack of names still to look up, its first name last.
void PushNames(std::vector<std::string>& ahead, std::string_view path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) names.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  ahead.insert(ahead.end(), names.rbegin(), names.rend());
}

std::string Joined(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

std::string ParentOf(const std::string& directory) {
  const std::size_t slash = directory.rfind('/');
  if (slash == std::string::npos) return directory + "/..";
  return slash == 0 ? "/" : directory.substr(0, slash);
}

// The target of the link open (O_PATH | O_NOFOLLOW) as descriptor; empty when it cannot be read.
std::string LinkTarget(int descriptor) {
  std::string target(4096, '\0');
  const ssize_t length = ::readlinkat(descriptor, "", target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return "";
  target.resize(static_cast<std::size_t>(length));
  return target;
}

// As many links as the kernel follows on one path; past them the open fails with ELOOP.
constexpr int LinksFollowed = 40;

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
  return "others may write to it (mode " + ModeText(mode) + ")" + ModeRemedy(name, bits);
}

bool CheckDirectoryNotOthersWritable(int descriptor, DirectoryRole role, std::string_view name) {
  if (IoResultPending()) return false;
  Examined examined;
  if (!Examine(descriptor, examined) || !examined.Others.Any()) return true;
  const mode_t mode = examined.Status.st_mode;
  if (examined.Sticky()) {
    Refuse(role, name, "it " + SharedText(examined.Others, mode) + KeepElsewhere(role));
  } else if (!examined.Ours()) {
    Refuse(role, name,
           WhoMayWrite(examined.Others, "it", mode) + " and it " +
               OwnerText(examined.Status.st_uid) + KeepElsewhere(role));
  } else {
    Refuse(role, name,
           WhoMayWrite(examined.Others, "it", mode) + Remedy(examined.Others, name, examined.Bits));
  }
  return false;
}

bool CheckWayNotOthersWritable(std::string_view path, DirectoryRole role, std::string_view name) {
  if (IoResultPending()) return false;
  const bool absolute = !path.empty() && path.front() == '/';
  // The directory in which the next name is looked up, by descriptor and by its full path.
  int holder = ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::string holderName = absolute ? "/" : WorkingDirectoryPath();
  std::vector<std::string> ahead;
  PushNames(ahead, path);
  int links = 0;
  bool safe = true;
  while (holder >= 0 && safe && !ahead.empty()) {
    const std::string next = ahead.back();
    ahead.pop_back();
    if (next == ".") continue;
    const int entry = ::openat(holder, next.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (entry < 0) break;
    if (::fstat(entry, &status) != 0 || (!S_ISDIR(status.st_mode) && !S_ISLNK(status.st_mode))) {
      ::close(entry);
      break;
    }
    const std::string entryName = Joined(holderName, next);
    // ".." cannot be replaced; where it leads was a holder on the way here.
    if (next != "..") safe = CheckHolder(holder, holderName, status, entryName, role, name);
    if (S_ISLNK(status.st_mode)) {
      const std::string target = ++links <= LinksFollowed ? LinkTarget(entry) : "";
      ::close(entry);
      if (target.empty()) break;
      if (target.front() == '/') {
        ::close(holder);
        holder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        holderName = "/";
      }
      PushNames(ahead, target);
      continue;
    }
    ::close(holder);
    holder = entry;
    holderName = next == ".." ? ParentOf(holderName) : entryName;
  }
  if (holder >= 0) ::close(holder);
  return safe;
}

void CheckBoardDirectory() {
  if (IoResultPending()) return;
  // O_PATH: the directory is looked at, not read, so no permission on it is needed for this.
  const int descriptor = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  const std::string path = WorkingDirectoryPath();
  if (CheckDirectoryNotOthersWritable(descriptor, DirectoryRole::Board, path) && path != ".")
    CheckWayNotOthersWritable(path, DirectoryRole::Board, path);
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
