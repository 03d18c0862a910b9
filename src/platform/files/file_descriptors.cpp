// The file code's shared part: the descriptors it has open, the opens and closes that keep count
// of them, the whole-buffer write, the wording of a failure, and AbandonOpenFiles, which closes
// what is still open after a run that ended early.
#include "platform/files/file_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "platform/directories/working_directory.h"
#include "platform/files/any_case_name.h"
#include "platform/files/open_files.h"

namespace platform {
namespace {

std::set<int>& OpenDescriptors() {
  static std::set<int> descriptors;
  return descriptors;
}

// True for the names of the board's own files, in any letter case.
bool IsBoardFileName(std::string_view name) {
  return SameIgnoringCase(name, "fileinfo.dat") || SameIgnoringCase(name, "configwc.bbs") ||
         SameIgnoringCase(name, "ROSTER.CFG");
}

}  // namespace

std::string Action(std::string_view verb, std::string_view name) {
  std::string action(verb);
  action.push_back(' ');
  action.append(name);
  if (IsBoardFileName(name)) action += " in " + WorkingDirectoryPath();
  return action;
}

void FailForErrno(int error, IoContext context, std::string_view verb, std::string_view name) {
  SetIoFailureForErrno(error, context, Action(verb, name));
}

bool ReadyForUse(int descriptor, std::string_view verb, std::string_view name) {
  if (IoResultPending()) return false;
  if (descriptor < 0) {
    SetIoFailure(FailureFileNotOpen, Action(verb, name), 0, "the file is not open");
    return false;
  }
  return true;
}

void TrackDescriptor(int descriptor) { OpenDescriptors().insert(descriptor); }

int OpenDescriptor(const std::string& name, int flags, FaultOutcome fault) {
  int descriptor =
      SystemAnswer(fault, [&] { return ::open(name.c_str(), flags | O_CLOEXEC, 0666); });
  if (descriptor >= 0) TrackDescriptor(descriptor);
  return descriptor;
}

void ClearNonBlocking(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
}

int CloseDescriptor(int& descriptor) {
  if (descriptor < 0) return 0;
  OpenDescriptors().erase(descriptor);
  const int closing = descriptor;
  descriptor = -1;
  if (::close(closing) == 0 || errno == EINTR) return 0;  // after EINTR it is closed on Linux
  return errno;
}

bool CloseChecked(int& descriptor, const std::string& name) {
  FaultOutcome fault = ConsultFault(FaultOperation::Close, name);
  if (fault.Fails) {
    FailForErrno(fault.Error, IoContext::Write, "close", name);
    return false;
  }
  const int error = CloseDescriptor(descriptor);
  if (error != 0) FailForErrno(error, IoContext::Write, "close", name);
  return true;
}

// A socket cannot be opened at all, nor a FIFO for writing without waiting while no one reads it
// (ENXIO, which otherwise means a device that is not there): each is a non-regular file where a
// file should be, as a directory is.
int OpenFailure(const std::string& name, int error) {
  struct stat status {};
  if (error == ENXIO && ::stat(name.c_str(), &status) == 0 &&
      (S_ISSOCK(status.st_mode) || S_ISFIFO(status.st_mode)))
    return FailureAccessDenied;
  return FailureForErrno(error, IoContext::Open);
}

int OpenForReading(const std::string& name, FaultOutcome fault) {
  // O_NONBLOCK keeps a FIFO of that name from stopping the run; it is rejected below.
  int descriptor = OpenDescriptor(name, O_RDONLY | O_NONBLOCK, fault);
  if (descriptor < 0) {
    const int error = errno;
    SetIoFailure(OpenFailure(name, error), Action("open", name), error);
    return -1;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    CloseDescriptor(descriptor);
    SetIoFailure(FailureAccessDenied, Action("open", name), 0, "it is not a regular file");
    return -1;
  }
  RememberProtectedFile(status, name);
  ClearNonBlocking(descriptor);
  return descriptor;
}

std::int64_t WriteAll(int descriptor, const char* from, std::int64_t count, std::int64_t offset,
                      bool positioned, FaultOutcome fault, int& errorNumber) {
  std::int64_t done = 0;
  errorNumber = 0;
  while (done < count) {
    std::size_t chunk = static_cast<std::size_t>(count - done);
    ssize_t put = SystemAnswer(fault, [&] {
      return positioned
                 ? ::pwrite(descriptor, from + done, chunk, static_cast<off_t>(offset + done))
                 : ::write(descriptor, from + done, chunk);
    });
    if (put < 0) {
      if (errno == EINTR) continue;
      errorNumber = errno;
      return done;
    }
    if (put == 0) {
      errorNumber = ENOSPC;
      return done;
    }
    done += put;
  }
  return done;
}

void AbandonOpenFiles() {
  for (int descriptor : OpenDescriptors()) ::close(descriptor);
  OpenDescriptors().clear();
  ForgetProtectedFiles();
  ClearIoResult();
}

}  // namespace platform
