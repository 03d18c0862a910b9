// Text files written through a buffer: the lists and pages (handed over by temporary_files.h)
// and files for tests and benchmarks. Lines end with CR LF. Each operation leaves its failure
// behind as the pending I/O result (io_result.h), its number from the table in io_result.cpp; the
// numbers named below are the ones a caller meets. Every operation on a file that must be open
// sets 103 when it is not. While a result is pending a file is neither written out nor closed.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A text file written through a buffer.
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
// pages are made through temporary_files.h, which hands their descriptors over with AdoptTextFile).
// On failure the file stays not open and the result is set: 5 for a directory, a socket, or a FIFO
// that no one reads.
void CreateTextFile(TextFileOut& file, std::string_view name);
// Makes an open descriptor the text file's, to be synced when it is closed; a descriptor below 0
// leaves the file not open. Cannot fail, and acts also while a result is pending.
void AdoptTextFile(TextFileOut& file, int descriptor, std::string_view name);
// Adds the text and CR LF to the buffer, and once it holds 64 KB or more writes out its whole
// 64 KB pieces (WriteOutWholePieces; failures as FlushTextFile). The buffer has room for 16 KB
// more, so that pieces of up to 16 KB never make it grow.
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
// Writes out the buffer's first bytes that make whole pieces of that size (a multiple of 4096)
// and keeps the rest at its front; nothing when it holds less than a piece. A file written only so
// until its end is written out at offsets that are multiples of the piece: writes at odd offsets
// took the disk markedly longer to sync (docs/performance.md, "Write-outs"). Failures as
// FlushTextFile.
void WriteOutWholePieces(TextFileOut& file, std::size_t piece);
// Writes out the buffer and asks the system to start writing the file's pages to disk without
// waiting for them (sync_file_range with SYNC_FILE_RANGE_WRITE), so that a later sync finds most
// of the work done. The request is only a hint: its failure (a file system or kernel without it,
// EINVAL, ENOSYS, ESPIPE, EIO...) is ignored. A failed write-out sets no result: it is held, what
// the buffer held is lost, and the next FlushTextFile or CloseTextFile of the file reports it,
// with the failure that it would have given for its own write. Does nothing while a result is
// pending or when the file is not open; never sets a result.
void StartWritingBack(TextFileOut& file);
// Writes out the buffers of both files, then gives the copy the modification time of the original
// (fstat, futimens), as a server that serves a compressed copy beside a file expects; neither is
// written again before it is closed. A failed write-out sets its failure as FlushTextFile; a
// failed fstat or futimens sets the failure of a write of the copy. Does nothing while a result is
// pending.
void GiveModificationTime(TextFileOut& original, TextFileOut& copy);
// Writes out the buffer, syncs a file to be published, then closes and frees the buffer. A failed
// write or sync sets its failure and leaves the file open; a close that fails is a failure like any
// other (CloseRecordFile, record_file.h). While a result is pending the file is neither written out
// nor closed.
void CloseTextFile(TextFileOut& file);

}  // namespace platform
