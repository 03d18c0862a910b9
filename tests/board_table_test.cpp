// Tests of the sample-board tool: reading board tables, relative dates, the bytes written to
// fileinfo.dat and configwc.bbs, building records in code, the generator and the command line.
#include "sample_board/board_table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "board/real6.h"
#include "roster_version.h"
#include "sample_board/board_dates.h"
#include "sample_board/board_generator.h"
#include "test_support.h"

namespace sample_board {
namespace {

using roster::FileInfoRecord;

// Fixed reference day for the tests. Its leap year matters: five days before 5 March 2024 is 29
// February, so expected dates such as 02/29/24 hold only for this value.
const CalendarDay Today{2024, 3, 5};

// One file line with the given fields in place of the defaults, by position.
std::string FileLine(std::vector<std::string> replaced = {}) {
  // Eleven fields in the order a file statement needs them: area, name, upload date, size,
  // downloads, last download, password flag, status, two descriptions, uploader. Tests address
  // them by this position, so reordering them would send replacements to the wrong field.
  std::vector<std::string> fields = {
      "C", "LISTER.ZIP", "03/12/89",           "45056",      "7",          "03/18/89",
      "0", "0",          "Sorted file lister", "Needs 256K", "Test Caller"};
  // A "*" keeps the default, while an empty string really replaces it with an empty field.
  // FileLine({"*", "*", "*", "12k"}) therefore changes only the size. Replacements past the
  // eleventh are ignored.
  for (std::size_t i = 0; i < replaced.size() && i < fields.size(); ++i) {
    if (replaced[i] != "*") fields[i] = replaced[i];
  }
  std::string line = "file";
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i == 0 ? " " : " | ") + fields[i];
  return line + "\n";
}

// Parses text that should hold exactly one file statement. The count is checked with EXPECT
// because ASSERT cannot be used in a function that returns a value; an empty record stands in when
// nothing was read, so the index stays in range. A parse error passes through to the calling test.
FileInfoRecord OnlyRecord(const std::string& text) {
  BoardTable table = ParseBoardTable(text, Today);
  EXPECT_EQ(table.Records.size(), 1u);
  return table.Records.empty() ? FileInfoRecord{} : table.Records[0];
}

// The length byte can claim more than the array holds, so it is capped at the array's size before
// the copy. Building from pointer and count keeps zero bytes inside the text.
std::string Stored(const auto& field) {  // every stored character, up to the capacity
  return std::string(field.Chars, std::min<std::size_t>(field.Length, sizeof field.Chars));
}

// Widens the six bytes to int so they compare with plain number lists and a failed check prints
// them as numbers.
std::vector<int> SizeBytes(const FileInfoRecord& record) {
  return std::vector<int>(std::begin(record.Size.Bytes), std::end(record.Size.Bytes));
}

TEST(BoardTable, ReadsAreasAndEveryFieldOfAFileLine) {
  BoardTable table = ParseBoardTable(
      "# a comment\n"
      "  # an indented comment\n"
      "\n"
      "area C Utilities\n"
      "area Z   Last of all   \n"
      "file C | LISTER.ZIP | 03/12/89 | 2.5 | 40000 | 03/18/89 | 1 | 2 | Sorted file lister |"
      " Needs 256K | Test Caller | 01 02 03 04 FF\n"
      "file\tD\tTAB.ZIP\t01/01/90\t-3.5\t-1\t\t0\t0\td1\t\tNobody\r\n",
      Today);
  // Area names are indexed by letter from A, so C is 2 and Z is 25. Spaces around the name are
  // trimmed, those inside it stay.
  EXPECT_EQ(table.Config.AreaNames[2].View(), "Utilities");
  EXPECT_EQ(table.Config.AreaNames[25].View(), "Last of all");
  EXPECT_EQ(table.Config.AreaNames[0].View(), "");
  ASSERT_EQ(table.Records.size(), 2u);

  const FileInfoRecord& first = table.Records[0];
  EXPECT_EQ(first.Area.View(), "C");
  EXPECT_EQ(first.FileName.View(), "LISTER.ZIP");
  EXPECT_EQ(first.UploadDate.View(), "03/12/89");
  // The first byte is the exponent, where 0x81 means a factor of 1, and the last byte holds the
  // sign bit and the top of the fraction. 2.5 is 1.25 * 2, giving 0x82, and the fraction 0.25 *
  // 128 gives 0x20.
  EXPECT_EQ(SizeBytes(first), (std::vector<int>{0x82, 0, 0, 0, 0, 0x20}));
  // Downloads is a 16-bit word: 40000 is stored as it is and reads as 40000 - 65536 = -25536 when
  // taken as signed.
  EXPECT_EQ(first.Downloads.Signed(), -25536);
  EXPECT_EQ(first.LastDownload.View(), "03/18/89");
  EXPECT_EQ(first.PasswordFlag, 1);
  EXPECT_EQ(first.Status.Unsigned(), 2);
  EXPECT_EQ(first.Description1.View(), "Sorted file lister");
  EXPECT_EQ(first.Description2.View(), "Needs 256K");
  EXPECT_EQ(first.UploadedBy.View(), "Test Caller");
  EXPECT_EQ(std::vector<int>(std::begin(first.Spare), std::end(first.Spare)),
            (std::vector<int>{1, 2, 3, 4, 0xFF}));

  const FileInfoRecord& second = table.Records[1];  // tab-separated, with empty fields
  EXPECT_EQ(second.Area.View(), "D");
  EXPECT_EQ(second.FileName.View(), "TAB.ZIP");
  // -3.5 is -1.75 * 2: exponent 0x82, fraction 0.75 * 128 = 0x60, and the sign bit 0x80 on top
  // gives 0xE0.
  EXPECT_EQ(SizeBytes(second), (std::vector<int>{0x82, 0, 0, 0, 0, 0xE0}));
  EXPECT_EQ(second.Downloads.Unsigned(), 0xFFFF);
  EXPECT_EQ(second.LastDownload.View(), "");
  EXPECT_EQ(second.Description2.View(), "");
  EXPECT_EQ(second.UploadedBy.View(), "Nobody");  // the CR before the line end is dropped
  EXPECT_EQ(std::vector<int>(std::begin(second.Spare), std::end(second.Spare)),
            (std::vector<int>{0, 0, 0, 0, 0}));
}

// A separator straight after the keyword must count as the end of an empty area. If it were
// skipped as plain space, each later field would move one place to the left.
TEST(BoardTable, AnEmptyFirstFieldAfterTheKeyword) {
  EXPECT_EQ(OnlyRecord("file | X.ZIP | 01/01/90 | 1 | 0 | | 0 | 0 | | | \n").Area.Length, 0);
  EXPECT_EQ(OnlyRecord("file\t\tX.ZIP\t01/01/90\t1\t0\t\t0\t0\t\t\t\n").Area.Length, 0);
  EXPECT_EQ(OnlyRecord(FileLine({"\"\""})).Area.Length, 0);
  // Trimming stops at quotes, so a quoted space is stored as one character while the empty quotes
  // above store none.
  EXPECT_EQ(OnlyRecord(FileLine({"\" \""})).Area.View(), " ");
}

TEST(BoardTable, EscapesAndQuotesGiveAnyBytes) {
  struct Case {
    const char* Written;
    std::string Stored;
  };
  // Each case is a field as written and the characters it must store. Spaces made by an escape
  // survive trimming, quotes count only when they open the field, and \{ keeps a leading brace
  // from starting a length override. The case with a zero byte gives its length of 4, since a
  // plain literal would end at the zero.
  const Case cases[] = {
      {R"(A\|B)", "A|B"},
      {R"(back\\slash)", "back\\slash"},
      {R"(\x00\x7f\xFF\x20)", std::string("\0\x7f\xff ", 4)},
      {R"(trailing\s\s)", "trailing  "},
      {R"(\sleading)", " leading"},
      {R"(  "  quoted  "  )", "  quoted  "},
      {"\"a | b\tc\"", "a | b\tc"},  // a real tab inside the quotes
      {R"("say \"hi\"")", "say \"hi\""},
      {R"(tab\there)", "tab\there"},
      {R"(\{len=3}ABCDEF)", "{len=3}ABCDEF"},
      {R"(a "quote" inside)", "a \"quote\" inside"},
      {R"(inner  spaces   kept)", "inner  spaces   kept"},
  };
  for (const Case& c : cases) {
    // Eight stars leave the earlier fields alone and put the text into the ninth, the first
    // description.
    FileInfoRecord record =
        OnlyRecord(FileLine({"*", "*", "*", "*", "*", "*", "*", "*", c.Written}));
    EXPECT_EQ(Stored(record.Description1), c.Stored) << c.Written;
  }
}

