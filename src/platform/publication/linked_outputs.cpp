// The lists beside the pages as hard links of the lists' temporary files, or their bytes copied
// where no link may stand for them.
#include "platform/publication/linked_outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <string>

#include "platform/faults.h"
#include "platform/io_result.h"
#include "platform/publication/publication_state.h"

namespace platform {
namespace {

using publishing::OutputFile;
using publishing::Publication;

OutputFile& OutputOf(const TextFileOut& file) {
  for (OutputFile& output : Publication.Outputs)
    if (output.File == &file) return output;
  assert(false && "the text file is not an output file of the publication");
  return Publication.Outputs.front();
}

// Opens the output file's temporary file for reading, or returns -1 with errno set.
int OpenTemporaryFile(const OutputFile& output) {
  return ::openat(publishing::DirectoryOf(output).Descriptor, output.TemporaryName.c_str(),
                  O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

bool HasAccessAcl(int descriptor) {
  return ::fgetxattr(descriptor, "system.posix_acl_access", nullptr, 0) >= 0;
}

// Whether a link of the original's file would be what the copy is now but for its bytes: the
// file this run wrote, with the copy's owner, group and permission bits, and no ACL on either.
bool LinkMayStandFor(int originalDescriptor, const OutputFile& original, int copyDescriptor,
                     struct stat& originalStatus) {
  struct stat copyStatus {};
  if (::fstat(originalDescriptor, &originalStatus) != 0 ||
      ::fstat(copyDescriptor, &copyStatus) != 0)
    return false;
  return originalStatus.st_dev == original.Device && originalStatus.st_ino == original.Inode &&
         originalStatus.st_uid == copyStatus.st_uid && originalStatus.st_gid == copyStatus.st_gid &&
         (originalStatus.st_mode & 07777) == (copyStatus.st_mode & 07777) &&
         !HasAccessAcl(originalDescriptor) && !HasAccessAcl(copyDescriptor);
}

// The answers of linkat that mean no link may be made here, rather than a failure of the disk.
bool LinkRefused(int error) {
  return error == EXDEV || error == EPERM || error == EMLINK || error == EOPNOTSUPP;
}

}  // namespace

bool OnOneFileSystem(int directory, int otherDirectory) {
  const auto& directories = Publication.Directories;
  assert(directory >= 0 && static_cast<std::size_t>(directory) < directories.size());
  assert(otherDirectory >= 0 && static_cast<std::size_t>(otherDirectory) < directories.size());
  return directories[static_cast<std::size_t>(directory)].Device ==
         directories[static_cast<std::size_t>(otherDirectory)].Device;
}

bool LinkOutputFile(const TextFileOut& original, TextFileOut& copy) {
  if (IoResultPending()) return false;
  const OutputFile& from = OutputOf(original);
  OutputFile& to = OutputOf(copy);
  assert(original.Descriptor < 0);  // closed, and so synced
  assert(copy.Descriptor >= 0 && copy.Descriptor == to.Descriptor && copy.Buffer.empty());
  const int originalDescriptor = OpenTemporaryFile(from);
  if (originalDescriptor < 0) return false;  // the copy's bytes are read, and fail, in its place
  struct stat originalStatus {};
  const bool linkable = LinkMayStandFor(originalDescriptor, from, copy.Descriptor, originalStatus);
  ::close(originalDescriptor);
  if (!linkable) return false;

  // The link takes a temporary name of its own, then the copy's by a rename over the empty file,
  // so that the copy's name always leads to a file of this run.
  const int fromDirectory = publishing::DirectoryOf(from).Descriptor;
  const int toDirectory = publishing::DirectoryOf(to).Descriptor;
  FaultOutcome fault = ConsultFault(FaultOperation::Write, copy.Name);
  std::string linkName;
  int answer = -1;
  for (int attempt = 0; attempt < publishing::CreateAttempts; ++attempt) {
    linkName = std::string(publishing::TemporaryPrefix) + to.Name + "." + publishing::RandomPart();
    answer = SystemAnswer(fault, [&] {
      return ::linkat(fromDirectory, from.TemporaryName.c_str(), toDirectory, linkName.c_str(), 0);
    });
    if (answer == 0 || errno != EEXIST) break;
  }
  if (answer != 0) {
    const int error = errno;
    if (!LinkRefused(error)) SetIoFailureForErrno(error, IoContext::Write, "write " + copy.Name);
    return false;
  }
  if (::renameat(toDirectory, linkName.c_str(), toDirectory, to.TemporaryName.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(toDirectory, linkName.c_str(), 0);
    SetIoFailureForErrno(error, IoContext::Write, "write " + copy.Name);
    return false;
  }
  ::close(copy.Descriptor);  // the empty file it wrote, whose name the link has taken
  copy.Descriptor = -1;
  to.Device = originalStatus.st_dev;
  to.Inode = originalStatus.st_ino;
  return true;
}

void CopyOutputFileBytes(const TextFileOut& original, TextFileOut& copy) {
  if (IoResultPending()) return;
  const OutputFile& from = OutputOf(original);
  const int descriptor = OpenTemporaryFile(from);
  if (descriptor < 0) {
    SetIoFailureForErrno(errno, IoContext::Open, "read " + original.Name);
    return;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      SetIoFailureForErrno(errno, IoContext::Read, "read " + original.Name);
      break;
    }
    if (got == 0) break;
    WriteTextBytes(copy, std::string_view(buffer, static_cast<std::size_t>(got)));
    if (IoResultPending()) break;
  }
  ::close(descriptor);
}

}  // namespace platform
