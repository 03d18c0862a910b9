// The texts of an entry and of an area header, byte for byte.
#include "lists/entry_text.h"

#include <gtest/gtest.h>

#include <string>

#include "sample_board/board_table.h"
#include "test_support.h"

namespace roster {
namespace {

// Appends area headers and entries to strings and compares the whole result, spaces and CR LF
// included, so a shifted column or a lost line end fails. Each test builds a record, from the
// shared worked example or from named fields, and hands it to the append functions, which add to
// the buffer rather than replace it; a check therefore starts from an empty string or counts in
// the text already there. Both password marks are four characters wide, so a blank one keeps the
// bar in its column.
const PasswordMarkText NoMark("    ");
const PasswordMarkText Mark("****");

FileInfoRecord WorkedExample() { return testing_support::WorkedExampleRecord(); }

TEST(EntryTextTest, WorkedExampleByteForByte) {
  BoardConfig config;
  sample_board::SetAreaName(config, 'C', "Utilities");
  std::string text;
  AppendAreaHeader(text, WorkedExample(), config);
  // The last argument asks for the "Uploaded by" line; with false, as in the second call below,
  // that line is left out and the closing blank line stays.
  AppendEntry(text, WorkedExample(), NoMark, true);
  EXPECT_EQ(text,
            " \r\n"
            "[-]  [-]  [-]  Utilities  [-]  [-]  [-]\r\n"
            " \r\n"
            "LISTER.ZIP      U/L on 03/12/89. Desc| Sorted file lister\r\n"
            "Sz=  45056. DL= 7 Last=03/18/89.     | Needs 256K, runs on any PC\r\n"
            "Uploaded by: Test Caller\r\n"
            "\r\n");
  text.clear();
  AppendEntry(text, WorkedExample(), Mark, false);
  EXPECT_EQ(text,
            "LISTER.ZIP      U/L on 03/12/89. Desc| Sorted file lister\r\n"
            "Sz=  45056. DL= 7 Last=03/18/89. ****| Needs 256K, runs on any PC\r\n"
            "\r\n");
}

// Sizes are rounded to whole numbers, halves away from zero (2.5 gives 3, -3.5 gives -4), and
// right-aligned in six columns; the seventh digit of 1234567 pushes the rest of the line right.
// The name is padded to 16 columns, but an empty date takes no room. Downloads show as a signed
// 16-bit number: 40000 - 65536 = -25536.
TEST(EntryTextTest, WideValuesMoveTheLineAndNothingIsCut) {
  struct Case {
    sample_board::RecordFields fields;
    std::string line1, line2;
  } cases[] = {
      {{.FileName = "TWELVECHARS1", .UploadDate = "01/02/03", .Size = 1234567, .Downloads = 100},
       "TWELVECHARS1    U/L on 01/02/03. Desc| ",
       "Sz= 1234567. DL=100 Last=.     | "},
      {{.FileName = "", .Size = 2.5, .Downloads = 40000},
       "                U/L on . Desc| ",
       "Sz=      3. DL=-25536 Last=.     | "},
      {{.FileName = "A", .Size = -3.5, .Downloads = -1},
       "A               U/L on . Desc| ",
       "Sz=     -4. DL=-1 Last=.     | "},
  };
  for (const Case& c : cases) {
    std::string text;
    AppendEntry(text, sample_board::MakeRecord(c.fields), NoMark, false);
    EXPECT_EQ(text, c.line1 + "\r\n" + c.line2 + "\r\n\r\n");
  }
  // A stored name length of 13 or more (a damaged record) is cut to the field and still gets
  // the spaces of a 12-character name.
  FileInfoRecord damaged = sample_board::MakeRecord({.FileName = "ABCDEFGHIJKL"});
  damaged.FileName.Length = 20;
  std::string text;
  AppendEntry(text, damaged, NoMark, false);
  // 12 name characters, 4 spaces and the 7 characters of "U/L on " make the 23 compared.
  EXPECT_EQ(text.substr(0, 23), "ABCDEFGHIJKL    U/L on ");
}

TEST(EntryTextTest, DownloadCountsStandInTwoColumnsOrAsManyAsTheyNeed) {
  struct Case {
    int downloads;
    std::string text;
  } cases[] = {{0, " 0"},          {9, " 9"},        {10, "10"},       {99, "99"}, {100, "100"},
               {9999, "9999"},     {32767, "32767"}, {-1, "-1"},       {-9, "-9"}, {-10, "-10"},
               {-32768, "-32768"}, {65535, "-1"},    {32768, "-32768"}};
  for (const Case& c : cases) {
    std::string text;
    AppendEntry(text, sample_board::MakeRecord({.Downloads = c.downloads}), NoMark, false);
    // Steps over the three characters of "DL=" and stops before " Last=", so the space that pads a
    // one-digit count is part of the comparison.
    const std::size_t from = text.find("DL=") + 3;
    EXPECT_EQ(text.substr(from, text.find(" Last=") - from), c.text) << c.downloads;
  }
}

// Case is not folded, so "a" does not find area A, and "[" is the character right after 'Z' in
// ASCII, which catches a range check that is one too wide.
TEST(EntryTextTest, AreaOutsideTheAlphabetIsNamedByItsCharacter) {
  BoardConfig config;
  sample_board::SetAreaName(config, 'Z', "Last area");
  struct Case {
    std::string area;
    std::string name;
  } cases[] = {{"Z", "Last area"}, {"a", "Area a"}, {"[", "Area ["}, {"\x01", "Area \x01"}};
  for (const Case& c : cases) {
    std::string text;
    FileInfoRecord record = sample_board::MakeRecord({.Area = c.area});
    AppendAreaHeader(text, record, config);
    EXPECT_EQ(text, " \r\n[-]  [-]  [-]  " + c.name + "  [-]  [-]  [-]\r\n \r\n");
  }
}

TEST(EntryTextTest, TheWidestEntryFillsItsRoomAndFollowsWhatWasThere) {
  // Every field full and its stored length damaged (beyond the capacity), the longest size and
  // the longest download count: each piece at its widest, after text already in the buffer.
  FileInfoRecord record = sample_board::MakeRecord({.FileName = "ABCDEFGHIJKL",
                                                    .UploadDate = "12/31/99",
                                                    .Downloads = -32768,
                                                    .LastDownload = "01/02/03",
                                                    .Description1 = std::string(40, 'd'),
                                                    .Description2 = std::string(40, 'e'),
                                                    .UploadedBy = std::string(30, 'u')});
  for (std::uint8_t* length :
       {&record.FileName.Length, &record.UploadDate.Length, &record.Description1.Length,
        &record.Description2.Length, &record.UploadedBy.Length, &record.LastDownload.Length})
    *length = 255;
  // The expected text spells this size out as a minus sign and 39 digits, zeros after the
  // eleventh, far beyond the six columns.
  record.Size = Real6{{255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  const std::string expected =
      "ABCDEFGHIJKL    U/L on 12/31/99. Desc| " + std::string(40, 'd') + "\r\n" +
      "Sz= -170141183460000000000000000000000000000. DL=-32768 Last=01/02/03. ****| " +
      std::string(40, 'e') + "\r\n" + "Uploaded by: " + std::string(30, 'u') + "\r\n\r\n";
  std::string text = "earlier line\r\n";
  AppendEntry(text, record, Mark, true);
  EXPECT_EQ(text, "earlier line\r\n" + expected);
  // The second entry must start right after the blank line that ends the first.
  AppendEntry(text, record, Mark, true);
  EXPECT_EQ(text, "earlier line\r\n" + expected + expected);
}

}  // namespace
}  // namespace roster
