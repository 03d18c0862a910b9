// Record files and text files over POSIX descriptors, and the search for a file name in any letter
// case. Every failure becomes the pending I/O result with what failed (io_result.h), its number
// from the table in io_result.cpp. A seek makes no system call that can fail here: only an
// injected fault fails it, as a read.
//
// A record transfer of the work file that the disk does not take in full (ENOSPC and the like)
// reports the records it moved and sets no result: the sort tells a full disk by the count that
// comes back and ends with a failure of its own.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "platform/console.h"
#include "platform/faults.h"
#include "platform/io_result.h"
#include "platform/working_directory.h"

namespace platform {
namespace {

std::set<int>& OpenDescriptors() {
  static std::set<int> descriptors;
  return descriptors;
}

// The device and inode of every file opened for reading (the board's files and the option file),
// each with the name it was opened by: no file that the run writes, renames or removes is ever one
// of them, and a report that refuses one names it.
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

bool SameIgnoringCase(std::string_view a, std::string_view b);

// True for the names of the board's own files, in any letter case.
bool IsBoardFileName(std::string_view name) {
  return SameIgnoringCase(name, "fileinfo.dat") || SameIgnoringCase(name, "configwc.bbs") ||
         SameIgnoringCase(name, "ROSTER.CFG");
}

// What a report says failed, as in "open all.lst"; a board file is named with the board
// directory's full path ("open fileinfo.dat in /srv/bbs"), as the run may have been started
// elsewhere.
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

int OpenDescriptor(const std::string& name, int flags, FaultOutcome fault) {
  int descriptor =
      SystemAnswer(fault, [&] { return ::open(name.c_str(), flags | O_CLOEXEC, 0666); });
  if (descriptor >= 0) OpenDescriptors().insert(descriptor);
  return descriptor;
}

// Makes writes and reads on the descriptor wait again, after an open with O_NONBLOCK (which keeps
// a FIFO of the name from stopping the run at the open).
void ClearNonBlocking(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
}

// Closes the descriptor; returns the errno of a close that failed (the descriptor is gone all
// the same), else 0.
int CloseDescriptor(int& descriptor) {
  if (descriptor < 0) return 0;
  OpenDescriptors().erase(descriptor);
  const int closing = descriptor;
  descriptor = -1;
  if (::close(closing) == 0 || errno == EINTR) return 0;  // after EINTR it is closed on Linux
  return errno;
}

// Closes a file's descriptor; a close that fails is a failure like any other. An injected failure
// stands for a close that did not happen, so the file stays open; after a real one the descriptor
// is gone all the same (Linux releases it whatever close returns). Returns false when the
// descriptor is still open.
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

// The failure number of an open or create of name that failed with error. A socket cannot be
// opened at all, nor a FIFO for writing without waiting while no one reads it (ENXIO, which
// otherwise means a device that is not there): each is a non-regular file where a file should be,
// as a directory is.
int OpenFailure(const std::string& name, int error) {
  struct stat status {};
  if (error == ENXIO && ::stat(name.c_str(), &status) == 0 &&
      (S_ISSOCK(status.st_mode) || S_ISFIFO(status.st_mode)))
    return FailureAccessDenied;
  return FailureForErrno(error, IoContext::Open);
}

// Opens name for reading: a regular file only. Returns the descriptor or -1 with the result set.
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
  // A second name of a file already open keeps the first name (the one a report will give).
  ProtectedFiles().emplace(FileIdentity{status.st_dev, status.st_ino}, name);
  ClearNonBlocking(descriptor);
  return descriptor;
}

// Creates name afresh, exclusively and never through a link, for reading and writing: whatever
// had that name is removed by the name first (a link goes, not what it leads to; a directory
// stays, and the create then fails). Returns the descriptor or -1 with the result set.
int CreateExclusively(const std::string& name) {
  FaultOutcome fault = ConsultFault(FaultOperation::Create, name);
  if (!fault.Fails) ::unlink(name.c_str());
  int descriptor = SystemAnswer(fault, [&] {
    return ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  });
  if (descriptor < 0) {
    FailForErrno(errno, IoContext::Open, "create", name);
    return -1;
  }
  OpenDescriptors().insert(descriptor);
  return descriptor;
}

// Creates or replaces name for writing (a file for tests and benchmarks, never a list: the lists
// are published, publication.h).
int CreateForWriting(const std::string& name) {
  // O_NONBLOCK keeps a FIFO of that name that no one reads from stopping the run: the create then
  // fails.
  int descriptor = OpenDescriptor(name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK,
                                  ConsultFault(FaultOperation::Create, name));
  if (descriptor < 0) {
    const int error = errno;
    SetIoFailure(OpenFailure(name, error), Action("create", name), error);
    return -1;
  }
  ClearNonBlocking(descriptor);
  return descriptor;
}

// Reads up to count bytes at offset, going on after partial reads. Returns the bytes read, or
// -1 with the result set.
std::int64_t ReadAt(int descriptor, const std::string& name, char* into, std::int64_t count,
                    std::int64_t offset, FaultOutcome fault) {
  std::int64_t done = 0;
  while (done < count) {
    ssize_t got = SystemAnswer(fault, [&] {
      return ::pread(descriptor, into + done, static_cast<std::size_t>(count - done),
                     static_cast<off_t>(offset + done));
    });
    if (got < 0) {
      if (errno == EINTR) continue;
      FailForErrno(errno, IoContext::Read, "read", name);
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
bool ReadyForUse(int descriptor, std::string_view verb, std::string_view name) {
  if (IoResultPending()) return false;
  if (descriptor < 0) {
    SetIoFailure(FailureFileNotOpen, Action(verb, name), 0, "the file is not open");
    return false;
  }
  return true;
}

constexpr std::size_t TextBufferSize = 64 * 1024;
constexpr std::int64_t ReadAheadSize = 64 * 1024;
constexpr char CtrlZ = 26;

}  // namespace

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

namespace {

// Sets file up afresh for name and records of recordSize bytes, not yet open; returns false and
// leaves file alone while a result is pending.
bool StartRecordFile(RecordFile& file, std::string_view name, std::int32_t recordSize) {
  assert(recordSize > 0);  // sizes and positions are divided by it
  if (IoResultPending()) return false;
  file = RecordFile{};
  file.Name = std::string(name);
  file.RecordSize = recordSize;
  return true;
}

}  // namespace

void OpenRecordFile(RecordFile& file, std::string_view name, std::int32_t recordSize) {
  if (!StartRecordFile(file, name, recordSize)) return;
  std::string found = FindNameAnyCase(name).value_or(std::string(name));
  file.Descriptor = OpenForReading(found, ConsultFault(FaultOperation::Open, file.Name));
  if (file.Descriptor < 0) return;
  file.ReadOnly = true;
  struct stat status {};
  if (::fstat(file.Descriptor, &status) == 0) file.KnownSize = status.st_size;
}

void CreateRecordFile(RecordFile& file, std::string_view name, std::int32_t recordSize) {
  if (!StartRecordFile(file, name, recordSize)) return;
  file.Descriptor = CreateExclusively(file.Name);
}

static std::int64_t CurrentSize(RecordFile& file) {
  if (file.ReadOnly) return file.KnownSize;
  struct stat status {};
  if (::fstat(file.Descriptor, &status) != 0) {
    FailForErrno(errno, IoContext::Read, "read", file.Name);
    return 0;
  }
  return status.st_size;
}

std::int32_t RecordFileSize(RecordFile& file) {
  if (!ReadyForUse(file.Descriptor, "read", file.Name)) return 0;
  std::int64_t records = CurrentSize(file) / file.RecordSize;
  return static_cast<std::int32_t>(std::min<std::int64_t>(records, INT32_MAX));
}

void SeekRecord(RecordFile& file, std::int32_t recordNumber) {
  if (!ReadyForUse(file.Descriptor, "position in", file.Name)) return;
  // No system call that can fail: only an injected fault fails a seek, as a read.
  FaultOutcome fault = ConsultFault(FaultOperation::Seek, file.Name);
  if (fault.Fails) {
    FailForErrno(fault.Error, IoContext::Read, "position in", file.Name);
    return;
  }
  file.Position = static_cast<std::int64_t>(recordNumber) * file.RecordSize;
}

void ReadRecord(RecordFile& file, void* record) {
  if (!ReadyForUse(file.Descriptor, "read", file.Name)) return;
  FaultOutcome fault = ConsultFault(FaultOperation::Read, file.Name);
  std::int64_t size = file.RecordSize;
  std::int64_t offset = file.Position - file.ReadAheadStart;
  // A fault stands in for a read from the file, so the bytes read ahead do not serve this record.
  const bool faulted = fault.Fails || fault.MovesNothing;
  if (faulted || offset < 0 || offset + size > static_cast<std::int64_t>(file.ReadAhead.size())) {
    file.ReadAhead.resize(static_cast<std::size_t>(std::max(ReadAheadSize, size)));
    std::int64_t got =
        ReadAt(file.Descriptor, file.Name, file.ReadAhead.data(),
               static_cast<std::int64_t>(file.ReadAhead.size()), file.Position, fault);
    if (got < 0) {
      file.ReadAhead.clear();
      return;
    }
    file.ReadAhead.resize(static_cast<std::size_t>(got));
    file.ReadAheadStart = file.Position;
    offset = 0;
    if (got < size) {
      SetIoFailure(FailureShortRead, Action("read", file.Name), 0,
                   got == 0 ? "no whole record is left" : "the file ends inside a record");
      return;
    }
  }
  // The record lies wholly inside the bytes read ahead, which start at ReadAheadStart.
  assert(offset >= 0 && offset + size <= static_cast<std::int64_t>(file.ReadAhead.size()));
  std::memcpy(record, file.ReadAhead.data() + offset, static_cast<std::size_t>(size));
  file.Position += size;
}

std::int32_t ReadRecords(RecordFile& file, void* records, std::int32_t count) {
  if (!ReadyForUse(file.Descriptor, "read", file.Name)) return 0;
  FaultOutcome fault = ConsultFault(FaultOperation::Read, file.Name);
  file.ReadAhead.clear();
  std::int64_t bytes = static_cast<std::int64_t>(count) * file.RecordSize;
  std::int64_t got =
      ReadAt(file.Descriptor, file.Name, static_cast<char*>(records), bytes, file.Position, fault);
  if (got < 0) return 0;
  std::int32_t whole = static_cast<std::int32_t>(got / file.RecordSize);
  file.Position += static_cast<std::int64_t>(whole) * file.RecordSize;
  return whole;
}

std::int32_t WriteRecords(RecordFile& file, const void* records, std::int32_t count) {
  if (!ReadyForUse(file.Descriptor, "write", file.Name)) return 0;
  FaultOutcome fault = ConsultFault(FaultOperation::Write, file.Name);
  file.ReadAhead.clear();
  std::int64_t bytes = static_cast<std::int64_t>(count) * file.RecordSize;
  int errorNumber = 0;
  std::int64_t put = WriteAll(file.Descriptor, static_cast<const char*>(records), bytes,
                              file.Position, true, fault, errorNumber);
  if (errorNumber != 0 && errorNumber != ENOSPC && errorNumber != EDQUOT && errorNumber != EFBIG)
    FailForErrno(errorNumber, IoContext::Write, "write", file.Name);
  std::int32_t whole = static_cast<std::int32_t>(put / file.RecordSize);
  file.Position += static_cast<std::int64_t>(whole) * file.RecordSize;
  return whole;
}

bool RecordFileAtEnd(RecordFile& file) {
  if (!ReadyForUse(file.Descriptor, "read", file.Name)) return true;
  return file.Position >= CurrentSize(file);
}

void CloseRecordFile(RecordFile& file) {
  if (file.Descriptor < 0) {
    SetIoFailure(FailureFileNotOpen, Action("close", file.Name), 0, "the file is not open");
    return;
  }
  if (CloseChecked(file.Descriptor, file.Name)) file.ReadAhead.clear();
}

void EraseFile(std::string_view name) {
  std::string path(name);
  if (::unlink(path.c_str()) != 0) FailForErrno(errno, IoContext::Open, "remove", name);
}

void CreateTextFile(TextFileOut& file, std::string_view name) {
  if (IoResultPending()) return;
  file.Name = std::string(name);
  file.Buffer.clear();
  file.HeldWriteError = 0;
  file.Buffer.reserve(TextBufferSize);
  file.SyncOnClose = false;
  file.Descriptor = CreateForWriting(file.Name);
}

void AdoptTextFile(TextFileOut& file, int descriptor, std::string_view name) {
  file.Name = std::string(name);
  file.Buffer.clear();
  file.HeldWriteError = 0;
  file.Buffer.reserve(TextBufferSize);
  file.SyncOnClose = true;
  file.Descriptor = descriptor;
  if (descriptor >= 0) OpenDescriptors().insert(descriptor);
}

void FlushTextFile(TextFileOut& file) {
  if (!ReadyForUse(file.Descriptor, "write", file.Name)) return;
  if (file.HeldWriteError != 0) {
    const int held = file.HeldWriteError;
    file.HeldWriteError = 0;
    file.Buffer.clear();
    FailForErrno(held, IoContext::Write, "write", file.Name);
    return;
  }
  if (file.Buffer.empty()) return;
  FaultOutcome fault = ConsultFault(FaultOperation::Write, file.Name);
  int errorNumber = 0;
  std::int64_t count = static_cast<std::int64_t>(file.Buffer.size());
  WriteAll(file.Descriptor, file.Buffer.data(), count, 0, false, fault, errorNumber);
  file.Buffer.clear();
  if (errorNumber != 0) FailForErrno(errorNumber, IoContext::Write, "write", file.Name);
}

void StartWritingBack(TextFileOut& file) {
  if (IoResultPending() || file.Descriptor < 0 || file.HeldWriteError != 0) return;
  if (!file.Buffer.empty()) {
    FaultOutcome fault = ConsultFault(FaultOperation::Write, file.Name);
    int errorNumber = 0;
    std::int64_t count = static_cast<std::int64_t>(file.Buffer.size());
    WriteAll(file.Descriptor, file.Buffer.data(), count, 0, false, fault, errorNumber);
    file.Buffer.clear();
    if (errorNumber != 0) {
      file.HeldWriteError = errorNumber;
      return;
    }
  }
  FaultOutcome fault = ConsultFault(FaultOperation::WriteBack, file.Name);
  // Only a hint: whatever it answers, the sync before the close still does the work.
  (void)SystemAnswer(
      fault, [&] { return ::sync_file_range(file.Descriptor, 0, 0, SYNC_FILE_RANGE_WRITE); });
}

void WriteTextLine(TextFileOut& file, std::string_view text) {
  if (!ReadyForUse(file.Descriptor, "write", file.Name)) return;
  file.Buffer.append(text);
  file.Buffer.append("\r\n");
  if (file.Buffer.size() >= TextBufferSize) FlushTextFile(file);
}

void WriteTextBytes(TextFileOut& file, std::string_view bytes) {
  if (!ReadyForUse(file.Descriptor, "write", file.Name)) return;
  file.Buffer.append(bytes);
  if (file.Buffer.size() >= TextBufferSize) FlushTextFile(file);
}

void WriteTextLines(TextFileOut& file, std::string_view text) {
  // A text that leaves the buffer below its size is taken whole: no line of it could write the
  // buffer out. Else line by line, so that the buffer is written out after the same lines.
  constexpr std::string_view LineEnd = "\r\n";
  if (!IoResultPending() && file.Descriptor >= 0 && text.size() >= LineEnd.size() &&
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
  if (IoResultPending()) return;
  if (file.SyncOnClose) {
    FaultOutcome fault = ConsultFault(FaultOperation::Sync, file.Name);
    if (SystemAnswer(fault, [&] { return ::fsync(file.Descriptor); }) != 0) {
      FailForErrno(errno, IoContext::Write, "write", file.Name);
      return;
    }
  }
  CloseChecked(file.Descriptor, file.Name);
}

void OpenTextFile(TextFileIn& file, std::string_view name) {
  if (IoResultPending()) return;
  file = TextFileIn{};
  file.Name = std::string(name);
  file.Descriptor = OpenForReading(file.Name, ConsultFault(FaultOperation::Open, file.Name));
}

namespace {

// Makes sure at least one unread byte is in the buffer, unless the file has given all it has.
// Returns false at the physical end, while a result is pending, or after a failed read (with its
// failure set).
bool HaveByte(TextFileIn& file) {
  assert(file.Position <= file.Buffer.size());
  if (file.Position < file.Buffer.size()) return true;
  if (file.SourceEnded || IoResultPending()) return false;
  // While a stop is pending nothing more is read: a file that is slow to give its bytes, or has
  // no end, cannot keep a stopped run from its end.
  if (StopPending()) return false;
  FaultOutcome fault = ConsultFault(FaultOperation::Read, file.Name);
  file.Buffer.resize(TextBufferSize);
  file.Position = 0;
  ssize_t got = -1;
  do {
    got = SystemAnswer(
        fault, [&] { return ::read(file.Descriptor, file.Buffer.data(), file.Buffer.size()); });
  } while (got < 0 && errno == EINTR && !StopPending());
  if (got < 0 && errno == EINTR) {  // a stop came while the read waited
    file.Buffer.clear();
    return false;
  }
  if (got < 0) {
    FailForErrno(errno, IoContext::Read, "read", file.Name);
    file.Buffer.clear();
    return false;
  }
  file.Buffer.resize(static_cast<std::size_t>(got));
  if (got == 0) file.SourceEnded = true;
  return got > 0;
}

}  // namespace

bool TextFileAtEnd(TextFileIn& file) {
  if (!ReadyForUse(file.Descriptor, "read", file.Name)) return true;
  if (!HaveByte(file)) return true;
  return file.Buffer[file.Position] == CtrlZ;
}

std::string ReadTextLine(TextFileIn& file, int capacity) {
  std::string line;
  if (!ReadyForUse(file.Descriptor, "read", file.Name)) return line;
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
    SetIoFailure(FailureFileNotOpen, Action("close", file.Name), 0, "the file is not open");
    return;
  }
  if (CloseChecked(file.Descriptor, file.Name)) file.Buffer.clear();
}

void AbandonOpenFiles() {
  for (int descriptor : OpenDescriptors()) ::close(descriptor);
  OpenDescriptors().clear();
  ProtectedFiles().clear();
  ClearIoResult();
}

}  // namespace platform
