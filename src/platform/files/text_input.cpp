// Text files read line by line over POSIX descriptors: the option file. Every failure becomes the
// pending I/O result with what failed (io_result.h), its number from the table in io_result.cpp.
#include "platform/files/text_input.h"

#include <unistd.h>

#include <cassert>
#include <cerrno>

#include "platform/console/stops.h"
#include "platform/faults.h"
#include "platform/files/file_descriptors.h"
#include "platform/io_result.h"

namespace platform {

void OpenTextFile(TextFileIn& file, std::string_view name) {
  if (IoResultPending()) return;
  file = TextFileIn{};
  file.Name = std::string(name);
  file.Descriptor = OpenForReading(file.Name, ConsultFault(FaultOperation::Open, file.Name));
}

namespace {

constexpr char CtrlZ = 26;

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

}  // namespace platform
