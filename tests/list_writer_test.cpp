// The record order and the date keys, unit by unit.
#include "lists/list_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "board/date_key.h"
#include "lists/list_rule.h"
#include "sample_board/board_table.h"
#include "test_support.h"

namespace roster {
namespace {

TEST(ListWriterTest, RecordsOrderByAreaThenNameAsBytes) {
  auto less = [](sample_board::RecordFields a, sample_board::RecordFields b) {
    FileInfoRecord x = sample_board::MakeRecord(a);
    FileInfoRecord y = sample_board::MakeRecord(b);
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
      int area = text::CompareText(a.Area.View(), b.Area.View());
      bool expected = area != 0 ? area < 0 : text::TextLess(a.FileName.View(), b.FileName.View());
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
  } keys[] = {{"03/12/89", "89/03/12"}, {"06/15/88", "88/06/15"}, {"6/5/88", "/6/5/88"},
              {"M/D/YY", "/M/D/YY"},    {"12/31", "/12/31"},      {"", "/"},
              {"1/1/1", "/1/1/1"}};
  for (const KeyCase& c : keys) EXPECT_EQ(DateKey(c.date).View(), c.key) << c.date;

  struct BoundCase {
    std::string key, bound;
    bool passes;
  } bounds[] = {
      {"99/12/31", "26/12/01", false},  // the 1990s are before this month
      {"26/12/05", "26/12/01", true},
      {"26/12/01", "26/12/01", true},
      {"68/01/01", "69/01/01", true},  // 2068 is after 1969
      {"00/01/01", "99/12/31", true},
      {"88/06/15", "88/06/15", true},
      {"/12/31", "26/12/01", false},
      {"/12/31", "", true},
      {"88/06/15", "/", true},
      {"/12/31", "/", true},
      {"x1/01/01", "26/12/01", true},           // not a two-digit year: compared as it stands
      {"88/06/15", "88/06/15 and more", true},  // only the first 8 characters count
  };
  for (const BoundCase& c : bounds)
    EXPECT_EQ(KeyAtOrAbove(WidenedKey(c.key), WidenedKey(c.bound)), c.passes)
        << c.key << " vs " << c.bound;
  EXPECT_EQ(WidenedKey("69/01/01").View(), "1969/01/01");
  EXPECT_EQ(WidenedKey("68/01/01").View(), "2068/01/01");
  EXPECT_EQ(WidenedKey("/1/1").View(), "/1/1");
}

TEST(ListWriterTest, ListsTakingAppliesStatusExclusionAndEachListsBound) {
  ListRule rule;
  rule.NoListAreas = "XQ";
  rule.FirstList = SinceList;
  rule.Bounds[SinceList] = WidenedKey("88/06/15");
  rule.Bounds[MonthlyList] = WidenedKey("89/03/01");
  rule.Bounds[AllList] = WidenedKey("");
  const unsigned all = ListBit(AllList);
  const unsigned sinceAndAll = ListBit(SinceList) | all;
  const unsigned every = ListBit(SinceList) | ListBit(MonthlyList) | all;
  struct Case {
    sample_board::RecordFields fields;
    unsigned lists;
  } cases[] = {
      {{.Area = "A", .UploadDate = "03/12/89"}, every},
      {{.Area = "A", .UploadDate = "03/01/89"}, every},        // on the monthly bound
      {{.Area = "A", .UploadDate = "02/28/89"}, sinceAndAll},  // before it
      {{.Area = "A", .UploadDate = "06/15/88"}, sinceAndAll},  // on the new-since bound
      {{.Area = "A", .UploadDate = "06/14/88"}, all},
      {{.Area = "A", .UploadDate = "01/01/05"}, every},  // 2005 is after 1989
      {{.Area = "A", .UploadDate = "6/5/88"}, all},      // a key that begins with "/"
      {{.Area = "A", .UploadDate = "03/12/89", .Status = 1}, 0},
      {{.Area = "X", .UploadDate = "03/12/89"}, 0},
      {{.Area = "Q", .UploadDate = "03/12/89"}, 0},
      {{.Area = "x", .UploadDate = "03/12/89"}, every},  // letter case counts
      {{.Area = "", .UploadDate = "03/12/89"}, 0},       // an empty area is always excluded
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListsTaking(sample_board::MakeRecord(c.fields), rule), c.lists)
        << "'" << c.fields.Area << "' " << c.fields.UploadDate << " status " << c.fields.Status;
  }
  // Lists before the first in use take nothing, whatever their bound.
  rule.FirstList = MonthlyList;
  EXPECT_EQ(ListsTaking(sample_board::MakeRecord({.Area = "A", .UploadDate = "06/15/88"}), rule),
            all);
}

}  // namespace
}  // namespace roster
