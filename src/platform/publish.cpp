// The directories that a run publishes into (each opened once, locked, and cleared of what a
// killed run left), the temporary files beside the final names, and the renames that publish them
// all or put back what they replaced.
//
// A final name that already exists is replaced by exchanging the two names (RENAME_EXCHANGE):
// the old file then stands under the temporary name until every other file is in place, so a
// failure part way can exchange them back. Where the file system cannot exchange names, a plain
// rename is used and cannot be taken back. Either way each final name is, at every moment, the old
// file or the new one, whole, also after a power loss or SIGKILL.
//
// What stands under a temporary name when a run starts was left by a run that ended without its
// clean-up: a new file it wrote (newer than the final name beside it, or with no final name), or
// an old file that an exchange pushed aside and that a kill or a failed put-back left there (not
// newer than the final name, which then holds a newer file). The new ones are removed at once; the
// old ones only once this run has published, so that a run that fails leaves them for the
// operator to put back.
//
// A retired name is moved aside by a rename under a temporary name after the renames of the
// output files, so that a failure can rename it back as the exchanges are put back, and its file
// is removed with the old files once everything is in place.
#include "platform/publish.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/change_flags.h"
#include "platform/console.h"
#include "platform/directory_check.h"
#include "platform/faults.h"
#include "platform/file_head.h"
#include "platform/io_result.h"
#include "platform/protected_files.h"
#include "platform/stops.h"
#include "platform/text_output.h"
#include "platform/working_directory.h"

