// The pending I/O result with its detail, and how the operating system's errors become the
// program's failure numbers, for real errors and for the errnos of injected faults alike
// (faults.h):
//
//   errno                                     open / create   read   write
//   ENOENT                                    2               -      161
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
// A close, a sync and a rename count as writes (a rename meets ENOENT when its temporary file is
// gone); a seek as a read. A "-" marks an errno that no operation of that kind meets. The create of
// a temporary list or page (temporary_files.cpp) gives 5 for ENOENT too: its directory is open, so
// the answer means that no file can be made there (/proc).
#include "platform/io_result.h"

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

int pendingResult = 0;
FailureDetail lastDetail;

}  // namespace

int FailureForErrno(int error, IoContext context) {
  switch (error) {
    case ENOENT:
      return context == IoContext::Open ? FailureFileNotFound : FailureReadFault;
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
      return context == IoContext::Read ? FailureReadFault : FailureWriteFault;
    case EHWPOISON:
      return FailureHardware;
    default:
      break;
  }
  if (context == IoContext::Open) return FailureAccessDenied;
  return context == IoContext::Read ? FailureReadFault : FailureWriteFault;
}

void SetIoFailure(int failure, std::string_view action, int error, std::string_view reason) {
  if (pendingResult != 0 || failure == 0) return;
  pendingResult = failure;
  lastDetail.Action.assign(action);
  lastDetail.Error = error;
  lastDetail.Reason.assign(reason);
}

void SetIoFailureForErrno(int error, IoContext context, std::string_view action) {
  SetIoFailure(FailureForErrno(error, context), action, error);
}

void SetIoResult(int failure) { SetIoFailure(failure, {}, 0); }

int TakeIoResult() {
  int result = pendingResult;
  pendingResult = 0;
  return result;
}

bool IoResultPending() { return pendingResult != 0; }

void ClearIoResult() {
  pendingResult = 0;
  lastDetail = FailureDetail{};
}

const FailureDetail& LastFailureDetail() { return lastDetail; }

std::string DescribeFailure(const FailureDetail& detail) {
  if (detail.Action.empty()) return {};
  std::string text = "cannot " + detail.Action;
  if (detail.Error != 0) {
    text += ": ";
    text += std::strerror(detail.Error);
  } else if (!detail.Reason.empty()) {
    text += ": " + detail.Reason;
  }
  return text;
}

}  // namespace platform
