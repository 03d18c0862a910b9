// The pending I/O result: the failure number that the first failed operation since the result was
// last taken (TakeIoResult) leaves behind, together with what failed (the action and its file, and
// the system's reason) for the line on standard error; and the table that turns the operating
// system's errors into the program's failure numbers (io_result.cpp).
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

// Returns the failure number of an operation of this kind that failed with this errno (the table
// in io_result.cpp). Every errno has one: one the table does not name gives 5 for an open, 161 for
// a read and 160 for a write.
int FailureForErrno(int error, IoContext context);

// What failed, for the report on standard error: "cannot <Action>: <the system's reason>".
struct FailureDetail {
  std::string Action;  // "create all.lst", "write to standard output"; empty when unknown
  int Error = 0;       // the errno behind it, or 0
  std::string Reason;  // the reason where there is no errno ("it ends inside a record")
};

// Records the failure and its detail as the pending result. Does nothing while a result is
// pending (the first failure stands) or when failure is 0.
void SetIoFailure(int failure, std::string_view action, int error, std::string_view reason = {});
// The same, with the failure number that the table gives for the errno.
void SetIoFailureForErrno(int error, IoContext context, std::string_view action);
// For tests: records a failure with no detail, as SetIoFailure does.
void SetIoResult(int failure);

// Reads and clears the pending result: returns 0 when none is pending, else the failure number of
// the first failed operation since the result was last taken or cleared. The detail stays
// (LastFailureDetail).
int TakeIoResult();
// True while a result is pending.
bool IoResultPending();
// Forgets a pending result and its detail (the start of a new run).
void ClearIoResult();

// Returns what the last recorded failure was; it stays after TakeIoResult has read the number, and
// is empty after ClearIoResult.
const FailureDetail& LastFailureDetail();
// Returns "cannot <Action>: <reason>" ("cannot create all.lst: Permission denied"), the reason
// being the system's text for Error, else Reason, else left out; "" when the detail names no
// action.
std::string DescribeFailure(const FailureDetail& detail);

}  // namespace platform
