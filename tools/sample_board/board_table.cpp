// Reading a board table and writing the board's two files.
//
// A table is text, one statement a line; blank lines and lines whose first non-blank character
// is '#' are skipped, and a CR before the line end is dropped. Statements:
//
//   area L NAME            names file area L (a capital letter A to Z); NAME is one field (below)
//                          and may be empty. A later line for the same letter replaces the name.
//   file F1 | F2 | ... | F11 [| F12]
//                          one record of fileinfo.dat, records in table order. Fields, separated
//                          by '|' or by a tab: area, file name, upload date, size, downloads,
//                          last download, password flag, status, description 1, description 2,
//                          uploader, and optionally the five spare bytes.
//   config-size N          writes N bytes of configwc.bbs (default 5319): fewer cut the record
//                          short, more pad it with the fill byte.
//   config-fill HH         the byte (two hex digits) written into configwc.bbs's uninterpreted
//                          parts and padding, and into fileinfo.dat's stray bytes (default 00).
//   fileinfo-extra N       appends N stray bytes to fileinfo.dat after the last record.
//   reference-date YYYY-MM-DD
//                          the day that relative date words count from, for the whole table
//                          (default: today). At most one.
//
// Fields. Spaces around a field are not part of it. Exactly one blank (space or tab) after the
// keyword "file" ends the keyword, so "file | NAME | ..." has an empty area and tab-separated
// lines read "file<TAB>A<TAB>NAME...". A field may be wrapped in double quotes to keep spaces at
// its ends; inside quotes '|' and tabs are ordinary characters. Escapes, in and out of quotes:
// \\ \| \" \{ (the character itself), \s (a space), \t (a tab), \xHH (any byte). A field that
// begins with {len=N} (N from 0 to 255) stores N as its length byte whatever the text's length,
// to build damaged records; the text must still fit the field, and bytes behind the length are
// written as given.
//
// Field values. Strings must fit their capacity: area 1, file name 12, dates 8, descriptions 40,
// uploader 30, area names 30. The two date fields take relative date words when not quoted:
// today, today-N, thismonth-DD, lastmonth-DD (board_dates.h), written as MM/DD/YY. Size is a
// decimal number (sign, fraction and exponent allowed), kept as the nearest Real6, or
// real6:HH HH HH HH HH HH for the six bytes exactly. Downloads is an integer from -32768 to 65535,
// kept as 16 bits; password flag 0 to 255; status 0 to 65535. Spare is five hex bytes, or empty.
#include "sample_board/board_table.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "board/real6.h"

