// The temporary files beside the final names: the checks of a final name before anything is
// made for it, the exclusive create under a random name, and the owner, group and mode that the
// new file takes over from the file it replaces, or that a new file gets.
#include "platform/publication/temporary_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/directories/change_flags.h"
#include "platform/faults.h"
#include "platform/io_result.h"
#include "platform/publication/file_head.h"
#include "platform/publication/publication_state.h"

namespace platform::publishing {
namespace {

// What stands under a final name now, and what its replacement takes over from it.
struct Predecessor {
  // A regular file (not a link) of the run's user or of the directory's owner: its permission
  // bits, owner and group are kept. Anyone else's file is replaced as if there were none, so that
  // a file planted by another user does not hand that user the new one.
  bool TakenOver = false;
  mode_t Mode = 0;  // the permission bits only (no setuid, setgid or sticky bit)
  uid_t Owner = 0;
  gid_t Group = 0;
};

bool IsAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether the regular file under the name holds the mark. False with the result set when it does
// not (5 and the mark's refusal), or when it cannot be read; a name without a regular file passes.
bool CheckMark(const Directory& directory, const std::string& entry, const OwnerMark& mark,
               const std::string& action) {
  const HeadReading head = FindSignInHead(directory.Descriptor, entry, mark.Signs, MarkedHeadBytes);
  switch (head.Sign) {
    case HeadSign::Found:
    case HeadSign::NoFile:
      return true;
    case HeadSign::Missing:
      SetIoFailure(FailureAccessDenied, action, 0, std::string(mark.Refusal));
      return false;
    case HeadSign::Unread:
      SetIoFailureForErrno(head.Error, IoContext::Open, "read " + ReportedName(directory, entry));
      return false;
  }
  return false;
}

// Checks that the final name can be replaced (and, with a mark, that a file there holds it);
// false with the result set when not.
bool CheckReplaceable(const Directory& directory, std::string_view name, Predecessor& old,
                      const OwnerMark* mark) {
  const std::string entry(name);
  const std::string action = "replace " + ReportedName(directory, name);
  struct stat status {};
  if (::fstatat(directory.Descriptor, entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;  // a new file
    SetIoFailureForErrno(errno, IoContext::Open, action);
    return false;
  }
  if (S_ISLNK(status.st_mode)) return true;  // the link is replaced, never followed
  if (S_ISDIR(status.st_mode)) {
    SetIoFailureForErrno(EISDIR, IoContext::Open, action);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    SetIoFailure(FailureAccessDenied, action, 0, "it is not a regular file");
    return false;
  }
  // A second name of a file that the run reads, or the file that a link of the board's name leads
  // to: replacing the name would take that file away.
  if (RefuseProtectedFile(status, action)) return false;
  // A file that no rename may take away, whoever runs: asked before the permission, which an
  // immutable file refuses too, but with a reason that says nothing of the flag.
  const ChangeFlags flags = ChangeFlagsOfEntry(directory.Descriptor, name);
  if (flags.AppendOnly || flags.Immutable) {
    SetIoFailure(FailureAccessDenied, action, 0,
                 FileFlagsReason(ReportedName(directory, name), flags));
    return false;
  }
  // Someone else's file under a name that the run keeps for its own.
  if (mark != nullptr && !CheckMark(directory, entry, *mark, action)) return false;
  // A list that the user may not write is not replaced behind the user's back.
  if (::faccessat(directory.Descriptor, entry.c_str(), W_OK, AT_EACCESS) != 0) {
    const int error = errno;
    if (error == EACCES && status.st_uid != ::geteuid()) {
      // Say whose it is: the one who can change it.
      SetIoFailure(FailureForErrno(error, IoContext::Open), action, 0,
                   std::string(std::strerror(error)) + "; " + ReportedName(directory, name) +
                       " belongs to " + UserName(status.st_uid));
    } else {
      SetIoFailureForErrno(error, IoContext::Open, action);
    }
    return false;
  }
  old.TakenOver = status.st_uid == ::geteuid() || status.st_uid == directory.Owner;
  old.Mode = status.st_mode & 0777;
  old.Owner = status.st_uid;
  old.Group = status.st_gid;
  return true;
}

mode_t DefaultMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Gives the new file the owner and the group, each where the process may set it (a group that the
// user belongs to is set even where the owner cannot be); what is refused stays the run's own.
void SetOwnerAndGroup(int descriptor, uid_t owner, gid_t group) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return;
  if (status.st_uid != owner && ::fchown(descriptor, owner, static_cast<gid_t>(-1)) != 0) {
    // Refused unless the process may give files away.
  }
  if (status.st_gid != group && ::fchown(descriptor, static_cast<uid_t>(-1), group) != 0) {
    // Refused unless the user belongs to the group.
  }
}

// Gives the new file what the old one had when it is taken over: owner and group where the
// process may set them, then its permission bits. Else the file is made as any new file, the run's
// user's, with the default bits; in a directory that its group may write, it also gets the
// directory's group where the process may set it (a set-group-ID directory has given it already)
// and, once it has that group, the group's write bit, so that the next run of any member of the
// group can replace it. The bits come last, as a change of owner or group may clear some of them.
void TakeOverOwnerAndMode(int descriptor, const Directory& directory, const Predecessor& old) {
  if (old.TakenOver) {
    SetOwnerAndGroup(descriptor, old.Owner, old.Group);
    ::fchmod(descriptor, old.Mode);
    return;
  }
  mode_t mode = DefaultMode();
  if (directory.GroupMayWrite) {
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && status.st_gid != directory.Group &&
        ::fchown(descriptor, static_cast<uid_t>(-1), directory.Group) != 0) {
      // Refused unless the user belongs to the group: the file keeps the run's group.
    }
    if (::fstat(descriptor, &status) == 0 && status.st_gid == directory.Group) mode |= S_IWGRP;
  }
  ::fchmod(descriptor, mode);
}

}  // namespace

// The answers that mean no file can be made in this directory at all: ENOENT where the directory
// is there but holds only what its file system provides (/proc), EPERM, EOPNOTSUPP.
int CreateFailure(int error) {
  if (error == ENOENT || error == EPERM || error == EOPNOTSUPP) return FailureAccessDenied;
  return FailureForErrno(error, IoContext::Open);
}

bool CheckFinalName(const Directory& directory, std::string_view name, const OwnerMark* mark) {
  Predecessor old;
  return CheckReplaceable(directory, name, old, mark);
}

}  // namespace platform::publishing

