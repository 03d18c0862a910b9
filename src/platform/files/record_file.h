// Files of fixed-size records in the current directory: the board's files, read, and the sort's
// work file, written and read. Each operation leaves its failure behind as the pending I/O result
// (io_result.h), its number from the table in io_result.cpp; the numbers named below are the ones
// a caller meets. Every operation on a file that must be open sets 103 when it is not. While a
// result is pending every operation does nothing, but for closing a file and erasing one, which
// still act (a failed sort closes and erases its work file with its failure pending).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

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

}  // namespace platform
