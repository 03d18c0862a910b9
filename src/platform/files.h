// Record files and text files in the current directory, and the search for a name in any letter
// case. Each operation leaves its failure behind as the pending I/O result (io_result.h). While a
// result is pending, every file operation does nothing but these: closing a record file or a text
// file being read, and erasing a file, still act (a failed sort closes and erases its work file
// with its failure pending). A text file being written is then neither written out nor closed.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_result.h"

namespace platform {

// A file opened for reading (a board file or the option file), by its device and inode. The run
// writes only files that it has just made itself; a name that leads to one of these is never
// cleared away as a leftover of the run's own.
bool IsProtectedFile(const struct stat& status);

// The name under which a file of that name exists in the current directory: the exact spelling
// if present, else the first entry in byte order whose name matches ignoring letter case.
std::optional<std::string> FindNameAnyCase(std::string_view name);

// A file of fixed-size records. A plain record: it closes nothing when it goes away, so a run that
// ends early leaves on disk exactly what had been written out.
struct RecordFile {
  int Descriptor = -1;
  std::int32_t RecordSize = 0;
  std::string Name;            // the name the program asked for, used for fault injection
  std::int64_t Position = 0;   // byte position of the next transfer
  bool ReadOnly = false;       // opened for reading: its size is taken once, at the open
  std::int64_t KnownSize = 0;  // the size of a file opened for reading
  std::string ReadAhead;       // bytes read ahead of Position for record-by-record reading
  std::int64_t ReadAheadStart = 0;
};

// Opens an existing file for reading only; found under any letter case.
void OpenRecordFile(RecordFile& file, std::string_view name, std::int32_t recordSize);
// Creates a file for reading and writing under exactly this name, exclusively and never through a
// link: whatever had that name is removed by the name first.
void CreateRecordFile(RecordFile& file, std::string_view name, std::int32_t recordSize);
// The file's size in whole records.
std::int32_t RecordFileSize(RecordFile& file);
void SeekRecord(RecordFile& file, std::int32_t recordNumber);
// Reads exactly one record; fewer bytes than a record left sets failure 100.
void ReadRecord(RecordFile& file, void* record);
// Transfers up to count records in one operation; returns the whole records moved.
std::int32_t ReadRecords(RecordFile& file, void* records, std::int32_t count);
std::int32_t WriteRecords(RecordFile& file, const void* records, std::int32_t count);
// True when the position equals the file's size in bytes.
bool RecordFileAtEnd(RecordFile& file);
void CloseRecordFile(RecordFile& file);
// Erases a file by name in the current directory.
void EraseFile(std::string_view name);

// A text file written through a buffer; lines end with CR LF.
struct TextFileOut {
  int Descriptor = -1;
  std::string Name;  // the name the program uses, for fault injection and reports
  std::string Buffer;
  bool SyncOnClose = false;  // a file to be published: synced to disk before it is closed
};

// Creates or replaces a file of that name for writing (for tests and benchmarks; the lists and
// pages are made through publish.h, which hands their descriptors over with AdoptTextFile).
void CreateTextFile(TextFileOut& file, std::string_view name);
// Makes an open descriptor the text file's, to be synced when it is closed.
void AdoptTextFile(TextFileOut& file, int descriptor, std::string_view name);
void WriteTextLine(TextFileOut& file, std::string_view text);
// Bytes as they are, with no line end added.
void WriteTextBytes(TextFileOut& file, std::string_view bytes);
// WriteTextLine for each line of text, a line ending at each CR LF (a last piece without one is a
// line too); the buffer is written out after the same lines as by single lines. Once a result is
// pending the rest is left out, as it would be line by line.
void WriteTextLines(TextFileOut& file, std::string_view text);
void FlushTextFile(TextFileOut& file);  // writes out the buffer
// Writes out the buffer, syncs a file to be published, then closes; a close that fails is a
// failure like any other.
void CloseTextFile(TextFileOut& file);

// A text file read line by line. A line ends at CR LF, at CR alone or at LF alone; Ctrl-Z (26)
// ends the file; a last line without a line end is still read.
struct TextFileIn {
  int Descriptor = -1;
  std::string Name;
  std::string Buffer;
  std::size_t Position = 0;
  bool SourceEnded = false;  // the descriptor has given all its bytes
};

// Opens an existing file for reading, under exactly this name.
void OpenTextFile(TextFileIn& file, std::string_view name);
bool TextFileAtEnd(TextFileIn& file);
// Reads one line, keeping at most capacity characters; the rest of the line and its end skipped.
std::string ReadTextLine(TextFileIn& file, int capacity);
void CloseTextFile(TextFileIn& file);

// Closes, without writing anything out, every descriptor that the file code has opened and not
// yet closed: lets one process run the program again after a run that ended early.
void AbandonOpenFiles();

}  // namespace platform
