// What the file code of platform/ shares, for record_file.cpp, text_output.cpp, text_input.cpp and
// protected_files.cpp only: the descriptors that the file code has open (which AbandonOpenFiles,
// open_files.h, closes), the opens and closes that keep count of them, the whole-buffer write, and
// the wording of a failure. Everything here fails as the public file operations do: the failure
// becomes the pending I/O result (io_result.h) with an action such as "open all.lst".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/faults.h"
#include "platform/io_result.h"

struct stat;

namespace platform {

// The size of a text file's buffer: a text file being written is written out once its buffer
// holds this much, and a text file being read is read in pieces of this size.
constexpr std::size_t TextBufferSize = 64 * 1024;
// The room a text file being written reserves for its buffer: TextBufferSize and the most that the
// piece which fills it usually brings past it (a line of a list, a row of a page), so that the
// buffer is not made twice its size by the one append before it is written out.
constexpr std::size_t TextBufferRoom = TextBufferSize + 16 * 1024;

// Returns what a report says failed, as in "open all.lst"; a board file is named with the board
// directory's full path ("open fileinfo.dat in /srv/bbs"), as the run may have been started
// elsewhere. Cannot fail.
std::string Action(std::string_view verb, std::string_view name);
// Sets the failure for the errno with the action of verb and name (Action).
void FailForErrno(int error, IoContext context, std::string_view verb, std::string_view name);
// Returns true when an operation may go ahead: no result is pending and the file is open. Sets 103
// ("the file is not open") for a descriptor below 0 while no result is pending.
bool ReadyForUse(int descriptor, std::string_view verb, std::string_view name);

// Counts an open descriptor among the file code's, to be closed by AbandonOpenFiles.
void TrackDescriptor(int descriptor);
// Opens name with the flags (and O_CLOEXEC) unless the fault answers for the open; a descriptor
// that comes back is counted. Returns it, or -1 with errno set and no result.
int OpenDescriptor(const std::string& name, int flags, FaultOutcome fault);
// Makes writes and reads on the descriptor wait again, after an open with O_NONBLOCK (which keeps
// a FIFO of the name from stopping the run at the open). A failure is ignored.
void ClearNonBlocking(int descriptor);
// Closes the descriptor and sets it to -1; returns the errno of a close that failed (the
// descriptor is gone all the same), else 0. Does nothing for a descriptor below 0.
int CloseDescriptor(int& descriptor);
// Closes a file's descriptor; a close that fails is a failure like any other. An injected failure
// stands for a close that did not happen, so the file stays open; after a real one the descriptor
// is gone all the same (Linux releases it whatever close returns). Returns false when the
// descriptor is still open.
bool CloseChecked(int& descriptor, const std::string& name);

// Returns the failure number of an open or create of name that failed with error: 5 for a socket
// or a FIFO that no one reads (ENXIO), else the table's number for an open.
int OpenFailure(const std::string& name, int error);
// Opens name for reading: a regular file only, which becomes a protected file. Returns the
// descriptor, or -1 with the result set (5 for anything but a regular file).
int OpenForReading(const std::string& name, FaultOutcome fault);

// Writes count bytes, at offset when positioned, going on after partial writes; returns the bytes
// written and sets errorNumber to the errno that stopped it (ENOSPC for a write that takes
// nothing; 0 when all were written). Sets no result.
std::int64_t WriteAll(int descriptor, const char* from, std::int64_t count, std::int64_t offset,
                      bool positioned, FaultOutcome fault, int& errorNumber);

// Makes the file of that status a protected file, known by the name it was opened by; a second
// name of a file already known keeps the first. Cannot fail.
void RememberProtectedFile(const struct stat& status, const std::string& name);
// Forgets every protected file. Cannot fail.
void ForgetProtectedFiles();

}  // namespace platform