namespace platform {
namespace {

constexpr std::string_view TemporaryPrefix = ".roster-tmp.";
constexpr std::size_t RandomLength = 6;
constexpr int CreateAttempts = 100;

// A file under a temporary name, kept until the run has published.
struct Leftover {
  std::string Name;
  dev_t Device = 0;
  ino_t Inode = 0;
};

struct Directory {
  int Descriptor = -1;
  std::string Label;  // what reports put before a name: "" for the board directory, else "path/"
  dev_t Device = 0;
  ino_t Inode = 0;
  // The directory's owner and group: whose files it trusts, and the group its new files get
  // where the group may write it. Nobody's (-1) when the directory could not be examined.
  uid_t Owner = static_cast<uid_t>(-1);
  gid_t Group = static_cast<gid_t>(-1);
  bool GroupMayWrite = false;  // a directory that its group shares: a new file is the group's too
  bool Cleared = false;  // what a killed run left here has been removed, or set aside (OldFiles)
  std::vector<Leftover> OldFiles;  // old files that an earlier run left under temporary names
};

enum class Placement {
  Staged,         // written under its temporary name only
  Exchanged,      // under its final name; the old file stands under the temporary name
  Placed,         // under its final name, where no file stood before
  PlacedForGood,  // under its final name by a plain rename, which cannot be taken back
  TakenBack       // was placed where no file stood before, and is removed again
};

struct OutputFile {
  int DirectoryNumber = BoardDirectoryNumber;
  std::string Name;
  std::string TemporaryName;
  dev_t Device = 0;  // the temporary file's
  ino_t Inode = 0;
  Placement State = Placement::Staged;
  TextFileOut* File = nullptr;      // the text file that writes it, while it is written
  int Descriptor = -1;              // the descriptor that the text file was given
  const OwnerMark* Mark = nullptr;  // what a file under the final name must hold, if anything
};

// A name to retire and the file found under it, which alone is removed.
struct RetiredName {
  int DirectoryNumber = BoardDirectoryNumber;
  std::string Name;
  std::string TemporaryName;  // where the file stands once moved aside
  dev_t Device = 0;
  ino_t Inode = 0;
  bool MovedAside = false;
};

std::vector<Directory> directories;
std::vector<OutputFile> outputs;
std::vector<RetiredName> retired;
PublicationReport report;
std::vector<std::string> unremoved;  // what EndPublication tells of the names left behind

bool IsAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Six characters that make a temporary name unlikely to be taken already (the exclusive create
// makes any name safe; this only saves attempts).
std::string RandomPart() {
  static std::uint64_t state = 0;
  if (state == 0) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    state = static_cast<std::uint64_t>(now.tv_nsec) ^
            (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
            (static_cast<std::uint64_t>(::getpid()) << 40);
  }
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t mixed = state;
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
  mixed ^= mixed >> 31;
  static constexpr char Alphabet[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string part;
  for (std::size_t i = 0; i < RandomLength; ++i) {
    part.push_back(Alphabet[mixed % 62]);
    mixed /= 62;
  }
  return part;
}

// The directory that holds the output file: one opened in this publication.
Directory& DirectoryOf(const OutputFile& output) {
  assert(output.DirectoryNumber >= 0 &&
         static_cast<std::size_t>(output.DirectoryNumber) < directories.size());
  return directories[static_cast<std::size_t>(output.DirectoryNumber)];
}

// The directory of the retired name: one opened in this publication.
Directory& DirectoryOf(const RetiredName& name) {
  assert(name.DirectoryNumber >= 0 &&
         static_cast<std::size_t>(name.DirectoryNumber) < directories.size());
  return directories[static_cast<std::size_t>(name.DirectoryNumber)];
}

// The name as reports show it: "all.lst" in the board directory, else "path/all.lst".
std::string ReportedName(const Directory& directory, std::string_view name) {
  return directory.Label + std::string(name);
}

bool SameFile(const struct stat& status, dev_t device, ino_t inode) {
  return status.st_dev == device && status.st_ino == inode;
}

// True when the entry's name leads to the file with this device and inode (not following a link).
bool NameLeadsTo(int directory, const std::string& name, dev_t device, ino_t inode) {
  struct stat status {};
  return ::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(status, device, inode);
}

// Removes the entry of a temporary name. One that cannot be removed (but for one already gone)
// may stay where no later run can take it either, so EndPublication names it on standard error,
// after what the run itself reports: "cannot remove the temporary file
// www/.roster-tmp.all.html.Xq3z9A: Operation not permitted". Sets no result.
void RemoveTemporaryName(int directory, std::string_view label, const std::string& name) {
  if (::unlinkat(directory, name.c_str(), 0) == 0 || errno == ENOENT) return;
  const int error = errno;
  unremoved.push_back("cannot remove the temporary file " + std::string(label) + name + ": " +
                      std::strerror(error));
}

// True when the first time is later than the second.
bool Later(const timespec& first, const timespec& second) {
  return first.tv_sec != second.tv_sec ? first.tv_sec > second.tv_sec
                                       : first.tv_nsec > second.tv_nsec;
}

// Removes the new files that a killed run left: regular files under this program's temporary
// names that are newer than the final name beside them, or have none. One that is not newer is an
// old file pushed aside by an exchange: it is set aside in the directory's OldFiles instead.
void RemoveLeftovers(Directory& directory) {
  int listing = ::dup(directory.Descriptor);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  ::rewinddir(entries);
  std::vector<std::string> leftovers;
  while (dirent* entry = ::readdir(entries)) {
    if (IsTemporaryName(entry->d_name)) leftovers.emplace_back(entry->d_name);
  }
  ::closedir(entries);
  for (const std::string& name : leftovers) {
    struct stat status {};
    if (::fstatat(directory.Descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(status.st_mode) || IsProtectedFile(status)) continue;
    // ".roster-tmp." + the final name + "." + the random part
    const std::string finalName = name.substr(
        TemporaryPrefix.size(), name.size() - TemporaryPrefix.size() - RandomLength - 1);
    struct stat beside {};
    if (::fstatat(directory.Descriptor, finalName.c_str(), &beside, AT_SYMLINK_NOFOLLOW) == 0 &&
        !Later(status.st_mtim, beside.st_mtim)) {
      directory.OldFiles.push_back({name, status.st_dev, status.st_ino});
      continue;
    }
    RemoveTemporaryName(directory.Descriptor, directory.Label, name);
  }
}

// Removes the old files set aside in the directory that still stand under their names.
void RemoveOldFilesLeft(Directory& directory) {
  for (const Leftover& old : directory.OldFiles)
    if (NameLeadsTo(directory.Descriptor, old.Name, old.Device, old.Inode))
      RemoveTemporaryName(directory.Descriptor, directory.Label, old.Name);
  directory.OldFiles.clear();
}

// Takes the directory's lock without waiting. Returns false with the result set when the run may
// not go on: a lock held by another process is access denied (5), its report naming the
// directory by path, and any other failure gets the table's number for an open (160 for EIO). A
// file system that has no such locks (ENOLCK, EINVAL) leaves the run without one, with a warning on
// standard error; an interrupted try is made again.
bool TakeLock(const Directory& directory, std::string_view what, std::string_view path) {
  const std::string action = "lock " + std::string(what);
  while (::flock(directory.Descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EWOULDBLOCK) {
      SetIoFailure(FailureAccessDenied, action, 0,
                   "another run of roster is working in " + std::string(path));
      return false;
    }
    if (error == ENOLCK || error == EINVAL) {
      ReportOnStandardError("warning: cannot " + action + ": " + std::strerror(error) +
                            "; running without the lock");
      return true;
    }
    SetIoFailureForErrno(error, IoContext::Open, action);
    return false;
  }
  return true;
}

// Opens a directory by its path (relative to the current one) for reading. Returns false with the
// result set: a directory that does not exist is path not found (3).
bool OpenDirectory(Directory& directory, const std::string& path, std::string_view what) {
  directory.Descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory.Descriptor < 0) {
    const int error = errno;
    const int failure =
        error == ENOENT ? FailurePathNotFound : FailureForErrno(error, IoContext::Open);
    SetIoFailure(failure, "open " + std::string(what), error);
    return false;
  }
  struct stat status {};
  if (::fstat(directory.Descriptor, &status) == 0) {
    directory.Device = status.st_dev;
    directory.Inode = status.st_ino;
    directory.Owner = status.st_uid;
    directory.Group = status.st_gid;
    directory.GroupMayWrite = (status.st_mode & S_IWGRP) != 0;
  }
  return true;
}

// The page directory of /W: as reports name it: "the page directory www (/W:)".
std::string PageDirectoryName(std::string_view path) {
  return "the page directory " + std::string(path) + " (/W:)";
}

// The full path of a directory named relative to the board directory (or absolute).
std::string FullPath(std::string_view path) {
  if (path.starts_with("/")) return std::string(path);
  return WorkingDirectoryPath() + "/" + std::string(path);
}

// Opens the page directory of that path as OpenDirectory does and checks that others may not
// write to it nor to a directory on the way to it (directory_check.h), and that it is neither
// append-only nor immutable (change_flags.h). Returns false with the result set, the directory
// closed again, when it cannot be used.
bool OpenPageDirectory(Directory& directory, std::string_view path) {
  const std::string shown(path);
  directory.Label = shown + "/";
  if (!OpenDirectory(directory, shown, PageDirectoryName(path))) return false;
  if (CheckDirectoryNotOthersWritable(directory.Descriptor, DirectoryRole::Pages, shown) &&
      CheckWayNotOthersWritable(shown, DirectoryRole::Pages, shown) &&
      CheckDirectoryChangeable(directory.Descriptor, "the page directory", shown))
    return true;
  ::close(directory.Descriptor);
  return false;
}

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

// The user's name ("root"), or the number where the system knows no name for it.
std::string UserName(uid_t user) {
  if (const passwd* entry = ::getpwuid(user)) return entry->pw_name;
  return std::to_string(user);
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

// The names to retire in the directory, with the files found under them: none unless a regular
// file that holds the mark stands under the first; then each name that holds a regular file or a
// link, but not a second name of a file that the run reads.
std::vector<RetiredName> FindRetired(const Directory& directory,
                                     std::span<const std::string_view> names,
                                     const OwnerMark& mark) {
  std::vector<RetiredName> found;
  if (FindSignInHead(directory.Descriptor, std::string(names.front()), mark.Signs, MarkedHeadBytes)
          .Sign != HeadSign::Found)
    return found;
  for (std::string_view name : names) {
    RetiredName entry;
    entry.Name = std::string(name);
    struct stat status {};
    if (::fstatat(directory.Descriptor, entry.Name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) continue;
    if (IsProtectedFile(status)) continue;
    entry.Device = status.st_dev;
    entry.Inode = status.st_ino;
    found.push_back(entry);
  }
  return found;
}

// The failure number of a temporary file that could not be made. The table's for an open, except
// for the answers that mean no file can be made in this directory at all, which are access denied
// (5): ENOENT where the directory is there but holds only what its file system provides (/proc),
// EPERM, EOPNOTSUPP.
int CreateFailure(int error) {
  if (error == ENOENT || error == EPERM || error == EOPNOTSUPP) return FailureAccessDenied;
  return FailureForErrno(error, IoContext::Open);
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

// One rename of a temporary file over its final name. Returns 0 or the errno.
int PlaceOutput(OutputFile& output, FaultOutcome& fault) {
  const int at = DirectoryOf(output).Descriptor;
  const char* from = output.TemporaryName.c_str();
  const char* to = output.Name.c_str();
  // Three tries: the final name may come or go between them.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (SystemAnswer(fault, [&] { return ::renameat2(at, from, at, to, RENAME_NOREPLACE); }) == 0) {
      output.State = Placement::Placed;
      return 0;
    }
    if (errno == EEXIST) {
      if (::renameat2(at, from, at, to, RENAME_EXCHANGE) == 0) {
        output.State = Placement::Exchanged;
        return 0;
      }
      if (errno == ENOENT) continue;  // the old file went in the meantime
    }
    if (errno == EINVAL || errno == ENOSYS) {
      // No exchange or no-replace here: the plain rename, which replaces the name all the same.
      if (::renameat(at, from, at, to) == 0) {
        output.State = Placement::PlacedForGood;
        return 0;
      }
    }
    return errno;
  }
  return EEXIST;
}

// Takes one placed file back: the old file under its name again (or no file, where there was
// none), the new one under its temporary name or gone. A file that cannot be taken back keeps its
// state (Exchanged, Placed, PlacedForGood), which TakeStock reports.
void PutBack(OutputFile& output) {
  const int at = DirectoryOf(output).Descriptor;
  const char* temporary = output.TemporaryName.c_str();
  const char* name = output.Name.c_str();
  switch (output.State) {
    case Placement::Exchanged:
      if (::renameat2(at, temporary, at, name, RENAME_EXCHANGE) == 0)
        output.State = Placement::Staged;
      break;
    case Placement::Placed:
      if (NameLeadsTo(at, output.Name, output.Device, output.Inode) && ::unlinkat(at, name, 0) == 0)
        output.State = Placement::TakenBack;
      break;
    case Placement::Staged:
    case Placement::PlacedForGood:
    case Placement::TakenBack:
      break;
  }
}

// Renames a retired file that was moved aside back under its name, unless a file has come there
// since. One that cannot be put back stays moved aside, which TakeStock reports.
void PutBack(RetiredName& name) {
  if (!name.MovedAside) return;
  const int at = DirectoryOf(name).Descriptor;
  const char* temporary = name.TemporaryName.c_str();
  const char* finalName = name.Name.c_str();
  int answer = ::renameat2(at, temporary, at, finalName, RENAME_NOREPLACE);
  if (answer != 0 && (errno == EINVAL || errno == ENOSYS)) {
    struct stat status {};
    if (::fstatat(at, finalName, &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
      answer = ::renameat(at, temporary, at, finalName);
  }
  if (answer == 0) name.MovedAside = false;
}

// What a failed publication left, in the report: a final name that is not as it was is Partly.
void TakeStock() {
  report = PublicationReport{};
  for (const OutputFile& output : outputs) {
    const Directory& directory = DirectoryOf(output);
    const std::string shown = ReportedName(directory, output.Name);
    switch (output.State) {
      case Placement::Staged:
      case Placement::TakenBack:
        report.Kept.push_back(shown);
        break;
      case Placement::Exchanged:
        report.Replaced.push_back(shown);
        report.OldFiles.push_back({shown, ReportedName(directory, output.TemporaryName)});
        break;
      case Placement::PlacedForGood:
        report.Replaced.push_back(shown);
        report.OldFiles.push_back({shown, ""});
        break;
      case Placement::Placed:
        report.Made.push_back(shown);
        break;
    }
  }
  for (const RetiredName& name : retired) {
    const Directory& directory = DirectoryOf(name);
    const std::string shown = ReportedName(directory, name.Name);
    if (!name.MovedAside) {
      report.Kept.push_back(shown);
      continue;
    }
    report.Removed.push_back(shown);
    report.OldFiles.push_back({.Name = shown,
                               .TemporaryName = ReportedName(directory, name.TemporaryName),
                               .Retired = true});
  }
  if (!report.Replaced.empty() || !report.Made.empty() || !report.Removed.empty())
    report.Outcome = PublicationOutcome::Partly;
}

// Removes the temporary files that still hold a new file of this run (a name that now leads to
// another file is left alone), and forgets the output files and the retired names. A temporary
// name that holds an old file (a put-back that failed) is left alone. A removal that fails is told
// on standard error and sets no result.
void RemoveTemporaries() {
  for (OutputFile& output : outputs) {
    if (output.State != Placement::Staged) continue;
    const Directory& directory = DirectoryOf(output);
    if (NameLeadsTo(directory.Descriptor, output.TemporaryName, output.Device, output.Inode))
      RemoveTemporaryName(directory.Descriptor, directory.Label, output.TemporaryName);
  }
  outputs.clear();
  retired.clear();
}

// Takes back every retired file moved aside and every placed file, the last first, records in the
// report what could not be taken back, then removes the temporary files as RemoveTemporaries
// does. Ignores what fails: a file that cannot be taken back stays placed, and its old file under
// the temporary name (a retired one stays moved aside).
void PutEverythingBack() {
  for (auto name = retired.rbegin(); name != retired.rend(); ++name) PutBack(*name);
  for (auto output = outputs.rbegin(); output != outputs.rend(); ++output) PutBack(*output);
  TakeStock();
  RemoveTemporaries();
}

// The steps of PublishOutputFiles, in their order.

// Checks every final name again before the first rename, so that nothing is replaced unless all
// can be. Returns false at the first that cannot be, with the result set as by CheckReplaceable.
bool FinalNamesReplaceable() {
  for (const OutputFile& output : outputs) {
    Predecessor old;
    if (!CheckReplaceable(DirectoryOf(output), output.Name, old, output.Mark)) return false;
  }
  return true;
}

// Renames each temporary file over its final name, in the order they were created. Returns false
// at the first rename that fails, or whose temporary file is no longer the one this run wrote
// (ENOENT), with the result set as for a write ("replace all.lst"); the files before it stay
// placed, for PutEverythingBack.
bool PlaceOutputs() {
  for (OutputFile& output : outputs) {
    assert(output.State == Placement::Staged);  // PlaceOutput starts from the temporary name
    const Directory& directory = DirectoryOf(output);
    const std::string shown = ReportedName(directory, output.Name);
    FaultOutcome fault = ConsultFault(FaultOperation::Rename, shown);
    // Whether a file stands there, for a plain rename, which cannot tell: where none did, the new
    // file can be taken back by removing it.
    struct stat before {};
    const bool replacing =
        ::fstatat(directory.Descriptor, output.Name.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0;
    const int error =
        NameLeadsTo(directory.Descriptor, output.TemporaryName, output.Device, output.Inode)
            ? PlaceOutput(output, fault)
            : ENOENT;
    if (error == 0 && output.State == Placement::PlacedForGood && !replacing)
      output.State = Placement::Placed;
    if (error != 0) {
      SetIoFailureForErrno(error, IoContext::Write, "replace " + shown);
      return false;
    }
  }
  return true;
}

// True when the run publishes the name in the directory of that number.
bool IsOutputName(int directoryNumber, const std::string& name) {
  for (const OutputFile& output : outputs)
    if (output.DirectoryNumber == directoryNumber && output.Name == name) return true;
  return false;
}

// Moves one retired file aside under a temporary name of its own. Returns 0 or the errno; a name
// that no longer holds the file found there is left alone (0, not moved).
int MoveAside(RetiredName& name, FaultOutcome& fault) {
  const int at = DirectoryOf(name).Descriptor;
  for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
    if (!NameLeadsTo(at, name.Name, name.Device, name.Inode)) return 0;
    name.TemporaryName = std::string(TemporaryPrefix) + name.Name + "." + RandomPart();
    const char* from = name.Name.c_str();
    const char* to = name.TemporaryName.c_str();
    if (SystemAnswer(fault, [&] { return ::renameat2(at, from, at, to, RENAME_NOREPLACE); }) == 0) {
      name.MovedAside = true;
      return 0;
    }
    if (errno == EEXIST) continue;  // the random name is taken: another
    if (errno == ENOENT) return 0;  // the file went in the meantime
    if (errno == EINVAL || errno == ENOSYS) {
      // No no-replace here: the plain rename, to a name that nothing stands under.
      struct stat status {};
      if (::fstatat(at, to, &status, AT_SYMLINK_NOFOLLOW) == 0) continue;
      if (::renameat(at, from, at, to) == 0) {
        name.MovedAside = true;
        return 0;
      }
    }
    return errno;
  }
  return EEXIST;
}

// Moves every retired file aside, in the order the names were retired; a name that the run
// publishes is passed over. Returns false at the first that cannot be moved, with the result set
// as for a write ("remove www/since.html"); the files before it stay moved aside, for
// PutEverythingBack.
bool MoveRetiredAside() {
  for (RetiredName& name : retired) {
    if (IsOutputName(name.DirectoryNumber, name.Name)) continue;
    const std::string shown = ReportedName(DirectoryOf(name), name.Name);
    FaultOutcome fault = ConsultFault(FaultOperation::Rename, shown);
    const int error = MoveAside(name, fault);
    if (error != 0) {
      SetIoFailureForErrno(error, IoContext::Write, "remove " + shown);
      return false;
    }
  }
  return true;
}

// True when an output file of the run, or a retired name, lies in the directory of that number.
bool HoldsOutputs(std::size_t number) {
  for (const OutputFile& output : outputs)
    if (output.DirectoryNumber == static_cast<int>(number)) return true;
  for (const RetiredName& name : retired)
    if (name.DirectoryNumber == static_cast<int>(number)) return true;
  return false;
}

// Syncs every directory that holds an output file, in the order they were opened, so that the
// renames reach the disk before the old files go. A file system that cannot sync a directory
// (EINVAL) is passed over. Returns false at the first sync that fails, with the result set as for
// a write ("sync the board directory").
bool SyncOutputDirectories() {
  for (std::size_t number = 0; number < directories.size(); ++number) {
    if (!HoldsOutputs(number)) continue;
    const Directory& directory = directories[number];
    const std::string what = directory.Label.empty() ? "the board directory" : directory.Label;
    FaultOutcome fault = ConsultFault(FaultOperation::Sync, what);
    if (SystemAnswer(fault, [&] { return ::fsync(directory.Descriptor); }) != 0 &&
        errno != EINVAL) {
      const int error = errno;
      SetIoFailureForErrno(error, IoContext::Write, "sync " + what);
      return false;
    }
  }
  return true;
}

// Removes the old files, which the exchanges left under the temporary names, the retired files
// moved aside, and the old files that an earlier run left (the directories' OldFiles), and forgets
// the output files and the retired names: they are published. Sets no result; a name that lost a
// race is left for the next run to clear, and one that cannot be removed is told on standard
// error.
void RemoveReplacedFiles() {
  for (OutputFile& output : outputs) {
    if (output.State != Placement::Exchanged) continue;
    const Directory& directory = DirectoryOf(output);
    RemoveTemporaryName(directory.Descriptor, directory.Label, output.TemporaryName);
  }
  for (const RetiredName& name : retired) {
    if (!name.MovedAside) continue;
    const int at = DirectoryOf(name).Descriptor;
    if (NameLeadsTo(at, name.TemporaryName, name.Device, name.Inode))
      ::unlinkat(at, name.TemporaryName.c_str(), 0);
  }
  for (std::size_t number = 0; number < directories.size(); ++number)
    if (HoldsOutputs(number)) RemoveOldFilesLeft(directories[number]);
  outputs.clear();
  retired.clear();
  report = PublicationReport{};
  report.Outcome = PublicationOutcome::Published;
}

}  // namespace

bool IsTemporaryName(std::string_view entry) {
  if (entry.size() <= TemporaryPrefix.size() + RandomLength + 1) return false;
  if (entry.substr(0, TemporaryPrefix.size()) != TemporaryPrefix) return false;
  const std::string_view random = entry.substr(entry.size() - RandomLength);
  if (entry[entry.size() - RandomLength - 1] != '.') return false;
  for (char c : random)
    if (!IsAlphanumeric(c)) return false;
  return true;
}

void LockBoardDirectory() {
  EndPublication();
  if (IoResultPending()) return;
  Directory board;
  if (!OpenDirectory(board, ".", "the board directory")) return;
  directories.push_back(board);
  TakeLock(board, "the board directory", WorkingDirectoryPath());
}

int OpenOutputDirectory(std::string_view path) {
  if (IoResultPending() || directories.empty()) return -1;
  if (path.empty()) return BoardDirectoryNumber;
  Directory opened;
  if (!OpenPageDirectory(opened, path)) return -1;
  for (std::size_t number = 0; number < directories.size(); ++number) {
    const Directory& known = directories[number];
    if (known.Device == opened.Device && known.Inode == opened.Inode) {
      ::close(opened.Descriptor);
      return static_cast<int>(number);
    }
  }
  directories.push_back(opened);
  if (!TakeLock(opened, PageDirectoryName(path), FullPath(path))) return -1;
  return static_cast<int>(directories.size() - 1);
}

void CheckOutputDirectory(std::string_view path) {
  if (IoResultPending() || path.empty()) return;
  Directory opened;
  if (OpenPageDirectory(opened, path)) ::close(opened.Descriptor);
}

void CheckFilesCanBeMade(std::string_view directoryPath) {
  if (IoResultPending()) return;
  const std::string path = directoryPath.empty() ? "." : std::string(directoryPath);
  const std::string shown = directoryPath.empty() ? WorkingDirectoryPath() : path;
  const std::string what =
      directoryPath.empty() ? "the board directory " + shown : PageDirectoryName(directoryPath);
  Directory opened;
  if (!OpenDirectory(opened, path, what)) return;
  const std::string action = "create files in " + what;
  int error = 0;
  if (::faccessat(opened.Descriptor, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    error = errno;
  } else {
    // A file with no name, gone when it is closed: what the file system itself would say to a
    // new file here. One without such files (EOPNOTSUPP, EISDIR; EINVAL) is taken at its word.
    const int probe = ::openat(opened.Descriptor, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe >= 0)
      ::close(probe);
    else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      error = errno;
  }
  if (error == EACCES && opened.Owner != ::geteuid() && opened.Owner != static_cast<uid_t>(-1)) {
    SetIoFailure(
        CreateFailure(error), action, 0,
        std::string(std::strerror(error)) + "; " + shown + " belongs to " + UserName(opened.Owner));
  } else if (error != 0) {
    SetIoFailure(CreateFailure(error), action, error);
  }
  ::close(opened.Descriptor);
}

void CheckOutputName(std::string_view directoryPath, std::string_view name, const OwnerMark* mark) {
  if (IoResultPending()) return;
  const std::string path = directoryPath.empty() ? "." : std::string(directoryPath);
  Directory opened;
  if (!directoryPath.empty()) opened.Label = std::string(directoryPath) + "/";
  if (!OpenDirectory(opened, path, "the directory of " + std::string(name))) return;
  Predecessor old;
  CheckReplaceable(opened, name, old, mark);
  ::close(opened.Descriptor);
}

void CreateOutputFile(TextFileOut& file, int directoryNumber, std::string_view name,
                      const OwnerMark* mark) {
  if (IoResultPending()) return;
  if (directoryNumber < 0 || directoryNumber >= static_cast<int>(directories.size())) {
    SetIoFailure(FailureFileNotOpen, "create " + std::string(name), 0, "its directory is not open");
    return;
  }
  Directory& directory = directories[static_cast<std::size_t>(directoryNumber)];
  const std::string shown = ReportedName(directory, name);
  // The first file of the run here: what a killed run left goes first (the board's own files are
  // open by now, so a leftover name that leads to one of them is known and kept).
  if (!directory.Cleared) {
    RemoveLeftovers(directory);
    directory.Cleared = true;
  }
  Predecessor old;
  if (!CheckReplaceable(directory, name, old, mark)) return;

  OutputFile output;
  output.DirectoryNumber = directoryNumber;
  output.Name = std::string(name);
  output.Mark = mark;
  FaultOutcome fault = ConsultFault(FaultOperation::Create, shown);
  int descriptor = -1;
  for (int attempt = 0; attempt < CreateAttempts && descriptor < 0; ++attempt) {
    output.TemporaryName = std::string(TemporaryPrefix) + output.Name + "." + RandomPart();
    descriptor = SystemAnswer(fault, [&] {
      return ::openat(directory.Descriptor, output.TemporaryName.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    if (descriptor < 0 && errno != EEXIST) break;
  }
  if (descriptor < 0) {
    const int error = errno;
    SetIoFailure(CreateFailure(error), "create " + shown, error);
    return;
  }
  struct stat status {};
  ::fstat(descriptor, &status);
  output.Device = status.st_dev;
  output.Inode = status.st_ino;
  TakeOverOwnerAndMode(descriptor, directory, old);
  output.File = &file;
  output.Descriptor = descriptor;
  outputs.push_back(output);
  AdoptTextFile(file, descriptor, shown);
}

void RetireOutputNames(int directoryNumber, std::span<const std::string_view> names,
                       const OwnerMark& mark) {
  if (IoResultPending() || names.empty()) return;
  if (directoryNumber < 0 || directoryNumber >= static_cast<int>(directories.size())) {
    SetIoFailure(FailureFileNotOpen, "remove " + std::string(names.front()), 0,
                 "its directory is not open");
    return;
  }
  const Directory& directory = directories[static_cast<std::size_t>(directoryNumber)];
  for (RetiredName& name : FindRetired(directory, names, mark)) {
    name.DirectoryNumber = directoryNumber;
    retired.push_back(name);
  }
}

std::vector<std::string> NamesToRetire(std::string_view directoryPath,
                                       std::span<const std::string_view> names,
                                       const OwnerMark& mark) {
  std::vector<std::string> shown;
  if (IoResultPending() || names.empty()) return shown;
  const std::string path = directoryPath.empty() ? "." : std::string(directoryPath);
  Directory opened;
  if (!directoryPath.empty()) opened.Label = std::string(directoryPath) + "/";
  opened.Descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened.Descriptor < 0) return shown;
  for (const RetiredName& name : FindRetired(opened, names, mark))
    shown.push_back(ReportedName(opened, name.Name));
  ::close(opened.Descriptor);
  return shown;
}

void StartWritingBackOutputFiles() {
  if (IoResultPending()) return;
  for (OutputFile& output : outputs) {
    // A file that is closed (or whose text file has since been given another descriptor) is
    // not written by this publication any more.
    if (output.File == nullptr || output.File->Descriptor != output.Descriptor) continue;
    StartWritingBack(*output.File);
  }
}

void PublishOutputFiles() {
  if (IoResultPending()) return;
  if (!FinalNamesReplaceable()) {
    RemoveTemporaries();
    return;
  }
  // A stop that came before the first rename: nothing is replaced, and the caller acts on it.
  if (StopPending()) {
    RemoveTemporaries();
    return;
  }
  if (!PlaceOutputs() || !MoveRetiredAside() || !SyncOutputDirectories()) {
    PutEverythingBack();
    return;
  }
  RemoveReplacedFiles();
}

const PublicationReport& WhatWasPublished() { return report; }

void EndPublication() {
  RemoveTemporaries();
  for (Directory& directory : directories)
    if (directory.Descriptor >= 0) ::close(directory.Descriptor);  // the lock goes with it
  directories.clear();
  report = PublicationReport{};
  for (const std::string& line : unremoved) ReportOnStandardError(line);
  unremoved.clear();
}

}  // namespace platform
