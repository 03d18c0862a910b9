// Text files read line by line: the option file. Each operation leaves its failure behind as the
// pending I/O result (io_result.h), its number from the table in io_result.cpp; the numbers named
// below are the ones a caller meets. Every operation on a file that must be open sets 103 when it
// is not. While a result is pending every operation does nothing, but for closing the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// A text file read line by line. A line ends at CR LF, at CR alone or at LF alone; Ctrl-Z (26)
// ends the file; a last line without a line end is still read. While a stop is pending
// (StopPending, stops.h) nothing more is read from the descriptor, and a read that waits when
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
// Closes the file, also while a result is pending. A failed close sets its failure; the descriptor
// is gone all the same, except after an injected failure, which leaves the file open.
void CloseTextFile(TextFileIn& file);

}  // namespace platform