namespace sample_board {
namespace {

using roster::FileInfoRecord;
using text::ShortString;

struct TableField {
  std::string Text;
  std::optional<int> StoredLength;
  bool Quoted = false;
};

[[noreturn]] void Fail(const std::string& message) { throw std::invalid_argument(message); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSeparator(char c) { return c == '|' || c == '\t'; }

// Decodes the escape whose backslash stands at text[at]; moves at past it.
char DecodeEscape(std::string_view text, std::size_t& at) {
  if (at + 1 >= text.size()) Fail("a backslash ends the line");
  char code = text[at + 1];
  at += 2;
  switch (code) {
    case '\\':
    case '|':
    case '"':
    case '{':
      return code;
    case 's':
      return ' ';
    case 't':
      return '\t';
    case 'x': {
      int high = at < text.size() ? HexDigit(text[at]) : -1;
      int low = at + 1 < text.size() ? HexDigit(text[at + 1]) : -1;
      if (high < 0 || low < 0) Fail("\\x needs two hex digits");
      at += 2;
      return static_cast<char>(high * 16 + low);
    }
    default:
      Fail(std::string("unknown escape \\") + code);
  }
}

// The {len=N} prefix at text[at], if there is one; moves at past it.
std::optional<int> StoredLengthPrefix(std::string_view text, std::size_t& at) {
  constexpr std::string_view opening = "{len=";
  if (text.substr(at, opening.size()) != opening) return std::nullopt;
  std::size_t close = text.find('}', at);
  if (close == std::string_view::npos) Fail("{len= without a closing }");
  std::string_view digits = text.substr(at + opening.size(), close - at - opening.size());
  int value = -1;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value < 0 ||
      value > 255)
    Fail("{len=N} needs N from 0 to 255");
  at = close + 1;
  return value;
}

// Splits text into fields at separators outside quotes and escapes, decoding each field.
std::vector<TableField> SplitFields(std::string_view text) {
  std::vector<TableField> fields;
  std::size_t at = 0;
  while (true) {
    TableField field;
    while (at < text.size() && text[at] == ' ') ++at;
    field.StoredLength = StoredLengthPrefix(text, at);
    if (at < text.size() && text[at] == '"') {
      field.Quoted = true;
      ++at;
      while (true) {
        if (at >= text.size()) Fail("a quoted field has no closing quote");
        if (text[at] == '"') break;
        field.Text.push_back(text[at] == '\\' ? DecodeEscape(text, at) : text[at++]);
      }
      ++at;
      while (at < text.size() && text[at] == ' ') ++at;
      if (at < text.size() && !IsSeparator(text[at])) Fail("text after a closing quote");
    } else {
      std::size_t kept = 0;  // trailing plain spaces are dropped, escaped ones kept
      while (at < text.size() && !IsSeparator(text[at])) {
        if (text[at] == '\\') {
          field.Text.push_back(DecodeEscape(text, at));
          kept = field.Text.size();
        } else {
          field.Text.push_back(text[at]);
          if (text[at++] != ' ') kept = field.Text.size();
        }
      }
      field.Text.resize(kept);
    }
    fields.push_back(std::move(field));
    if (at >= text.size()) return fields;
    ++at;  // the separator
  }
}

template <int N>
void StoreText(ShortString<N>& target, const std::string& text, std::optional<int> storedLength,
               const char* name) {
  if (text.size() > static_cast<std::size_t>(N))
    Fail(std::string(name) + " '" + text + "' has " + std::to_string(text.size()) +
         " characters, more than its " + std::to_string(N));
  target = ShortString<N>();
  target.Assign(text);
  if (storedLength) target.Length = static_cast<std::uint8_t>(*storedLength);
}

template <int N>
void StoreField(ShortString<N>& target, const TableField& field, const char* name) {
  StoreText(target, field.Text, field.StoredLength, name);
}

long long IntegerIn(const std::string& text, long long low, long long high, const char* name) {
  long long value = 0;
  const char* first = text.data();
  if (!text.empty() && text[0] == '+') ++first;
  auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    Fail(std::string(name) + " '" + text + "' is not a whole number");
  if (value < low || value > high)
    Fail(std::string(name) + " " + text + " is outside " + std::to_string(low) + " to " +
         std::to_string(high));
  return value;
}

// Hex bytes separated by spaces, exactly count of them.
std::vector<std::uint8_t> HexBytes(std::string_view text, std::size_t count, const char* name) {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
  while (true) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size()) break;
    int high = HexDigit(text[at]);
    int low = at + 1 < text.size() ? HexDigit(text[at + 1]) : -1;
    if (high < 0 || low < 0 || (at + 2 < text.size() && text[at + 2] != ' '))
      Fail(std::string(name) + " needs bytes of two hex digits separated by spaces");
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    at += 2;
  }
  if (bytes.size() != count)
    Fail(std::string(name) + " needs " + std::to_string(count) + " hex bytes, found " +
         std::to_string(bytes.size()));
  return bytes;
}

// Sign, digits with an optional fraction (at least one digit in all), optional exponent.
bool IsDecimalNumber(std::string_view text) {
  std::size_t at = 0;
  auto digits = [&]() {
    std::size_t first = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - first;
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t mantissaDigits = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissaDigits += digits();
  }
  if (mantissaDigits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) return false;
  }
  return at == text.size();
}

roster::Real6 SizeFromText(const std::string& text) {
  constexpr std::string_view raw = "real6:";
  roster::Real6 size;
  if (text.compare(0, raw.size(), raw) == 0) {
    std::vector<std::uint8_t> bytes =
        HexBytes(std::string_view(text).substr(raw.size()), 6, "size");
    std::copy(bytes.begin(), bytes.end(), size.Bytes);
    return size;
  }
  if (!IsDecimalNumber(text)) Fail("size '" + text + "' is not a number");
  double value = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(value)) Fail("size " + text + " is too large for a Real6");
  try {
    return roster::Real6FromDouble(value);
  } catch (const std::out_of_range&) {
    Fail("size " + text + " is too large for a Real6");
  }
}