namespace platform {

using publishing::CreateAttempts;
using publishing::Directory;
using publishing::Publication;
using publishing::RandomLength;
using publishing::TemporaryPrefix;

bool IsTemporaryName(std::string_view entry) {
  if (entry.size() <= TemporaryPrefix.size() + RandomLength + 1) return false;
  if (entry.substr(0, TemporaryPrefix.size()) != TemporaryPrefix) return false;
  const std::string_view random = entry.substr(entry.size() - RandomLength);
  if (entry[entry.size() - RandomLength - 1] != '.') return false;
  for (char c : random)
    if (!publishing::IsAlphanumeric(c)) return false;
  return true;
}

void CheckOutputName(std::string_view directoryPath, std::string_view name, const OwnerMark* mark) {
  if (IoResultPending()) return;
  const std::string path = directoryPath.empty() ? "." : std::string(directoryPath);
  Directory opened;
  if (!directoryPath.empty()) opened.Label = std::string(directoryPath) + "/";
  if (!publishing::OpenDirectory(opened, path, "the directory of " + std::string(name))) return;
  publishing::CheckFinalName(opened, name, mark);
  ::close(opened.Descriptor);
}

void CreateOutputFile(TextFileOut& file, int directoryNumber, std::string_view name,
                      const OwnerMark* mark) {
  if (IoResultPending()) return;
  if (directoryNumber < 0 || directoryNumber >= static_cast<int>(Publication.Directories.size())) {
    SetIoFailure(FailureFileNotOpen, "create " + std::string(name), 0, "its directory is not open");
    return;
  }
  Directory& directory = Publication.Directories[static_cast<std::size_t>(directoryNumber)];
  const std::string shown = publishing::ReportedName(directory, name);
  // The first file of the run here: what a killed run left goes first (the board's own files are
  // open by now, so a leftover name that leads to one of them is known and kept).
  publishing::ClearLeftoversOnce(directory);
  publishing::Predecessor old;
  if (!publishing::CheckReplaceable(directory, name, old, mark)) return;

  publishing::OutputFile output;
  output.DirectoryNumber = directoryNumber;
  output.Name = std::string(name);
  output.Mark = mark;
  FaultOutcome fault = ConsultFault(FaultOperation::Create, shown);
  int descriptor = -1;
  for (int attempt = 0; attempt < CreateAttempts && descriptor < 0; ++attempt) {
    output.TemporaryName =
        std::string(TemporaryPrefix) + output.Name + "." + publishing::RandomPart();
    descriptor = SystemAnswer(fault, [&] {
      return ::openat(directory.Descriptor, output.TemporaryName.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    if (descriptor < 0 && errno != EEXIST) break;
  }
  if (descriptor < 0) {
    const int error = errno;
    SetIoFailure(publishing::CreateFailure(error), "create " + shown, error);
    return;
  }
  struct stat status {};
  ::fstat(descriptor, &status);
  output.Device = status.st_dev;
  output.Inode = status.st_ino;
  publishing::TakeOverOwnerAndMode(descriptor, directory, old);
  output.File = &file;
  output.Descriptor = descriptor;
  Publication.Outputs.push_back(output);
  AdoptTextFile(file, descriptor, shown);
}

}  // namespace platform
