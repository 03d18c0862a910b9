// Record files and text files over POSIX descriptors, the pending I/O result, and the search for
// a file name in any letter case.
//
// How the operating system's errors become the program's failure numbers, for real errors and
// for the errnos of injected faults alike (faults.h). A seek and a close make no system call that
// can fail here: only an injected fault fails them, a seek as a read and a close as a write.
//
//   errno                                     open / create   read   write
//   ENOENT                                    2               -      -
//   ENOTDIR, ENAMETOOLONG, ELOOP              3               -      -
//   EMFILE, ENFILE                            4               -      -
//   EACCES, EPERM, EISDIR, ETXTBSY, EEXIST    5               5      5
//   (a directory or other non-regular file
//    opened for reading)                      5               -      -
//   ENXIO from a socket of that name, or a
//    FIFO of that name that no one reads      5               -      -
//   fewer bytes than a whole record           -               100    -
//   ENOSPC, EDQUOT, EFBIG, a short write      101             -      101
//   EBADF, or a file that is not open         103             103    103
//   EROFS                                     150             150    150
//   ENXIO, ENODEV, ENOMEDIUM                  152             152    152
//   EIO, EPIPE                                160             161    160
//   EHWPOISON (a hardware error)              162             162    162
//   anything else                             5               161    160
//
// A record transfer of the work file that the disk does not take in full (ENOSPC and the like)
// reports the records it moved and sets no result, as the disk-full case always did there.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include "platform/faults.h"

