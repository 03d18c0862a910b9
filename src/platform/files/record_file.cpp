// Files of fixed-size records over POSIX descriptors. Every failure becomes the pending I/O result
// with what failed (io_result.h), its number from the table in io_result.cpp. A seek makes no
// system call that can fail here: only an injected fault fails it, as a read.
//
// A record transfer of the work file that the disk does not take in full (ENOSPC and the like)
// reports the records it moved and sets no result: the sort tells a full disk by the count that
// comes back and ends with a failure of its own.
#include "platform/files/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "platform/faults.h"
#include "platform/files/any_case_name.h"
#include "platform/files/file_descriptors.h"
#include "platform/io_result.h"

namespace platform {
namespace {

constexpr std::int64_t ReadAheadSize = 64 * 1024;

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
  TrackDescriptor(descriptor);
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

}  // namespace platform
