// The run's working directory: chdir for -C with its failures, getcwd for the reports, and the
// directory kept by descriptor for a run made in-process.
#include "platform/working_directory.h"

#include <fcntl.h>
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

WorkingDirectoryKept::WorkingDirectoryKept()
    : descriptor_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

WorkingDirectoryKept::~WorkingDirectoryKept() {
  if (descriptor_ < 0) return;
  if (::fchdir(descriptor_) != 0) {
    // Nothing is left to do: the directory went while the run was elsewhere.
  }
  ::close(descriptor_);
}

}  // namespace platform
