// The pending I/O result: the failure number that the first failed operation since it was last
// read leaves behind, together with what failed (the action and its file, and the system's reason)
// for the line on standard error; and the table that turns the operating system's errors into the
// program's failure numbers (io_result.cpp).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Failure numbers that the rest of the program names.
constexpr int FailureFileNotFound = 2;
constexpr int FailurePathNotFound = 3;
constexpr int FailureTooManyOpenFiles = 4;
constexpr int FailureAccessDenied = 5;
constexpr int FailureShortRead = 100;
constexpr int FailureShortWrite = 101;
constexpr int FailureFileNotOpen = 103;
constexpr int FailureWriteProtected = 150;
constexpr int FailureDriveNotReady = 152;
constexpr int FailureWriteFault = 160;
constexpr int FailureReadFault = 161;
constexpr int FailureHardware = 162;
constexpr int FailureOutOfMemory = 203;

// The column of the table: the kind of operation that failed.
enum class IoContext { Open, Read, Write };

// The failure number of an operation of this kind that failed with this errno.
int FailureForErrno(int error, IoContext context);

// What failed, for the report on standard error: "cannot <Action>: <the system's reason>".
struct FailureDetail {
  std::string Action;  // "create all.lst", "write to standard output"; empty when unknown
  int Error = 0;       // the errno behind it, or 0
  std::string Reason;  // the reason where there is no errno ("it ends inside a record")
};

// Records a failure as the pending result, unless one is pending already (the first one stands).
void SetIoFailure(int failure, std::string_view action, int error, std::string_view reason = {});
// The same, with the failure number that the table gives for the errno.
void SetIoFailureForErrno(int error, IoContext context, std::string_view action);
// A failure whose cause is not known (kept for tests and for callers that have no detail).
void SetIoResult(int failure);

// The last I/O result: 0 after success, else the failure number of the first failed operation
// since it was last read. Reading it clears it.
int TakeIoResult();
// True while a result is pending.
bool IoResultPending();
// Forgets a pending result and its detail (the start of a new run).
void ClearIoResult();

// What the last recorded failure was; it stays after IoResult has read the number.
const FailureDetail& LastFailureDetail();
// "cannot create all.lst: Permission denied"; "" when the detail names no action.
std::string DescribeFailure(const FailureDetail& detail);

}  // namespace platform
