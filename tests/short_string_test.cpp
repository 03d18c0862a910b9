// ShortString capacity, ordering, search, pieces, joins, the writing-with-width rule and the
// digits of integers.
#include "text/short_string.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(ShortStringTest, AssignmentKeepsTheFirstCharactersAndViewNeverPassesTheCapacity) {
  ShortString<4> s("ABCDEFG");
  EXPECT_EQ(s.View(), "ABCD");
  EXPECT_EQ(s.Length, 4);
  s.Length = 200;  // a damaged stored length
  // View limits the stored 200 to the capacity of 4, so only the four kept characters come back.
  EXPECT_EQ(s.View(), "ABCD");
}

TEST(ShortStringTest, ComparisonIsUnsignedBytewiseWithPrefixFirst) {
  // The byte 0x80 must rank as 128, above "z" at 122; compared as signed char it would be negative
  // and the sign would flip.
  struct Case {
    std::string a, b;
    int sign;
  } cases[] = {
      {"", "", 0},         {"", "A", -1},       {"AB", "ABC", -1},
      {"B", "AB", 1},      {"a", "B", 1},       {"\x80", "z", 1},
      {"\xff", "\x01", 1}, {"A.ZIP", "AB", -1}, {"89/03/12", "89/03/12", 0},
  };
  for (const Case& c : cases) {
    int result = CompareText(c.a, c.b);
    // Only the sign of the result is fixed, so any positive or negative value passes.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(ShortStringTest, SearchPieceAndJoin) {
  // Positions count from 1, which leaves 0 to mean not found.
  EXPECT_EQ(FindText("", "anything"), 1);
  EXPECT_EQ(FindText("", ""), 1);
  EXPECT_EQ(FindText("/X:", "-/X:/X:"), 2);
  EXPECT_EQ(FindText("/x:", "/X:"), 0);
  EXPECT_EQ(PieceOf("ABCDEF", 0, 2), "AB");
  // A start below 1 is raised to 1 and the count stays 3.
  EXPECT_EQ(PieceOf("ABCDEF", -5, 3), "ABC");
  EXPECT_EQ(PieceOf("ABCDEF", 7, 1), "");
  EXPECT_EQ(PieceOf("ABCDEF", 5, 100), "EF");
  EXPECT_EQ(PieceOf("ABCDEF", 2, 0), "");
  // The 300 characters are cut to 255.
  EXPECT_EQ(JoinText(std::string(200, 'a'), std::string(100, 'b')).size(), 255u);
  EXPECT_EQ(JoinText("ab", "cd"), "abcd");
}

TEST(ShortStringTest, WritingWithWidth) {
  std::string out;
  AppendTextWithWidth(out, "abc", 5);
  // The width is a minimum: longer text is appended whole.
  AppendTextWithWidth(out, "toolong", 3);
  EXPECT_EQ(out, "  abctoolong");
  EXPECT_EQ(IntText(0), "0");
  EXPECT_EQ(IntText(-25536), "-25536");
}

TEST(ShortStringTest, ZeroPaddedDigits) {
  // Zeros go before the sign too: "-7" has two characters, so width 3 adds one zero in front.
  struct Case {
    long long value;
    int width;
    std::string text;
  } cases[] = {
      {7, 2, "07"},      {0, 2, "00"}, {59, 2, "59"},  {123, 2, "123"},
      {2024, 4, "2024"}, {5, 0, "5"},  {-7, 3, "0-7"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZeroPadded(c.value, c.width), c.text) << c.value << " in " << c.width;
}

}  // namespace
}  // namespace text
