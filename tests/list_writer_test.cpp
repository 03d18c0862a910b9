// The list texts, the record order and the date keys, unit by unit.
#include "lister/list_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "board/board_table.h"
#include "test_support.h"

namespace lister {
namespace {

FileInfoRecord WorkedExample() { return testing_support::WorkedExampleRecord(); }

TEST(ListWriterTest, WorkedExampleByteForByte) {
  BoardConfig config;
  board::SetAreaName(config, 'C', "Utilities");
  std::string text;
  AppendAreaHeader(text, WorkedExample(), config);
  AppendEntry(text, WorkedExample(), "    ", true);
  EXPECT_EQ(text,
            " \r\n"
            "[-]  [-]  [-]  Utilities  [-]  [-]  [-]\r\n"
            " \r\n"
            "LISTER.ZIP      U/L on 03/12/89. Desc| Sorted file lister\r\n"
            "Sz=  45056. DL= 7 Last=03/18/89.     | Needs 256K, runs on any PC\r\n"
            "Uploaded by: Test Caller\r\n"
            "\r\n");
  text.clear();
  AppendEntry(text, WorkedExample(), "****", false);
  EXPECT_EQ(text,
            "LISTER.ZIP      U/L on 03/12/89. Desc| Sorted file lister\r\n"
            "Sz=  45056. DL= 7 Last=03/18/89. ****| Needs 256K, runs on any PC\r\n"
            "\r\n");
  EXPECT_EQ(DateKey("03/12/89"), "89/03/12");
}

TEST(ListWriterTest, WideValuesMoveTheLineAndNothingIsCut) {
  struct Case {
    board::RecordFields fields;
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
    AppendEntry(text, board::MakeRecord(c.fields), "    ", false);
    EXPECT_EQ(text, c.line1 + "\r\n" + c.line2 + "\r\n\r\n");
  }
  // A stored name length of 13 or more (a damaged record) is cut to the field and still gets
  // the spaces of a 12-character name.
  FileInfoRecord damaged = board::MakeRecord({.FileName = "ABCDEFGHIJKL"});
  damaged.FileName.Length = 20;
  std::string text;
  AppendEntry(text, damaged, "    ", false);
  EXPECT_EQ(text.substr(0, 23), "ABCDEFGHIJKL    U/L on ");
}

TEST(ListWriterTest, AreaOutsideTheAlphabetIsNamedByItsCharacter) {
  BoardConfig config;
  board::SetAreaName(config, 'Z', "Last area");
  struct Case {
    std::string area;
    std::string name;
  } cases[] = {{"Z", "Last area"}, {"a", "Area a"}, {"[", "Area ["}, {"\x01", "Area \x01"}};
  for (const Case& c : cases) {
    std::string text;
    FileInfoRecord record = board::MakeRecord({.Area = c.area});
    AppendAreaHeader(text, record, config);
    EXPECT_EQ(text, " \r\n[-]  [-]  [-]  " + c.name + "  [-]  [-]  [-]\r\n \r\n");
  }
}

TEST(ListWriterTest, RecordsOrderByAreaThenNameAsBytes) {
  auto less = [](board::RecordFields a, board::RecordFields b) {
    FileInfoRecord x = board::MakeRecord(a);
    FileInfoRecord y = board::MakeRecord(b);
    return RecordLess(&x, &y);
  };
  EXPECT_TRUE(less({.Area = "A", .FileName = "ZZZ"}, {.Area = "B", .FileName = "AAA"}));
  EXPECT_FALSE(less({.Area = "B", .FileName = "AAA"}, {.Area = "A", .FileName = "ZZZ"}));
  EXPECT_TRUE(less({.Area = "A", .FileName = "A.ZIP"}, {.Area = "A", .FileName = "AB.ZIP"}));
  EXPECT_TRUE(less({.Area = "A", .FileName = "Z"}, {.Area = "A", .FileName = "a"}));
  EXPECT_TRUE(less({.Area = " ", .FileName = "Z"}, {.Area = "A", .FileName = "A"}));
  EXPECT_TRUE(less({.Area = "", .FileName = "Z"}, {.Area = " ", .FileName = "A"}));
  EXPECT_FALSE(less({.Area = "A", .FileName = "SAME"}, {.Area = "A", .FileName = "SAME"}));
}

TEST(ListWriterTest, RecordLessIsTheShortStringOrderOfAreaThenName) {
  // Stored names of every length up to past the capacity, bytes beyond the stored length that
  // differ, high bytes, and many shared prefixes: the order is exactly that of comparing the
  // stored texts.
  std::mt19937 random(2024);
  const std::string alphabet = std::string("AB.Z") + '\0' + "\x7f\x80\xe9\xff";
  auto randomRecord = [&] {
    FileInfoRecord record;
    record.Area.Length = static_cast<std::uint8_t>(random() % 3);  // 2: beyond the capacity
    record.Area.Chars[0] = alphabet[random() % alphabet.size()];
    record.FileName.Length = static_cast<std::uint8_t>(random() % 16);
    for (char& c : record.FileName.Chars) c = alphabet[random() % alphabet.size()];
    // Most names share a start of up to eleven bytes with others, so that every place decides.
    const std::size_t shared = random() % 12;
    for (std::size_t k = 0; k < shared && random() % 4 != 0; ++k) record.FileName.Chars[k] = 'A';
    return record;
  };
  std::vector<FileInfoRecord> records;
  for (int n = 0; n < 400; ++n) records.push_back(randomRecord());
  int less = 0;
  for (const FileInfoRecord& a : records) {
    for (const FileInfoRecord& b : records) {
      int area = platform::CompareText(a.Area.View(), b.Area.View());
      bool expected =
          area != 0 ? area < 0 : platform::TextLess(a.FileName.View(), b.FileName.View());
      ASSERT_EQ(RecordLess(&a, &b), expected)
          << "'" << a.Area.Text() << "' '" << a.FileName.Text() << "' against '" << b.Area.Text()
          << "' '" << b.FileName.Text() << "'";
      less += expected;
    }
  }
  EXPECT_GT(less, 40000);  // both answers occur
  EXPECT_LT(less, 120000);
}

TEST(ListWriterTest, DateKeysAndCenturyWidening) {
  struct KeyCase {
    std::string date, key;
  } keys[] = {{"06/15/88", "88/06/15"},
              {"6/5/88", "/6/5/88"},
              {"M/D/YY", "/M/D/YY"},
              {"12/31", "/12/31"},
              {"", "/"},
              {"1/1/1", "/1/1/1"}};
  for (const KeyCase& c : keys) EXPECT_EQ(DateKey(c.date), c.key) << c.date;

  struct BoundCase {
    std::string key, bound;
    bool passes;
  } bounds[] = {
      {"99/12/31", "26/12/01", false},  // the 1990s are before this month
      {"26/12/05", "26/12/01", true},  {"26/12/01", "26/12/01", true},
      {"68/01/01", "69/01/01", true},  // 2068 is after 1969
      {"00/01/01", "99/12/31", true},  {"88/06/15", "88/06/15", true},
      {"/12/31", "26/12/01", false},   {"/12/31", "", true},
      {"88/06/15", "/", true},         {"/12/31", "/", true},
      {"x1/01/01", "26/12/01", true},  // not a two-digit year: compared as it stands
  };
  for (const BoundCase& c : bounds)
    EXPECT_EQ(KeyAtOrAbove(c.key, c.bound), c.passes) << c.key << " vs " << c.bound;
  EXPECT_EQ(WidenedKey("69/01/01"), "1969/01/01");
  EXPECT_EQ(WidenedKey("68/01/01"), "2068/01/01");
  EXPECT_EQ(WidenedKey("/1/1"), "/1/1");
}

}  // namespace
}  // namespace lister
