// Sample boards: a readable text table of file areas and file records, parsed into the host
// board's records and written out as fileinfo.dat and configwc.bbs with their exact byte layouts.
// The table format is described at the top of board_table.cpp.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "board/records.h"
#include "sample_board/board_dates.h"

namespace sample_board {

struct BoardTable {
  std::vector<roster::FileInfoRecord> Records;
  roster::BoardConfig Config;
  // Bytes written to configwc.bbs: fewer than a record cuts it short, more pads it.
  int ConfigSize = roster::BoardConfigSize;
  // Stray bytes written after the last record of fileinfo.dat (a partial record).
  int ExtraBytes = 0;
  // The byte in configwc.bbs's uninterpreted parts, its padding and fileinfo.dat's stray bytes.
  std::uint8_t FillByte = 0;
};

// A table line that cannot be read; the message begins with "line N: ".
class BoardTableError : public std::runtime_error {
 public:
  BoardTableError(int line, const std::string& message);
  int Line() const { return line_; }

 private:
  int line_;
};

// Reads a table. Relative date words count from today (or from the table's reference-date).
BoardTable ParseBoardTable(std::string_view text, const CalendarDay& today);
BoardTable ParseBoardTable(std::string_view text);  // today by the local clock

// Writes fileinfo.dat and configwc.bbs into directory, creating it when missing. Throws
// std::runtime_error naming the file when one cannot be written.
void WriteBoardFiles(const BoardTable& table, const std::string& directory);

// The two files' contents as bytes, exactly as WriteBoardFiles writes them.
std::string FileInfoBytes(const BoardTable& table);
std::string ConfigBytes(const BoardTable& table);

// The fields of one record, for building boards in code. Strings are stored as given and must fit
// their field; numbers must fit theirs (std::invalid_argument otherwise). Every member has a
// default, so designated initializers may name only the fields that matter.
struct RecordFields {
  std::string Area = "A";
  std::string FileName = "";
  std::string UploadDate = "";
  double Size = 0;
  int Downloads = 0;  // -32768 to 65535, kept as 16 bits
  std::string LastDownload = "";
  int PasswordFlag = 0;  // 0 to 255
  int Status = 0;        // 0 to 65535
  std::string Description1 = "";
  std::string Description2 = "";
  std::string UploadedBy = "";
};

roster::FileInfoRecord MakeRecord(const RecordFields& fields);

// Sets the name of the area with a capital letter; throws std::invalid_argument for another
// letter or a name longer than 30 characters.
void SetAreaName(roster::BoardConfig& config, char letter, std::string_view name);

}  // namespace sample_board
