// Fault injection for tests: every file operation and console write asks here before it touches
// the operating system, so a test can make "the 3rd write to all.lst" fail without real hardware.
#pragma once

#include <string>

namespace platform {

enum class FaultOperation {
  Open,    // opening an existing file (record file or text file for reading)
  Create,  // creating or replacing a file
  Read,    // a read of one or more records, or a fill of a text reader's buffer
  Write,   // a transfer of records or a write-out of a text file's buffer
  Seek,    // positioning a record file
  Close,   // closing a file
  Console  // a write to the screen
};

// What the armed fault does when it fires.
enum class FaultEffect {
  Failure,       // the operation fails with FailureNumber as its I/O result; nothing is moved
  NothingMoved,  // a transfer reports zero records moved but sets no I/O result
  ShortRead      // a read moves fewer bytes than asked (a truncated file), no I/O result
};

struct Fault {
  FaultOperation Operation = FaultOperation::Write;
  std::string FileName{};  // the name the program uses ("all.lst", "SOWRK.$$$"); empty: any file
  int Occurrence = 1;    // fire on the Nth matching operation, counted from 1
  FaultEffect Effect = FaultEffect::Failure;
  int FailureNumber = 0;  // for Failure
  bool Repeat = false;    // keep firing on every matching operation from the Nth on
};

// Arms one fault; several may be armed at once. Counting starts when the fault is armed.
void ArmFault(const Fault& fault);
void DisarmFaults();

// Asked by the file and console code: the fault to apply to this operation, or nullptr.
const Fault* ConsultFault(FaultOperation operation, const std::string& fileName);

}  // namespace platform