namespace platform {
namespace {

enum class Context { Open, Read, Write };

int FailureForErrno(int error, Context context) {
  switch (error) {
    case ENOENT:
      return context == Context::Open ? FailureFileNotFound : FailureReadFault;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return FailurePathNotFound;
    case EMFILE:
    case ENFILE:
      return FailureTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
      return FailureAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FailureShortWrite;
    case EBADF:
      return FailureFileNotOpen;
    case EROFS:
      return FailureWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return FailureDriveNotReady;
    case EIO:
    case EPIPE:
      return context == Context::Read ? FailureReadFault : FailureWriteFault;
    case EHWPOISON:
      return FailureHardware;
    default:
      break;
  }
  if (context == Context::Open) return FailureAccessDenied;
  return context == Context::Read ? FailureReadFault : FailureWriteFault;
}

int pendingResult = 0;

std::set<int>& OpenDescriptors() {
  static std::set<int> descriptors;
  return descriptors;
}

void Fail(int failure) {
  if (pendingResult == 0) pendingResult = failure;
}

int OpenDescriptor(const std::string& name, int flags, FaultOutcome fault) {
  int descriptor =
      SystemAnswer(fault, [&] { return ::open(name.c_str(), flags | O_CLOEXEC, 0666); });
  if (descriptor >= 0) OpenDescriptors().insert(descriptor);
  return descriptor;
}

void CloseDescriptor(int& descriptor) {
  if (descriptor < 0) return;
  OpenDescriptors().erase(descriptor);
  ::close(descriptor);
  descriptor = -1;
}

// The failure number of an open or create of name that failed with error. A socket cannot be
// opened at all, nor a FIFO for writing without waiting while no one reads it (ENXIO, which
// otherwise means a device that is not there): each is a non-regular file where a file should be,
// as a directory is.
int OpenFailure(const std::string& name, int error) {
  struct stat status {};
  if (error == ENXIO && ::stat(name.c_str(), &status) == 0 &&
      (S_ISSOCK(status.st_mode) || S_ISFIFO(status.st_mode)))
    return FailureAccessDenied;
  return FailureForErrno(error, Context::Open);
}

// A seek or a close, which makes no system call that can fail: true when an armed fault fails it,
// with its errno's failure number made the result.
bool FailedByFault(FaultOperation operation, const std::string& name, Context context) {
  FaultOutcome fault = ConsultFault(operation, name);
  if (fault.Fails) Fail(FailureForErrno(fault.Error, context));
  return fault.Fails;
}

// Opens name for reading: a regular file only. Returns the descriptor or -1 with the result set.
int OpenForReading(const std::string& name, FaultOutcome fault) {
  // O_NONBLOCK keeps a FIFO of that name from stopping the run; it is rejected below.
  int descriptor = OpenDescriptor(name, O_RDONLY | O_NONBLOCK, fault);
  if (descriptor < 0) {
    Fail(OpenFailure(name, errno));
    return -1;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    CloseDescriptor(descriptor);
    Fail(FailureAccessDenied);
    return -1;
  }
  int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  return descriptor;
}

int CreateForWriting(const std::string& name, int accessFlags) {
  // O_NONBLOCK keeps a FIFO of that name that no one reads from stopping the run: the create then
  // fails. It is cleared at once, so that writes wait as usual.
  int descriptor = OpenDescriptor(name, accessFlags | O_CREAT | O_TRUNC | O_NONBLOCK,
                                  ConsultFault(FaultOperation::Create, name));
  if (descriptor < 0) {
    Fail(OpenFailure(name, errno));
    return -1;
  }
  int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  return descriptor;
}

// Reads up to count bytes at offset, going on after partial reads. Returns the bytes read, or
// -1 with the result set.
std::int64_t ReadAt(int descriptor, char* into, std::int64_t count, std::int64_t offset,
                    FaultOutcome fault) {
  std::int64_t done = 0;
  while (done < count) {
    ssize_t got = SystemAnswer(fault, [&] {
      return ::pread(descriptor, into + done, static_cast<std::size_t>(count - done),
                     static_cast<off_t>(offset + done));
    });
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(FailureForErrno(errno, Context::Read));
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

// Writes count bytes; returns the bytes written and sets errorNumber to the errno that stopped
// it (0 when all were written).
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

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// An operation goes ahead only while no result is pending and on a file that is open.
bool ReadyForUse(int descriptor) {
  if (pendingResult != 0) return false;
  if (descriptor < 0) {
    Fail(FailureFileNotOpen);
    return false;
  }
  return true;
}

constexpr std::size_t TextBufferSize = 64 * 1024;
constexpr std::int64_t ReadAheadSize = 64 * 1024;
constexpr char CtrlZ = 26;

}  // namespace

int IoResult() {
  int result = pendingResult;
  pendingResult = 0;
  return result;
}

void SetIoResult(int failure) { Fail(failure); }

bool IoResultPending() { return pendingResult != 0; }

int WriteFailureNumber(int error) { return FailureForErrno(error, Context::Write); }

std::optional<std::string> FindNameAnyCase(std::string_view name) {
  std::string exact(name);
  struct stat status {};
  if (::lstat(exact.c_str(), &status) == 0) return exact;
  DIR* directory = ::opendir(".");
  if (directory == nullptr) return std::nullopt;
  std::vector<std::string> matches;
  while (dirent* entry = ::readdir(directory)) {
    if (SameIgnoringCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  ::closedir(directory);
  if (matches.empty()) return std::nullopt;
  return *std::min_element(matches.begin(), matches.end());
}

void OpenRecordFile(RecordFile& file, std::string_view name, std::int32_t recordSize) {
  if (pendingResult != 0) return;
  file = RecordFile{};
  file.Name = std::string(name);
  file.RecordSize = recordSize;
  std::string found = FindNameAnyCase(name).value_or(std::string(name));
  file.Descriptor = OpenForReading(found, ConsultFault(FaultOperation::Open, file.Name));
  if (file.Descriptor < 0) return;
  file.ReadOnly = true;
  struct stat status {};
  if (::fstat(file.Descriptor, &status) == 0) file.KnownSize = status.st_size;
}

void CreateRecordFile(RecordFile& file, std::string_view name, std::int32_t recordSize) {
  if (pendingResult != 0) return;
  file = RecordFile{};
  file.Name = std::string(name);
  file.RecordSize = recordSize;
  file.Descriptor = CreateForWriting(file.Name, O_RDWR);
}

static std::int64_t CurrentSize(RecordFile& file) {
  if (file.ReadOnly) return file.KnownSize;
  struct stat status {};
  if (::fstat(file.Descriptor, &status) != 0) {
    Fail(FailureForErrno(errno, Context::Read));
    return 0;
  }
  return status.st_size;
}

std::int32_t RecordFileSize(RecordFile& file) {
  if (!ReadyForUse(file.Descriptor)) return 0;
  std::int64_t records = CurrentSize(file) / file.RecordSize;
  return static_cast<std::int32_t>(std::min<std::int64_t>(records, INT32_MAX));
}

void SeekRecord(RecordFile& file, std::int32_t recordNumber) {
  if (!ReadyForUse(file.Descriptor)) return;
  if (FailedByFault(FaultOperation::Seek, file.Name, Context::Read)) return;
  file.Position = static_cast<std::int64_t>(recordNumber) * file.RecordSize;
}

void ReadRecord(RecordFile& file, void* record) {
  if (!ReadyForUse(file.Descriptor)) return;
  FaultOutcome fault = ConsultFault(FaultOperation::Read, file.Name);
  std::int64_t size = file.RecordSize;
  std::int64_t offset = file.Position - file.ReadAheadStart;
  // A fault stands in for a read from the file, so the bytes read ahead do not serve this record.
  const bool faulted = fault.Fails || fault.MovesNothing;
  if (faulted || offset < 0 || offset + size > static_cast<std::int64_t>(file.ReadAhead.size())) {
    file.ReadAhead.resize(static_cast<std::size_t>(std::max(ReadAheadSize, size)));
    std::int64_t got =
        ReadAt(file.Descriptor, file.ReadAhead.data(),
               static_cast<std::int64_t>(file.ReadAhead.size()), file.Position, fault);
    if (got < 0) {
      file.ReadAhead.clear();
      return;
    }
    file.ReadAhead.resize(static_cast<std::size_t>(got));
    file.ReadAheadStart = file.Position;
    offset = 0;
    if (got < size) {
      Fail(FailureShortRead);
      return;
    }
  }
  std::memcpy(record, file.ReadAhead.data() + offset, static_cast<std::size_t>(size));
  file.Position += size;
}

std::int32_t ReadRecords(RecordFile& file, void* records, std::int32_t count) {
  if (!ReadyForUse(file.Descriptor)) return 0;
  FaultOutcome fault = ConsultFault(FaultOperation::Read, file.Name);
  file.ReadAhead.clear();
  std::int64_t bytes = static_cast<std::int64_t>(count) * file.RecordSize;
  std::int64_t got =
      ReadAt(file.Descriptor, static_cast<char*>(records), bytes, file.Position, fault);
  if (got < 0) return 0;
  std::int32_t whole = static_cast<std::int32_t>(got / file.RecordSize);
  file.Position += static_cast<std::int64_t>(whole) * file.RecordSize;
  return whole;
}

std::int32_t WriteRecords(RecordFile& file, const void* records, std::int32_t count) {
  if (!ReadyForUse(file.Descriptor)) return 0;
  FaultOutcome fault = ConsultFault(FaultOperation::Write, file.Name);
  file.ReadAhead.clear();
  std::int64_t bytes = static_cast<std::int64_t>(count) * file.RecordSize;
  int errorNumber = 0;
  std::int64_t put = WriteAll(file.Descriptor, static_cast<const char*>(records), bytes,
                              file.Position, true, fault, errorNumber);
  if (errorNumber != 0 && errorNumber != ENOSPC && errorNumber != EDQUOT && errorNumber != EFBIG)
    Fail(FailureForErrno(errorNumber, Context::Write));
  std::int32_t whole = static_cast<std::int32_t>(put / file.RecordSize);
  file.Position += static_cast<std::int64_t>(whole) * file.RecordSize;
  return whole;
}

bool RecordFileAtEnd(RecordFile& file) {
  if (!ReadyForUse(file.Descriptor)) return true;
  return file.Position >= CurrentSize(file);
}

void CloseRecordFile(RecordFile& file) {
  if (file.Descriptor < 0) {
    Fail(FailureFileNotOpen);
    return;
  }
  if (FailedByFault(FaultOperation::Close, file.Name, Context::Write)) return;
  CloseDescriptor(file.Descriptor);
  file.ReadAhead.clear();
}

void EraseFile(std::string_view name) {
  std::string path(name);
  if (::unlink(path.c_str()) != 0) Fail(FailureForErrno(errno, Context::Open));
}

void CreateTextFile(TextFileOut& file, std::string_view name) {
  if (pendingResult != 0) return;
  file.Name = std::string(name);
  file.Buffer.clear();
  file.Buffer.reserve(TextBufferSize);
  file.Descriptor = CreateForWriting(file.Name, O_WRONLY);
}

void FlushTextFile(TextFileOut& file) {
  if (!ReadyForUse(file.Descriptor)) return;
  if (file.Buffer.empty()) return;
  FaultOutcome fault = ConsultFault(FaultOperation::Write, file.Name);
  int errorNumber = 0;
  std::int64_t count = static_cast<std::int64_t>(file.Buffer.size());
  WriteAll(file.Descriptor, file.Buffer.data(), count, 0, false, fault, errorNumber);
  file.Buffer.clear();
  if (errorNumber != 0) Fail(FailureForErrno(errorNumber, Context::Write));
}

void WriteTextLine(TextFileOut& file, std::string_view text) {
  if (!ReadyForUse(file.Descriptor)) return;
  file.Buffer.append(text);
  file.Buffer.append("\r\n");
  if (file.Buffer.size() >= TextBufferSize) FlushTextFile(file);
}

void WriteTextLines(TextFileOut& file, std::string_view text) {
  // A text that leaves the buffer below its size is taken whole: no line of it could write the
  // buffer out. Else line by line, so that the buffer is written out after the same lines.
  constexpr std::string_view LineEnd = "\r\n";
  if (pendingResult == 0 && file.Descriptor >= 0 && text.size() >= LineEnd.size() &&
      text.substr(text.size() - LineEnd.size()) == LineEnd &&
      file.Buffer.size() + text.size() < TextBufferSize) {
    file.Buffer.append(text);
    return;
  }
  while (!text.empty()) {
    std::size_t end = text.find(LineEnd);
    WriteTextLine(file, text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + LineEnd.size());
  }
}

void CloseTextFile(TextFileOut& file) {
  FlushTextFile(file);
  if (pendingResult != 0) return;
  if (FailedByFault(FaultOperation::Close, file.Name, Context::Write)) return;
  CloseDescriptor(file.Descriptor);
}

void OpenTextFile(TextFileIn& file, std::string_view name) {
  if (pendingResult != 0) return;
  file = TextFileIn{};
  file.Name = std::string(name);
  file.Descriptor = OpenForReading(file.Name, ConsultFault(FaultOperation::Open, file.Name));
}

namespace {

// Makes sure at least one unread byte is in the buffer, unless the file has given all it has.
// Returns false at the physical end or after a failed read.
bool HaveByte(TextFileIn& file) {
  if (file.Position < file.Buffer.size()) return true;
  if (file.SourceEnded || pendingResult != 0) return false;
  FaultOutcome fault = ConsultFault(FaultOperation::Read, file.Name);
  file.Buffer.resize(TextBufferSize);
  file.Position = 0;
  ssize_t got = -1;
  do {
    got = SystemAnswer(
        fault, [&] { return ::read(file.Descriptor, file.Buffer.data(), file.Buffer.size()); });
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    Fail(FailureForErrno(errno, Context::Read));
    file.Buffer.clear();
    return false;
  }
  file.Buffer.resize(static_cast<std::size_t>(got));
  if (got == 0) file.SourceEnded = true;
  return got > 0;
}

}  // namespace

bool TextFileAtEnd(TextFileIn& file) {
  if (!ReadyForUse(file.Descriptor)) return true;
  if (!HaveByte(file)) return true;
  return file.Buffer[file.Position] == CtrlZ;
}

std::string ReadTextLine(TextFileIn& file, int capacity) {
  std::string line;
  if (!ReadyForUse(file.Descriptor)) return line;
  while (HaveByte(file)) {
    char c = file.Buffer[file.Position];
    if (c == CtrlZ) return line;  // the end of the file: left in place for the end test
    ++file.Position;
    if (c == '\n') return line;
    if (c == '\r') {
      if (HaveByte(file) && file.Buffer[file.Position] == '\n') ++file.Position;
      return line;
    }
    if (static_cast<int>(line.size()) < capacity) line.push_back(c);
  }
  return line;
}

void CloseTextFile(TextFileIn& file) {
  if (file.Descriptor < 0) {
    Fail(FailureFileNotOpen);
    return;
  }
  CloseDescriptor(file.Descriptor);
  file.Buffer.clear();
}

void AbandonOpenFiles() {
  for (int descriptor : OpenDescriptors()) ::close(descriptor);
  OpenDescriptors().clear();
  pendingResult = 0;
}

}  // namespace platform