std::string DateFromField(const TableField& field, const CalendarDay& today) {
  if (!field.Quoted) {
    if (auto expanded = ExpandDateWord(field.Text, today)) return *expanded;
  }
  return field.Text;
}

FileInfoRecord RecordFromFields(const std::vector<TableField>& fields, const CalendarDay& today) {
  if (fields.size() != 11 && fields.size() != 12)
    Fail(
        "a file line needs 11 fields (area | name | upload date | size | downloads | last "
        "download | password flag | status | description 1 | description 2 | uploader) and "
        "optionally the spare bytes; found " +
        std::to_string(fields.size()));
  for (std::size_t i : {3, 4, 6, 7, 11}) {
    if (i < fields.size() && fields[i].StoredLength)
      Fail("{len=N} is only for text fields (field " + std::to_string(i + 1) + ")");
  }
  FileInfoRecord record;
  StoreField(record.Area, fields[0], "area");
  StoreField(record.FileName, fields[1], "file name");
  StoreText(record.UploadDate, DateFromField(fields[2], today), fields[2].StoredLength,
            "upload date");
  record.Size = SizeFromText(fields[3].Text);
  record.Downloads.Set(
      static_cast<std::uint16_t>(IntegerIn(fields[4].Text, -32768, 65535, "downloads")));
  StoreText(record.LastDownload, DateFromField(fields[5], today), fields[5].StoredLength,
            "last download");
  record.PasswordFlag =
      static_cast<std::uint8_t>(IntegerIn(fields[6].Text, 0, 255, "password flag"));
  record.Status.Set(static_cast<std::uint16_t>(IntegerIn(fields[7].Text, 0, 65535, "status")));
  StoreField(record.Description1, fields[8], "description 1");
  StoreField(record.Description2, fields[9], "description 2");
  StoreField(record.UploadedBy, fields[10], "uploader");
  if (fields.size() == 12 && !fields[11].Text.empty()) {
    std::vector<std::uint8_t> spare = HexBytes(fields[11].Text, 5, "spare");
    std::copy(spare.begin(), spare.end(), record.Spare);
  }
  return record;
}

void ParseAreaLine(std::string_view rest, roster::BoardConfig& config) {
  std::size_t at = rest.find_first_not_of(" \t");
  if (at == std::string_view::npos) Fail("an area line needs a letter A to Z");
  char letter = rest[at];
  if (letter < 'A' || letter > 'Z' ||
      (at + 1 < rest.size() && rest[at + 1] != ' ' && rest[at + 1] != '\t'))
    Fail("an area line needs a letter A to Z, then the name");
  std::vector<TableField> name = SplitFields(at + 2 <= rest.size() ? rest.substr(at + 2) : "");
  if (name.size() != 1) Fail("an area name is one field: write \\| for a bar in it");
  StoreField(config.AreaNames[letter - 'A'], name[0], "area name");
}

std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

struct TableLine {
  int Number;
  std::string_view Keyword;
  std::string_view Rest;  // after the one blank that ends the keyword
};

std::vector<TableLine> StatementLines(std::string_view text) {
  std::vector<TableLine> lines;
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    line.remove_prefix(first);
    std::size_t blank = line.find_first_of(" \t");
    TableLine statement{number, line.substr(0, blank), {}};
    if (blank != std::string_view::npos) statement.Rest = line.substr(blank + 1);
    lines.push_back(statement);
  }
  return lines;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  int savedError = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    savedError = errno;
  }
  if (!written) throw std::runtime_error("cannot write " + path + ": " + std::strerror(savedError));
}

}  // namespace

BoardTableError::BoardTableError(int line, const std::string& message)
    : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}

