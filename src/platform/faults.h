// Fault injection for tests, decided at one seam: every file operation and screen write asks
// ConsultFault once before it touches the operating system, so a test can make "the 3rd write to
// all.lst fails with EIO" happen without real hardware. A fault stands in for the system's answer
// (a failure with an errno, or a transfer of no bytes): the code goes on from that answer as from
// the system's, so an injected errno becomes a failure number through the same table as a real one
// (io_result.cpp).
#pragma once

#include <cassert>
#include <cerrno>
#include <string>

namespace platform {

enum class FaultOperation {
  Open,       // opening an existing file (record file or text file for reading)
  Create,     // creating or replacing a file
  Read,       // a read of one or more records, or a fill of a text reader's buffer
  Write,      // a transfer of records or a write-out of a text file's buffer
  Seek,       // positioning a record file
  Close,      // closing a record file or a text file being written
  Sync,       // syncing a file to be published ("all.lst"), or a directory after the renames
              // ("the board directory", or the page directory's path and "/")
  Rename,     // publishing a file: the rename over its final name ("all.lst")
  WriteBack,  // the request to start writing a file to be published to disk ("all.lst"), a hint
              // whose failure is ignored
  Console     // a write to the screen
};

// What the armed fault does when it fires.
enum class FaultEffect {
  Failure,       // the operation fails with Error, as its system call would; nothing is moved
  NothingMoved,  // a transfer (Read, Write, Console) moves no bytes and reports no error: a read
                 // meets the end of the file, a write is not taken. Other operations go ahead.
  Stop,          // the operation goes ahead, and the stop signal Signal (SIGTERM, ...) arrives
                 // while it runs, as the signal handler would record it
};

struct Fault {
  FaultOperation Operation = FaultOperation::Write;
  std::string FileName{};  // the name the program uses ("all.lst", "SOWRK.$$$"); empty: any file
  int Occurrence = 1;      // fire on the Nth matching operation, counted from 1
  FaultEffect Effect = FaultEffect::Failure;
  int Error = 0;        // for Failure: the errno (EIO, ENOSPC, ...)
  int Signal = 0;       // for Stop: the signal
  bool Repeat = false;  // keep firing on every matching operation from the Nth on
};

// For tests: arms the fault for the guard's life; counting starts when it is armed. Several may be
// armed at once.
class ScopedFault {
 public:
  explicit ScopedFault(Fault fault);  // kept in the list of armed faults
  ~ScopedFault();
  ScopedFault(const ScopedFault&) = delete;
  ScopedFault& operator=(const ScopedFault&) = delete;
};

// What the armed faults make of one operation.
struct FaultOutcome {
  bool Fails = false;         // its system call fails with Error
  bool MovesNothing = false;  // its transfer moves no bytes, and no error
  int Error = 0;
};

// The seam: counts the operation for every armed fault that matches it and returns the outcome of
// the first armed of those that fire (nothing when none does). A NothingMoved fault has no effect
// on an operation that moves no bytes; a Stop fault makes its signal's stop pending
// (RaiseStopSignal) and leaves the outcome empty. Cannot fail.
FaultOutcome ConsultFault(FaultOperation operation, const std::string& fileName);

// Makes the system call, unless the outcome stands in for it: then the answer is the fault's,
// -1 with errno set or no bytes, and the system is not asked. The outcome is used up by its first
// answer, so a call made again after it (as after EINTR) goes to the system.
template <typename SystemCall>
auto SystemAnswer(FaultOutcome& outcome, SystemCall call) -> decltype(call()) {
  const FaultOutcome answer = outcome;
  assert(!(answer.Fails && answer.MovesNothing));  // a fault gives one answer or the other
  outcome = FaultOutcome{};
  if (answer.Fails) {
    errno = answer.Error;
    return -1;
  }
  if (answer.MovesNothing) return 0;
  return call();
}

}  // namespace platform
