// The registry of protected files: the device and inode of every file opened for reading (the
// board's files and the option file), each with the name it was opened by, so that no file that
// the run writes, renames or removes is ever one of them, and a report that refuses one names it.
#include "platform/files/protected_files.h"

#include <sys/stat.h>

#include <map>
#include <string>

#include "platform/files/file_descriptors.h"
#include "platform/io_result.h"

namespace platform {
namespace {

struct FileIdentity {
  dev_t Device;
  ino_t Inode;
  bool operator<(const FileIdentity& other) const {
    return Device != other.Device ? Device < other.Device : Inode < other.Inode;
  }
};

std::map<FileIdentity, std::string>& ProtectedFiles() {
  static std::map<FileIdentity, std::string> files;
  return files;
}

}  // namespace

void RememberProtectedFile(const struct stat& status, const std::string& name) {
  // A second name of a file already open keeps the first name (the one a report will give).
  ProtectedFiles().emplace(FileIdentity{status.st_dev, status.st_ino}, name);
}

void ForgetProtectedFiles() { ProtectedFiles().clear(); }

bool IsProtectedFile(const struct stat& status) {
  return ProtectedFiles().count(FileIdentity{status.st_dev, status.st_ino}) > 0;
}

bool RefuseProtectedFile(const struct stat& status, std::string_view action) {
  const auto found = ProtectedFiles().find(FileIdentity{status.st_dev, status.st_ino});
  if (found == ProtectedFiles().end()) return false;
  SetIoFailure(FailureAccessDenied, action, 0,
               "it is " + found->second + ", a file that this run only reads");
  return true;
}

void RefuseProtectedName(std::string_view name, std::string_view action) {
  if (IoResultPending()) return;
  const std::string entry(name);
  struct stat status {};
  if (::lstat(entry.c_str(), &status) == 0) RefuseProtectedFile(status, action);
}

}  // namespace platform
