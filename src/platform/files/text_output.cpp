// Text files written through a buffer over POSIX descriptors. Every failure becomes the pending
// I/O result with what failed (io_result.h), its number from the table in io_result.cpp.
#include "platform/files/text_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdint>

#include "platform/faults.h"
#include "platform/files/file_descriptors.h"
#include "platform/io_result.h"

namespace platform {
namespace {

// Creates or replaces name for writing (a file for tests and benchmarks, never a list: the lists
// are published, temporary_files.h).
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

}  // namespace

void CreateTextFile(TextFileOut& file, std::string_view name) {
  if (IoResultPending()) return;
  file.Name = std::string(name);
  file.Buffer.clear();
  file.HeldWriteError = 0;
  file.Buffer.reserve(TextBufferRoom);
  file.SyncOnClose = false;
  file.Descriptor = CreateForWriting(file.Name);
}

void AdoptTextFile(TextFileOut& file, int descriptor, std::string_view name) {
  file.Name = std::string(name);
  file.Buffer.clear();
  file.HeldWriteError = 0;
  file.Buffer.reserve(TextBufferRoom);
  file.SyncOnClose = true;
  file.Descriptor = descriptor;
  if (descriptor >= 0) TrackDescriptor(descriptor);
}

namespace {

// Writes out the first count bytes of the buffer and keeps the rest at its front (failures as
// FlushTextFile, which writes out count == size).
void WriteOut(TextFileOut& file, std::size_t count) {
  if (!ReadyForUse(file.Descriptor, "write", file.Name)) return;
  if (file.HeldWriteError != 0) {
    const int held = file.HeldWriteError;
    file.HeldWriteError = 0;
    file.Buffer.clear();
    FailForErrno(held, IoContext::Write, "write", file.Name);
    return;
  }
  if (count == 0) return;
  FaultOutcome fault = ConsultFault(FaultOperation::Write, file.Name);
  int errorNumber = 0;
  WriteAll(file.Descriptor, file.Buffer.data(), static_cast<std::int64_t>(count), 0, false, fault,
           errorNumber);
  if (errorNumber != 0) {
    file.Buffer.clear();
    FailForErrno(errorNumber, IoContext::Write, "write", file.Name);
    return;
  }
  file.Buffer.erase(0, count);
}

}  // namespace

void FlushTextFile(TextFileOut& file) { WriteOut(file, file.Buffer.size()); }

void WriteOutWholePieces(TextFileOut& file, std::size_t piece) {
  assert(piece > 0 && piece % 4096 == 0);
  WriteOut(file, file.Buffer.size() - file.Buffer.size() % piece);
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
  if (file.Buffer.size() >= TextBufferSize) WriteOutWholePieces(file, TextBufferSize);
}

void WriteTextBytes(TextFileOut& file, std::string_view bytes) {
  if (!ReadyForUse(file.Descriptor, "write", file.Name)) return;
  file.Buffer.append(bytes);
  if (file.Buffer.size() >= TextBufferSize) WriteOutWholePieces(file, TextBufferSize);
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

void GiveModificationTime(TextFileOut& original, TextFileOut& copy) {
  FlushTextFile(original);
  FlushTextFile(copy);
  if (IoResultPending()) return;
  struct stat status {};
  if (::fstat(original.Descriptor, &status) != 0) {
    FailForErrno(errno, IoContext::Write, "write", copy.Name);
    return;
  }
  const struct timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, status.st_mtim};
  if (::futimens(copy.Descriptor, times) != 0)
    FailForErrno(errno, IoContext::Write, "write", copy.Name);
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
  // A closed file's buffer goes back at once: a run keeps its closed files until the publication.
  if (CloseChecked(file.Descriptor, file.Name)) std::string().swap(file.Buffer);
}

}  // namespace platform
