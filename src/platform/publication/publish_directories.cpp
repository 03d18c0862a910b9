// The directories that a run publishes into: opened once each by path, checked, locked, and
// cleared of what a killed run left.
//
// What stands under a temporary name when a run starts was left by a run that ended without its
// clean-up: a new file it wrote (newer than the final name beside it, or with no final name), or
// an old file that an exchange pushed aside and that a kill or a failed put-back left there (not
// newer than the final name, which then holds a newer file). The new ones are removed at once; the
// old ones only once this run has published, so that a run that fails leaves them for the
// operator to put back.
#include "platform/publication/publish_directories.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/directories/change_flags.h"
#include "platform/directories/directory_check.h"
#include "platform/directories/working_directory.h"
#include "platform/files/protected_files.h"
#include "platform/files/text_output.h"
#include "platform/io_result.h"
#include "platform/publication/publication.h"
#include "platform/publication/publication_state.h"
#include "platform/publication/temporary_files.h"

namespace platform::publishing {
namespace {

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

}  // namespace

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

void ClearLeftoversOnce(Directory& directory) {
  if (directory.Cleared) return;
  RemoveLeftovers(directory);
  directory.Cleared = true;
}

void RemoveOldFilesLeft(Directory& directory) {
  for (const Leftover& old : directory.OldFiles)
    if (NameLeadsTo(directory.Descriptor, old.Name, old.Device, old.Inode))
      RemoveTemporaryName(directory.Descriptor, directory.Label, old.Name);
  directory.OldFiles.clear();
}

}  // namespace platform::publishing

namespace platform {
namespace {

using publishing::Directory;
using publishing::OpenDirectory;
using publishing::Publication;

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

}  // namespace

void LockBoardDirectory() {
  EndPublication();
  if (IoResultPending()) return;
  Directory board;
  if (!OpenDirectory(board, ".", "the board directory")) return;
  Publication.Directories.push_back(board);
  TakeLock(board, "the board directory", WorkingDirectoryPath());
}

int OpenOutputDirectory(std::string_view path) {
  if (IoResultPending() || Publication.Directories.empty()) return -1;
  if (path.empty()) return BoardDirectoryNumber;
  Directory opened;
  if (!OpenPageDirectory(opened, path)) return -1;
  for (std::size_t number = 0; number < Publication.Directories.size(); ++number) {
    const Directory& known = Publication.Directories[number];
    if (known.Device == opened.Device && known.Inode == opened.Inode) {
      ::close(opened.Descriptor);
      return static_cast<int>(number);
    }
  }
  Publication.Directories.push_back(opened);
  if (!TakeLock(opened, PageDirectoryName(path), FullPath(path))) return -1;
  return static_cast<int>(Publication.Directories.size() - 1);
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
    SetIoFailure(publishing::CreateFailure(error), action, 0,
                 std::string(std::strerror(error)) + "; " + shown + " belongs to " +
                     publishing::UserName(opened.Owner));
  } else if (error != 0) {
    SetIoFailure(publishing::CreateFailure(error), action, error);
  }
  ::close(opened.Descriptor);
}

}  // namespace platform