BoardTable ParseBoardTable(std::string_view text, const CalendarDay& today) {
  std::vector<TableLine> lines = StatementLines(text);
  CalendarDay reference = today;
  bool referenceSet = false;
  for (const TableLine& line : lines) {
    if (line.Keyword != "reference-date") continue;
    if (referenceSet) throw BoardTableError(line.Number, "a second reference-date");
    auto day = ParseIsoDay(TrimBlanks(line.Rest));
    if (!day) throw BoardTableError(line.Number, "reference-date needs a date YYYY-MM-DD");
    reference = *day;
    referenceSet = true;
  }

  BoardTable table;
  bool fillSet = false;
  for (const TableLine& line : lines) {
    try {
      std::string argument(TrimBlanks(line.Rest));
      if (line.Keyword == "file") {
        table.Records.push_back(RecordFromFields(SplitFields(line.Rest), reference));
      } else if (line.Keyword == "area") {
        ParseAreaLine(line.Rest, table.Config);
      } else if (line.Keyword == "config-size") {
        table.ConfigSize = static_cast<int>(IntegerIn(argument, 0, 100000000, "config-size"));
      } else if (line.Keyword == "fileinfo-extra") {
        table.ExtraBytes = static_cast<int>(IntegerIn(argument, 0, 100000000, "fileinfo-extra"));
      } else if (line.Keyword == "config-fill") {
        table.FillByte = HexBytes(argument, 1, "config-fill")[0];
        fillSet = true;
      } else if (line.Keyword != "reference-date") {
        Fail("unknown statement '" + std::string(line.Keyword) +
             "' (expected file, area, config-size, config-fill, fileinfo-extra or "
             "reference-date)");
      }
    } catch (const std::invalid_argument& error) {
      throw BoardTableError(line.Number, error.what());
    }
  }
  if (fillSet) {
    std::memset(table.Config.Unused1, table.FillByte, sizeof table.Config.Unused1);
    std::memset(table.Config.Unused2, table.FillByte, sizeof table.Config.Unused2);
  }
  return table;
}

BoardTable ParseBoardTable(std::string_view text) { return ParseBoardTable(text, LocalToday()); }

std::string FileInfoBytes(const BoardTable& table) {
  std::string bytes(table.Records.size() * sizeof(FileInfoRecord), '\0');
  if (!table.Records.empty()) std::memcpy(bytes.data(), table.Records.data(), bytes.size());
  bytes.append(static_cast<std::size_t>(std::max(table.ExtraBytes, 0)),
               static_cast<char>(table.FillByte));
  return bytes;
}

std::string ConfigBytes(const BoardTable& table) {
  std::string bytes(reinterpret_cast<const char*>(&table.Config), sizeof table.Config);
  bytes.resize(static_cast<std::size_t>(std::max(table.ConfigSize, 0)),
               static_cast<char>(table.FillByte));
  return bytes;
}

void WriteBoardFiles(const BoardTable& table, const std::string& directory) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error)
    throw std::runtime_error("cannot create directory " + directory + ": " + error.message());
  WriteWholeFile((std::filesystem::path(directory) / "fileinfo.dat").string(),
                 FileInfoBytes(table));
  WriteWholeFile((std::filesystem::path(directory) / "configwc.bbs").string(), ConfigBytes(table));
}

FileInfoRecord MakeRecord(const RecordFields& fields) {
  FileInfoRecord record;
  StoreText(record.Area, fields.Area, std::nullopt, "area");
  StoreText(record.FileName, fields.FileName, std::nullopt, "file name");
  StoreText(record.UploadDate, fields.UploadDate, std::nullopt, "upload date");
  record.Size = roster::Real6FromDouble(fields.Size);
  auto checked = [](long long value, long long low, long long high, const char* name) {
    if (value < low || value > high)
      Fail(std::string(name) + " " + std::to_string(value) + " is outside " + std::to_string(low) +
           " to " + std::to_string(high));
    return value;
  };
  record.Downloads.Set(
      static_cast<std::uint16_t>(checked(fields.Downloads, -32768, 65535, "downloads")));
  StoreText(record.LastDownload, fields.LastDownload, std::nullopt, "last download");
  record.PasswordFlag =
      static_cast<std::uint8_t>(checked(fields.PasswordFlag, 0, 255, "password flag"));
  record.Status.Set(static_cast<std::uint16_t>(checked(fields.Status, 0, 65535, "status")));
  StoreText(record.Description1, fields.Description1, std::nullopt, "description 1");
  StoreText(record.Description2, fields.Description2, std::nullopt, "description 2");
  StoreText(record.UploadedBy, fields.UploadedBy, std::nullopt, "uploader");
  return record;
}

void SetAreaName(roster::BoardConfig& config, char letter, std::string_view name) {
  if (letter < 'A' || letter > 'Z') Fail(std::string("area letter '") + letter + "' is not A to Z");
  StoreText(config.AreaNames[letter - 'A'], std::string(name), std::nullopt, "area name");
}

}  // namespace sample_board
