// Record files and text files in the current directory, and the search for a name in any letter
// case. Each operation leaves its failure behind as the pending I/O result (io_result.h), its
// number from the table in io_result.cpp; the numbers named below are the ones a caller meets.
// Every operation on a file that must be open sets 103 when it is not. While a result is pending,
// every file operation does nothing but these: closing a record file or a text file being read,
// and erasing a file, still act (a failed sort closes and erases its work file with its failure
// pending). A text file being written is then neither written out nor closed.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_result.h"

namespace platform {

// True when the status is that of a file opened for reading (a board file or the option file)
// since the last AbandonOpenFiles, by its device and inode: a protected file. The run writes only
// files that it has just made itself; a name that leads to one of these is never cleared away as a
// leftover of the run's own, nor replaced, nor removed. The files stay known after they are closed,
// until AbandonOpenFiles.
bool IsProtectedFile(const struct stat& status);
// When the status is that of a protected file, sets 5 with the action and a reason that names the
// file under the name it was opened by ("it is fileinfo.dat, a file that this run only reads";
// "roster.cfg" when the option file was found so) and returns true. Returns false and sets nothing
// for any other file.
bool RefuseProtectedFile(const struct stat& status, std::string_view action);
// Looks at the entry of that name in the current directory itself (a link is not followed, so a
// link to a protected file is not one) and refuses it as RefuseProtectedFile does. Sets nothing
// when there is no such entry or it cannot be looked at, or while a result is pending.
void RefuseProtectedName(std::string_view name, std::string_view action);

// Returns the name under which a file of that name exists in the current directory: the exact
// spelling if present (of any kind of file), else the first entry in byte order whose name matches
// ignoring letter case; nothing when none does or the directory cannot be read. Sets no result.
std::optional<std::string> FindNameAnyCase(std::string_view name);

// A file of fixed-size records. A plain record: it closes nothing when it goes away, so a run that
// ends early leaves on disk exactly what had been written out.
struct RecordFile {
  int Descriptor = -1;
  std::int32_t RecordSize = 0;  // above 0 once opened or created
  std::string Name;             // the name the program asked for, used for fault injection
  std::int64_t Position = 0;    // byte position of the next transfer
  bool ReadOnly = false;        // opened for reading: its size is taken once, at the open
  std::int64_t KnownSize = 0;   // the size of a file opened for reading
  // Bytes of the file from ReadAheadStart on, read ahead for record-by-record reading. Any other
  // transfer empties it, so it never holds bytes that the file no longer has.
  std::string ReadAhead;
  std::int64_t ReadAheadStart = 0;
};

// Opens an existing file for reading only, found under any letter case (FindNameAnyCase), and
// makes it a protected file. recordSize must be above 0. On failure the file stays not open and
// the result is set: 2 when it does not exist, 5 for a directory, a FIFO, a socket or any other
// file that is not a regular file.
void OpenRecordFile(RecordFile& file, std::string_view name, std::int32_t recordSize);
// Creates a file for reading and writing under exactly this name, exclusively and never through a
// link: whatever had that name is removed by the name first. recordSize must be above 0. On failure
// the file stays not open and the result is set (5 for a directory of that name).
void CreateRecordFile(RecordFile& file, std::string_view name, std::int32_t recordSize);
// Returns the file's size in whole records (at most INT32_MAX); 0 while a result is pending or
// when the size cannot be read (then with the result set, as for a failed read).
std::int32_t RecordFileSize(RecordFile& file);
// Sets the position to the start of the record (from 0). Only an injected fault fails it, as a
// failed read does; the position then stays.
void SeekRecord(RecordFile& file, std::int32_t recordNumber);
// Reads exactly one record at the position and moves past it. Fewer bytes than a record left sets
// 100; a failed read sets its failure (161 for EIO). On failure the record and the position stay.
void ReadRecord(RecordFile& file, void* record);
// Transfers up to count records at the position in one operation and moves past them; returns the
// whole records moved. Reading: fewer at the end of the file, with no result; 0 with the result
// set when the read fails. Writing: a disk that does not take them all (ENOSPC, EDQUOT, EFBIG, or a
// write that takes nothing) gives the records written and sets no result, so the caller tells a
// full disk by the count; any other failure sets its result (160 for EIO). Both return 0 while a
// result is pending.
std::int32_t ReadRecords(RecordFile& file, void* records, std::int32_t count);
std::int32_t WriteRecords(RecordFile& file, const void* records, std::int32_t count);
// True when the position is at or past the file's size in bytes; also true while a result is
// pending, when the file is not open, and when the size cannot be read (with the result set).
bool RecordFileAtEnd(RecordFile& file);
// Closes the file, also while a result is pending. A failed close sets its failure; the descriptor
// is gone all the same, except after an injected failure, which leaves the file open.
void CloseRecordFile(RecordFile& file);
// Erases a file by name in the current directory, also while a result is pending; a failure sets
// its result as an open would (2 when there is no such file, 5 when it may not be removed).
void EraseFile(std::string_view name);

// A text file written through a buffer; lines end with CR LF.
struct TextFileOut {
  int Descriptor = -1;
  std::string Name;  // the name the program uses, for fault injection and reports
  std::string Buffer;
  bool SyncOnClose = false;  // a file to be published: synced to disk before it is closed
  // The errno of a write-out by StartWritingBack that failed, held for the next write-out or
  // close of the file to report; 0 when none failed.
  int HeldWriteError = 0;
};

// Creates or replaces a file of that name for writing (for tests and benchmarks; the lists and
// pages are made through temporary_files.h, which hands their descriptors over with
// AdoptTextFile). On failure the file stays not open and the result is set: 5 for a directory, a
// socket, or a FIFO that no one reads.
void CreateTextFile(TextFileOut& file, std::string_view name);
// Makes an open descriptor the text file's, to be synced when it is closed; a descriptor below 0
// leaves the file not open. Cannot fail, and acts also while a result is pending.
void AdoptTextFile(TextFileOut& file, int descriptor, std::string_view name);
// Adds the text and CR LF to the buffer, and writes the buffer out once it holds 64 KB or more
// (failures as FlushTextFile).
void WriteTextLine(TextFileOut& file, std::string_view text);
// Bytes as they are, with no line end added; otherwise as WriteTextLine.
void WriteTextBytes(TextFileOut& file, std::string_view bytes);
// WriteTextLine for each line of text, a line ending at each CR LF (a last piece without one is a
// line too); the buffer is written out after the same lines as by single lines. Once a result is
// pending the rest is left out, as it would be line by line.
void WriteTextLines(TextFileOut& file, std::string_view text);
// Writes out the buffer and empties it. A failed write sets its failure (101 for a full disk or a
// write that takes nothing, 160 for EIO); what the buffer held is then lost. A write-out by
// StartWritingBack that failed is reported here instead, as this write-out would report it, and
// nothing is written.
void FlushTextFile(TextFileOut& file);
// Writes out the buffer and asks the system to start writing the file's pages to disk without
// waiting for them (sync_file_range with SYNC_FILE_RANGE_WRITE), so that a later sync finds most
// of the work done. The request is only a hint: its failure (a file system or kernel without it,
// EINVAL, ENOSYS, ESPIPE, EIO...) is ignored. A failed write-out sets no result: it is held, what
// the buffer held is lost, and the next FlushTextFile or CloseTextFile of the file reports it,
// with the failure that it would have given for its own write. Does nothing while a result is
// pending or when the file is not open; never sets a result.
void StartWritingBack(TextFileOut& file);
// Writes out the buffer, syncs a file to be published, then closes. A failed write or sync sets its
// failure and leaves the file open; a close that fails is a failure like any other
// (CloseRecordFile). While a result is pending the file is neither written out nor closed.
void CloseTextFile(TextFileOut& file);

// A text file read line by line. A line ends at CR LF, at CR alone or at LF alone; Ctrl-Z (26)
// ends the file; a last line without a line end is still read. While a stop is pending
// (StopPending, console.h) nothing more is read from the descriptor, and a read that waits when
// the stop comes is given up: the bytes already read are still taken, then the file looks ended,
// with no result set, so that the caller gets to act on the stop.
struct TextFileIn {
  int Descriptor = -1;
  std::string Name;
  std::string Buffer;        // bytes read and not all taken yet
  std::size_t Position = 0;  // the next byte of Buffer to take; never past its end
  bool SourceEnded = false;  // the descriptor has given all its bytes
};

// Opens an existing file for reading, under exactly this name, and makes it a protected file. On
// failure the file stays not open and the result is set: 2 when it does not exist, 5 for anything
// but a regular file.
void OpenTextFile(TextFileIn& file, std::string_view name);
// True at Ctrl-Z or the end of the file; also true while a result is pending, when the file is not
// open, and when the read for the next byte fails (then with its failure set, 161 for EIO).
bool TextFileAtEnd(TextFileIn& file);
// Reads one line, keeping at most capacity characters; the rest of the line and its end skipped.
// Returns "" while a result is pending or when the file is not open; a failed read sets its
// failure and ends the line with what was read before it.
std::string ReadTextLine(TextFileIn& file, int capacity);
// Closes the file, also while a result is pending; failures as CloseRecordFile.
void CloseTextFile(TextFileIn& file);

// Closes, without writing anything out, every descriptor that the file code has opened and not
// yet closed, forgets the protected files and clears the pending result: lets one process run the
// program again after a run that ended early. Cannot fail (a failed close is ignored).
void AbandonOpenFiles();

}  // namespace platform