// The override sets only the length byte; the characters after it are stored as usual. That makes
// records whose length disagrees with their text, such as a length of 255 in a field of one
// character.
TEST(BoardTable, StoredLengthOverrideBuildsDamagedRecords) {
  FileInfoRecord record =
      OnlyRecord(FileLine({"{len=255}C", "{len=20}NAME", "{len=3}03/12/89", "*", "*", "*", "*", "*",
                           "{len=0}hidden text", "\"{len=2}\"", "{len=30}Short"}));
  EXPECT_EQ(record.Area.Length, 255);
  EXPECT_EQ(record.Area.Chars[0], 'C');
  EXPECT_EQ(record.FileName.Length, 20);
  EXPECT_EQ(std::string(record.FileName.Chars, 4), "NAME");
  // Bytes after the four written characters are zero, although the length byte claims 20.
  EXPECT_EQ(record.FileName.Chars[4], '\0');
  EXPECT_EQ(record.UploadDate.Length, 3);
  // View() would stop after the claimed three characters, so the array is read directly to see the
  // whole date.
  EXPECT_EQ(std::string(record.UploadDate.Chars, 8), "03/12/89");  // bytes behind the length
  EXPECT_EQ(record.Description1.Length, 0);
  EXPECT_EQ(std::string(record.Description1.Chars, 11), "hidden text");
  // In quotes the prefix is text, not an override.
  EXPECT_EQ(record.Description2.View(), "{len=2}");
  EXPECT_EQ(record.UploadedBy.Length, 30);

  BoardTable table = ParseBoardTable("area B {len=200}Games\n", Today);
  EXPECT_EQ(table.Config.AreaNames[1].Length, 200);
  // View() caps a length of 200 at the capacity of 30: the 5 letters of Games and 25 zero bytes.
  EXPECT_EQ(table.Config.AreaNames[1].View(), std::string("Games") + std::string(25, '\0'));
}

