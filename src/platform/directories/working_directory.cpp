// The run's working directory: chdir for -C with its failures, getcwd for the reports, and the
// directory kept by descriptor for a run made in-process.
#include "platform/directories/working_directory.h"

#include <unistd.h>

#include <cerrno>

#include "platform/io_result.h"

namespace platform {

void ChangeWorkingDirectory(std::string_view path) {
  if (IoResultPending()) return;
  const std::string shown(path);
  if (::chdir(shown.c_str()) == 0) return;
  const int error = errno;
  const int failure = error == ENOENT || error == ENOTDIR ? FailurePathNotFound
                                                          : FailureForErrno(error, IoContext::Open);
  SetIoFailure(failure, "change to the directory " + shown + " of -C", error);
}

std::string WorkingDirectoryPath() {
  std::string buffer(4096, '\0');
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return ".";
  buffer.resize(buffer.find('\0'));
  return buffer;
}

WorkingDirectoryKept::WorkingDirectoryKept() : path_(WorkingDirectoryPath()) {}

WorkingDirectoryKept::~WorkingDirectoryKept() {
  if (WorkingDirectoryPath() == path_) return;
  if (::chdir(path_.c_str()) != 0) {
    // Nothing is left to do: the directory went while the run was elsewhere.
  }
}

}  // namespace platform
