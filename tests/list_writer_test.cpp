// The list writer's record order: by area, then by name, as bytes.
#include "lists/list_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sample_board/board_table.h"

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

}  // namespace
}  // namespace roster