TEST(BoardTable, SizesAsNumbersOrRawBytes) {
  struct Case {
    const char* Written;
    std::vector<int> Bytes;
  };
  // 10000 is 1.220703125 * 2^13, so the exponent byte is 0x81 + 13 = 0x8E and the fraction gives
  // 0x1C, then 0x40 in the byte before it. 1099511627775 is 2^40 - 1 and sets every fraction bit,
  // which shows that no precision is lost. The real6: form stores its bytes unchanged, even
  // patterns no number in the table produces.
  const Case cases[] = {
      {"0", {0, 0, 0, 0, 0, 0}},
      {"1", {0x81, 0, 0, 0, 0, 0}},
      {"+10000", {0x8E, 0, 0, 0, 0x40, 0x1C}},
      {"1e4", {0x8E, 0, 0, 0, 0x40, 0x1C}},
      {"-3.5", {0x82, 0, 0, 0, 0, 0xE0}},
      {".5", {0x80, 0, 0, 0, 0, 0}},
      {"1099511627775", {0xA8, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"real6:00 00 00 00 00 80", {0, 0, 0, 0, 0, 0x80}},
      {"real6:ff 12 34 56 78 9A", {0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeBytes(OnlyRecord(FileLine({"*", "*", "*", c.Written}))), c.Bytes) << c.Written;
  }
}

// Downloads takes the signed and the unsigned range of a 16-bit word, -32768 to 65535, and the two
// share bit patterns: 65535 reads back as -1. The password flag is a whole byte and is not reduced
// to 0 or 1.
TEST(BoardTable, DownloadsPasswordAndStatusKeepTheirBits) {
  FileInfoRecord low = OnlyRecord(FileLine({"*", "*", "*", "*", "-32768", "*", "255", "65535"}));
  EXPECT_EQ(low.Downloads.Signed(), -32768);
  EXPECT_EQ(low.PasswordFlag, 255);
  EXPECT_EQ(low.Status.Unsigned(), 65535);
  FileInfoRecord high = OnlyRecord(FileLine({"*", "*", "*", "*", "65535", "*", "2", "1"}));
  EXPECT_EQ(high.Downloads.Signed(), -1);
  EXPECT_EQ(high.PasswordFlag, 2);
  EXPECT_EQ(high.Status.Unsigned(), 1);
}

TEST(BoardDates, RelativeWordsCountFromToday) {
  struct Case {
    CalendarDay Today;
    const char* Word;
    const char* Date;
  };
  // The number after "today-" is a count of days, but after "thismonth-" and "lastmonth-" it is a
  // day of the month, cut to the month's last day: lastmonth-31 in March 2024 gives 02/29/24. In
  // January, lastmonth goes back to December of the year before. today-366 lands on the same date
  // in 2023 because the span holds a leap day.
  const Case cases[] = {
      {{2024, 3, 5}, "today", "03/05/24"},        {{2024, 3, 5}, "today-0", "03/05/24"},
      {{2024, 3, 5}, "today-5", "02/29/24"},      {{2024, 3, 5}, "today-366", "03/05/23"},
      {{2024, 3, 5}, "today-367", "03/04/23"},    {{2024, 3, 5}, "thismonth-01", "03/01/24"},
      {{2024, 3, 5}, "thismonth-9", "03/09/24"},  {{2024, 3, 5}, "thismonth-31", "03/31/24"},
      {{2024, 3, 5}, "lastmonth-31", "02/29/24"}, {{2023, 2, 10}, "thismonth-31", "02/28/23"},
      {{2024, 1, 1}, "today-1", "12/31/23"},      {{2024, 1, 20}, "lastmonth-15", "12/15/23"},
      {{2000, 6, 1}, "today", "06/01/00"},        {{1999, 12, 31}, "today", "12/31/99"},
  };
  for (const Case& c : cases) {
    auto expanded = ExpandDateWord(c.Word, c.Today);
    // The check must stop the test here, since the next line reads the optional's value.
    ASSERT_TRUE(expanded.has_value()) << c.Word;
    EXPECT_EQ(*expanded, c.Date) << c.Word;
  }
  // Two kinds of refusal: text that is no date word gives an empty result, so that the caller can
  // keep it as a literal date, while text that begins like a date word but is malformed throws.
  EXPECT_FALSE(ExpandDateWord("03/12/89", Today).has_value());
  EXPECT_FALSE(ExpandDateWord("", Today).has_value());
  for (const char* bad : {"today-", "today+1", "today-x", "todays", "thismonth", "thismonth-0",
                          "thismonth-32", "lastmonth-", "today--1"}) {
    EXPECT_THROW(ExpandDateWord(bad, Today), std::invalid_argument) << bad;
  }
}

TEST(BoardTable, DateWordsInDateFieldsOnly) {
  FileInfoRecord record =
      OnlyRecord(FileLine({"*", "*", "today-5", "*", "*", "thismonth-01", "*", "*", "today"}));
  EXPECT_EQ(record.UploadDate.View(), "02/29/24");
  EXPECT_EQ(record.LastDownload.View(), "03/01/24");
  EXPECT_EQ(record.Description1.View(), "today");  // not a date field
  // Quotes turn the date word into plain text, even in a date field.
  EXPECT_EQ(OnlyRecord(FileLine({"*", "*", "\"today\""})).UploadDate.View(), "today");

  // The reference-date statement replaces the day passed in, and it applies to file lines above it
  // too. Counted from 10 January 2023, lastmonth-31 is 12/31/22; counted from Today it would be
  // 02/29/24.
  BoardTable table =
      ParseBoardTable(FileLine({"*", "*", "lastmonth-31"}) + "reference-date 2023-01-10\n", Today);
  EXPECT_EQ(table.Records[0].UploadDate.View(), "12/31/22");
}

TEST(BoardTable, BadLinesAreRejectedWithTheirLineNumber) {
  struct Case {
    std::string Text;
    const char* MessagePart;
  };
  // Each text must end with its faulty line, because the expected line number is worked out from
  // the number of line ends. Cases that start with a good line show that the number is counted and
  // not fixed at 1.
  const Case cases[] = {
      {"file A | X.ZIP | 01/01/90\n", "needs 11 fields"},
      {FileLine() + "file A|B|C|D|E|F|G|H|I|J|K|L|M\n", "found 13"},
      {FileLine({"*", "THIRTEEN.CHAR"}), "more than its 12"},
      {FileLine({"AB"}), "more than its 1"},
      {FileLine({"*", "*", "03/12/1989"}), "more than its 8"},
      {FileLine({"*", "*", "*", "12k"}), "not a number"},
      {FileLine({"*", "*", "*", ""}), "not a number"},
      {FileLine({"*", "*", "*", "."}), "not a number"},
      {FileLine({"*", "*", "*", "1e"}), "not a number"},
      {FileLine({"*", "*", "*", "1.2.3"}), "not a number"},
      {FileLine({"*", "*", "*", "inf"}), "not a number"},
      {FileLine({"*", "*", "*", "0x10"}), "not a number"},
      {FileLine({"*", "*", "*", "1 000"}), "not a number"},
      {FileLine({"*", "*", "*", "1e39"}), "too large"},
      {FileLine({"*", "*", "*", "real6:82 00 00"}), "needs 6 hex bytes"},
      {FileLine({"*", "*", "*", "real6:8200 00 00 00 00"}), "two hex digits"},
      {FileLine({"*", "*", "*", "*", "65536"}), "outside -32768 to 65535"},
      {FileLine({"*", "*", "*", "*", "-32769"}), "outside"},
      {FileLine({"*", "*", "*", "*", "7.5"}), "not a whole number"},
      {FileLine({"*", "*", "*", "*", "*", "*", "256"}), "password flag"},
      {FileLine({"*", "*", "*", "*", "*", "*", "*", "-1"}), "status"},
      {FileLine({"*", "*", "*", "*", "{len=3}7"}), "only for text fields"},
      {FileLine({"*", "*", "*", "*", "*", "*", "*", "*", "bad \\q"}), "unknown escape"},
      {FileLine({"*", "*", "*", "*", "*", "*", "*", "*", "\\x4"}), "two hex digits"},
      {FileLine({"*", "*", "*", "*", "*", "*", "*", "*", "\"open"}), "no closing quote"},
      {FileLine({"*", "*", "*", "*", "*", "*", "*", "*", "\"a\" b"}), "after a closing quote"},
      {FileLine({"*", "*", "*", "*", "*", "*", "*", "*", "{len=256}x"}), "0 to 255"},
      {FileLine({"*", "*", "*", "*", "*", "*", "*", "*", "{len=3x"}), "closing }"},
      {FileLine({"*", "*", "today-x"}), "bad date word"},
      {FileLine() + "file A|B|01/01/90|1|0||0|0|||x|01 02\n", "needs 5 hex bytes"},
      {"area a lower case\n", "letter A to Z"},
      {"area AB name\n", "letter A to Z"},
      {"area\n", "letter A to Z"},
      {"area C one | two\n", "one field"},
      {"area C " + std::string(31, 'x') + "\n", "more than its 30"},
      {"frobnicate 3\n", "unknown statement 'frobnicate'"},
      {"config-size lots\n", "config-size"},
      {"config-size -1\n", "outside"},
      {"fileinfo-extra\n", "fileinfo-extra"},
      {"config-fill 1\n", "config-fill"},
      {"config-fill 00 11\n", "config-fill"},
      {"reference-date 2024-02-30\n", "YYYY-MM-DD"},
      {"reference-date 2024-01-01\nreference-date 2024-01-02\n", "second reference-date"},
  };
  for (const Case& c : cases) {
    int expectedLine = 0;
    for (char ch : c.Text) expectedLine += ch == '\n';
    try {
      ParseBoardTable(c.Text, Today);
      // Reached only when the parser did not throw, so a bad line that is accepted fails the test.
      ADD_FAILURE() << "accepted: " << c.Text;
    } catch (const BoardTableError& error) {
      std::string message = error.what();
      // Only a part of the message is compared, so the wording around it can change without
      // breaking the case.
      EXPECT_NE(message.find(c.MessagePart), std::string::npos) << message;
      EXPECT_EQ(error.Line(), expectedLine) << c.Text;
      // rfind with position 0 can match only at the very start, so this checks that the message
      // begins with the line number.
      EXPECT_EQ(message.rfind("line " + std::to_string(expectedLine) + ": ", 0), 0u) << message;
    }
  }
}

// Pins the byte offsets of both files. A record takes 162 bytes, and each text is a length byte
// followed by its full capacity: the name at 2 takes 1 + 12 bytes, so the upload date starts at
// 15.
TEST(BoardFiles, BytesFollowTheRecordLayouts) {
  BoardTable table = ParseBoardTable(
      "area A Alpha\n"
      "area Z Omega\n"
      "file B | ONE.ZIP | 03/12/89 | 10000 | 300 | 03/18/89 | 1 | 0 | First | Second | Me\n"
      "file C | TWO.ARC | 01/01/90 | 1 | 0 | | 0 | 1 | | | \n",
      Today);
  std::string bytes = FileInfoBytes(table);
  ASSERT_EQ(bytes.size(), 2u * 162);
  // Through unsigned char, so that a byte above 127 does not turn negative where char is signed.
  auto at = [&](std::size_t offset) { return static_cast<unsigned char>(bytes[offset]); };
  EXPECT_EQ(bytes.substr(2, 8), std::string("\x07ONE.ZIP"));
  // The length byte is a literal of its own because a hex escape takes in every hex digit after
  // it: "\x0803" would be read as one escape.
  EXPECT_EQ(bytes.substr(15, 9), std::string("\x08") + "03/12/89");
  EXPECT_EQ(bytes.substr(24, 6), std::string("\x05") + "First");
  EXPECT_EQ(bytes.substr(65, 7), std::string("\x06") + "Second");
  EXPECT_EQ(bytes.substr(106, 3), std::string("\x02") + "Me");
  EXPECT_EQ(bytes.substr(137, 9), std::string("\x08") + "03/18/89");
  EXPECT_EQ(bytes.substr(146, 2), std::string("\x01") + "B");
  // Words are stored low byte first: 300 is 1 * 256 + 44, so 44 comes before 1.
  EXPECT_EQ(at(148), 300 % 256);
  EXPECT_EQ(at(149), 300 / 256);
  // The explicit count of 6 is needed because the value holds zero bytes, which would end a plain
  // literal.
  EXPECT_EQ(bytes.substr(150, 6), std::string("\x8E\0\0\0\x40\x1C", 6));
  EXPECT_EQ(at(156), 1);
  EXPECT_EQ(at(162), 1);  // the second record's status
  EXPECT_EQ(at(163), 0);
  EXPECT_EQ(bytes.substr(162 + 146, 2), std::string("\x01") + "C");

  std::string config = ConfigBytes(table);
  ASSERT_EQ(config.size(), 5319u);
  // The area names start at 592 and take 31 bytes each, a length byte and 30 characters. B is at
  // 592 + 31 = 623, and Z at 592 + 25 * 31 = 1367.
  EXPECT_EQ(config.substr(592, 6), std::string("\x05") + "Alpha");
  EXPECT_EQ(config.substr(623, 1), std::string(1, '\0'));
  EXPECT_EQ(config.substr(1367, 6), std::string("\x05") + "Omega");
  EXPECT_EQ(config.substr(0, 592), std::string(592, '\0'));
}

// The fill byte goes wherever the table has nothing to say: before and after the area names, in
// the extra bytes of fileinfo.dat and past the normal end of the configuration. A config-size of
// 5318 cuts the file one byte short of the full layout.
TEST(BoardFiles, ShortLongAndFilledFiles) {
  BoardTable table = ParseBoardTable(FileLine() +
                                         "config-size 5318\n"
                                         "fileinfo-extra 7\n"
                                         "config-fill ee\n"
                                         "area A Alpha\n",
                                     Today);
  std::string bytes = FileInfoBytes(table);
  EXPECT_EQ(bytes.size(), 162u + 7);
  EXPECT_EQ(bytes.substr(162), std::string(7, '\xEE'));
  std::string config = ConfigBytes(table);
  EXPECT_EQ(config.size(), 5318u);
  EXPECT_EQ(config.substr(0, 592), std::string(592, '\xEE'));
  EXPECT_EQ(config.substr(592, 6), std::string("\x05") + "Alpha");
  // The 26 names end at 592 + 26 * 31 = 1398, and everything from there on is fill.
  EXPECT_EQ(config.substr(1398), std::string(5318 - 1398, '\xEE'));

  // The size is applied when the bytes are made, not when the table is parsed, so it can be
  // changed in code afterwards.
  table.ConfigSize = 6000;
  config = ConfigBytes(table);
  EXPECT_EQ(config.size(), 6000u);
  EXPECT_EQ(config.substr(5319), std::string(6000 - 5319, '\xEE'));

  // A table without file statements gives an empty fileinfo.dat, and a config-size of 0 an empty
  // configuration; neither is an error.
  EXPECT_EQ(FileInfoBytes(ParseBoardTable("config-size 0\n", Today)), "");
  EXPECT_EQ(ConfigBytes(ParseBoardTable("config-size 0\n", Today)), "");
}

TEST(BoardFiles, WrittenFilesHoldTheBytesAndReadBack) {
  testing_support::BoardDirectory directory;
  BoardTable table = ParseBoardTable(
      FileLine() + FileLine({"D", "SECOND.ZIP"}) + "area C Utilities\nfileinfo-extra 3\n", Today);
  // Neither directory of this path exists yet, so the write has to create both levels.
  std::string nested = directory.PathOf("new/board");
  WriteBoardFiles(table, nested);
  std::string written = directory.Read("new/board/fileinfo.dat");
  EXPECT_EQ(written, FileInfoBytes(table));
  EXPECT_EQ(directory.Read("new/board/configwc.bbs"), ConfigBytes(table));

  FileInfoRecord back[2];
  // Checked before the copy so that memcpy cannot read past the data. The 3 is the fileinfo-extra
  // tail, which is no record.
  ASSERT_EQ(written.size(), sizeof back + 3);
  // Copying straight into the structs works because the record's memory layout is the file's
  // layout.
  std::memcpy(back, written.data(), sizeof back);
  EXPECT_EQ(back[1].FileName.View(), "SECOND.ZIP");
  EXPECT_EQ(roster::Real6ToText(back[0].Size, 6), " 45056");

  // A plain file stands where the parent directory would be, so creating the directory fails and
  // must be reported by an exception.
  directory.Write("blocker", "a file where a directory should go");
  EXPECT_THROW(WriteBoardFiles(table, directory.PathOf("blocker/board")), std::runtime_error);
}

TEST(MakeRecord, StoresFieldsAndRefusesWhatDoesNotFit) {
  FileInfoRecord record = MakeRecord({.Area = "C",
                                      .FileName = "LISTER.ZIP",
                                      .UploadDate = "03/12/89",
                                      .Size = 45056,
                                      .Downloads = 40000,
                                      .LastDownload = "03/18/89",
                                      .PasswordFlag = 1,
                                      .Status = 3,
                                      .Description1 = "Sorted file lister",
                                      .Description2 = "Needs 256K, runs on any PC",
                                      .UploadedBy = "Test Caller"});
  FileInfoRecord parsed = OnlyRecord(
      "file C|LISTER.ZIP|03/12/89|45056|40000|03/18/89|1|3|Sorted file lister|"
      "Needs 256K, runs on any PC|Test Caller\n");
  // Compares every byte, including those behind the end of each text and the spare bytes. Records
  // built in code and records read from a table must therefore clear their unused bytes alike.
  EXPECT_EQ(std::memcmp(&record, &parsed, sizeof record), 0);

  // Each value is just past a limit or well outside it: 13 characters for a name of 12, 65536 for
  // a 16-bit word, a negative flag. They are refused, not cut or wrapped.
  EXPECT_THROW(MakeRecord({.FileName = "THIRTEEN.CHAR"}), std::invalid_argument);
  EXPECT_THROW(MakeRecord({.Downloads = 65536}), std::invalid_argument);
  EXPECT_THROW(MakeRecord({.PasswordFlag = -1}), std::invalid_argument);
  EXPECT_THROW(MakeRecord({.Status = 70000}), std::invalid_argument);

  roster::BoardConfig config;
  SetAreaName(config, 'Z', "Omega");
  EXPECT_EQ(config.AreaNames[25].View(), "Omega");
  EXPECT_THROW(SetAreaName(config, 'a', "x"), std::invalid_argument);
  EXPECT_THROW(SetAreaName(config, 'A', std::string(31, 'x')), std::invalid_argument);
}

TEST(GenerateBoard, SameSeedSameBoardAndPlausibleRecords) {
  BoardTable board = GenerateBoard(3000, 42, Today);
  ASSERT_EQ(board.Records.size(), 3000u);
  // Comparing the file bytes covers each field of each record at once. The next check makes sure
  // the seed is really used.
  EXPECT_EQ(FileInfoBytes(board), FileInfoBytes(GenerateBoard(3000, 42, Today)));
  EXPECT_NE(FileInfoBytes(board), FileInfoBytes(GenerateBoard(3000, 43, Today)));
  EXPECT_EQ(GenerateBoard(0, 42, Today).Records.size(), 0u);

  std::set<std::string> areas;
  int thisMonth = 0, hidden = 0, protectedFiles = 0;
  for (const FileInfoRecord& record : board.Records) {
    std::string area = record.Area.Text();
    areas.insert(area);
    // Has to stop the test on failure, because the next line uses the only character as an index.
    ASSERT_EQ(area.size(), 1u);
    EXPECT_FALSE(board.Config.AreaNames[area[0] - 'A'].View().empty()) << area;
    std::string name = record.FileName.Text();
    EXPECT_NE(name.find('.'), std::string::npos) << name;
    std::string date = record.UploadDate.Text();
    ASSERT_EQ(date.size(), 8u) << date;
    EXPECT_EQ(date[2], '/');
    EXPECT_EQ(date[5], '/');
    int month = std::stoi(date.substr(0, 2));
    EXPECT_TRUE(month >= 1 && month <= 12) << date;
    // Records in Today's month must not be dated after the 5th. Comparing the days as text works
    // because both have two digits. Matches are counted so that the check below can show there
    // were enough of them to mean something.
    if (date.substr(0, 2) == "03" && date.substr(6) == "24") {
      EXPECT_LE(date.substr(3, 2), "05") << "a date after today: " << date;
      ++thisMonth;
    }
    EXPECT_GE(record.Downloads.Signed(), 0);
    // At least three characters of text at width 0, which rules out sizes of one or two digits.
    EXPECT_GE(roster::Real6ToText(record.Size, 0).size(), 3u);
    hidden += record.Status.Unsigned() != 0;
    protectedFiles += record.PasswordFlag == 1;
  }
  EXPECT_GE(areas.size(), 5u);
  // These totals depend on the seed, count and day above; changing one of them can move a total
  // below its limit.
  EXPECT_GE(thisMonth, 100);
  EXPECT_GT(hidden, 0);
  EXPECT_GT(protectedFiles, 0);
}

// The tool's binary: named by the build, else beside the program's binary.
std::string ToolBinary() {
#ifdef BOARD_TOOL_BINARY
  return BOARD_TOOL_BINARY;
#else
  std::string program = ROSTER_BINARY;
  // Keeps the path up to and including its last slash. Without a slash, rfind gives npos, npos + 1
  // wraps to 0, and the bare tool name is left.
  return program.substr(0, program.rfind('/') + 1) + "roster-board";
#endif
}

// Runs the tool with the shell, standard error into a file of the directory.
int RunTool(const testing_support::BoardDirectory& directory, const std::string& arguments,
            std::string* errors = nullptr) {
  // Runs inside the test's directory, so relative names in the arguments and the tool's default
  // output land there. The arguments are left unquoted on purpose: the shell splits them and
  // carries out redirections such as "< good.txt". Each run overwrites tool.out and tool.err.
  std::string command = std::string("cd '") + directory.Path() + "' && '" + ToolBinary() + "' " +
                        arguments + " >tool.out 2>tool.err";
  int status = std::system(command.c_str());
  if (errors != nullptr) *errors = directory.Read("tool.err");
  // Gives -1, which no test expects, when the shell did not end with a normal exit.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Exit codes are part of the contract: 0 for success, 1 when the table cannot be read or is
// faulty, 2 for a wrong command line.
TEST(BoardTool, WritesTheBoardOrExplainsWhatIsWrong) {
  testing_support::BoardDirectory directory;
  directory.Write("good.txt", "area C Utilities\n" + FileLine());
  EXPECT_EQ(RunTool(directory, "good.txt"), 0);
  EXPECT_EQ(directory.Read("fileinfo.dat").size(), 162u);
  EXPECT_EQ(directory.Read("configwc.bbs").size(), 5319u);
  EXPECT_EQ(RunTool(directory, "good.txt sub"), 0);
  EXPECT_EQ(directory.Read("sub/fileinfo.dat"), directory.Read("fileinfo.dat"));
  // A "-" as the table name reads the table from standard input.
  EXPECT_EQ(RunTool(directory, "- piped < good.txt"), 0);
  EXPECT_EQ(directory.Read("piped/fileinfo.dat"), directory.Read("fileinfo.dat"));

  std::string errors;
  directory.Write("bad.txt", "area C Utilities\n\nfile C | TOO.MANY.CHARS | x\n");
  EXPECT_EQ(RunTool(directory, "bad.txt out", &errors), 1);
  EXPECT_NE(errors.find("bad.txt: line 3: "), std::string::npos) << errors;
  // A faulty table must leave nothing behind, so the output directory may be created only after
  // the whole table has been read.
  EXPECT_FALSE(directory.Exists("out"));

  EXPECT_EQ(RunTool(directory, "missing.txt", &errors), 1);
  EXPECT_NE(errors.find("cannot read missing.txt"), std::string::npos) << errors;
  EXPECT_EQ(RunTool(directory, "", &errors), 2);
  EXPECT_NE(errors.find("usage: roster-board"), std::string::npos) << errors;
  EXPECT_EQ(RunTool(directory, "--bogus"), 2);
  for (const char* asked : {"--version", "-V"}) {
    EXPECT_EQ(RunTool(directory, asked), 0);
    EXPECT_EQ(directory.Read("tool.out"),
              std::string("roster-board ") + roster::RosterVersion + "\n");
  }
  EXPECT_EQ(RunTool(directory, "good.txt a b"), 2);
  EXPECT_EQ(RunTool(directory, "--generate 10"), 2);
  EXPECT_EQ(RunTool(directory, "--generate ten 1"), 2);
  EXPECT_EQ(RunTool(directory, "--generate 10 -1"), 2);
}

TEST(BoardTool, GeneratesALargeBoard) {
  testing_support::BoardDirectory directory;
  // Stops the test on failure, as there would be no files to measure. The record file should be
  // 32767 * 162 = 5308254 bytes.
  ASSERT_EQ(RunTool(directory, "--generate 32767 7 big"), 0);
  EXPECT_EQ(directory.Read("big/fileinfo.dat").size(), 32767u * 162);
  EXPECT_EQ(directory.Read("big/configwc.bbs").size(), 5319u);
  // A second process with the same seed must write the same bytes, so the generator may not depend
  // on anything that differs between runs.
  ASSERT_EQ(RunTool(directory, "--generate 32767 7 again"), 0);
  EXPECT_EQ(directory.Read("again/fileinfo.dat"), directory.Read("big/fileinfo.dat"));
}

TEST(SampleBoard, TheExampleTableReads) {
  std::string path = std::string(ROSTER_SOURCE_DIR) + "/examples/sample-board.txt";
  // Binary mode hands the parser the file's bytes as they are, line ends included.
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr) << path;
  std::string text;
  char buffer[4096];
  // Appends only the bytes this read delivered; the last block is usually shorter than the buffer.
  // The loop ends when a read returns nothing.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    text.append(buffer, got);
  std::fclose(file);

  BoardTable table = ParseBoardTable(text, Today);
  EXPECT_GE(table.Records.size(), 35u);
  int protectedFiles = 0, hidden = 0, thisMonth = 0;
  std::set<char> areas;
  for (const FileInfoRecord& record : table.Records) {
    protectedFiles += record.PasswordFlag == 1;
    hidden += record.Status.Unsigned() != 0;
    // Counts uploads in March 2024, the month of Today. Taking the year from position 6 requires
    // every date in the example to have at least six characters.
    thisMonth +=
        record.UploadDate.View().substr(0, 2) == "03" && record.UploadDate.View().substr(6) == "24";
    areas.insert(record.Area.View()[0]);
  }
  // Exact counts: adding a protected or hidden file to the example table means changing these
  // numbers too.
  EXPECT_EQ(protectedFiles, 1);
  EXPECT_EQ(hidden, 1);
  EXPECT_GE(thisMonth, 3);
  // Every area used by a file needs a name in the table; the letter minus 'A' gives its index, so
  // C looks at entry 2.
  for (char area : areas) EXPECT_FALSE(table.Config.AreaNames[area - 'A'].View().empty()) << area;
}

}  // namespace
}  // namespace sample_board
