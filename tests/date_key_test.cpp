// The date keys: an upload date turned into YY/MM/DD, the century rule that widens a key of a
// two-digit year, and the comparison of a widened key with a list's lower bound.
#include "board/date_key.h"

#include <gtest/gtest.h>

#include <string>

namespace roster {
namespace {

TEST(DateKeyTest, KeysAndCenturyWidening) {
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

TEST(DateKeyTest, TheCenturyRuleAndTheKeyOfADateGivenAsNumbers) {
  struct YearCase {
    int twoDigits, year;
  } years[] = {{0, 2000}, {26, 2026}, {68, 2068}, {69, 1969}, {88, 1988}, {99, 1999}};
  for (const YearCase& c : years) EXPECT_EQ(YearOfTwoDigits(c.twoDigits), c.year) << c.twoDigits;
  EXPECT_EQ(LastTwoDigitYear, 2068);

  struct NumbersCase {
    int year, month, day;
    std::string key;
  } numbers[] = {{1988, 6, 15, "88/06/15"},
                 {2026, 12, 1, "26/12/01"},
                 {2000, 1, 5, "00/01/05"},
                 {1969, 10, 31, "69/10/31"},
                 {2100, 3, 1, "00/03/01"}};
  for (const NumbersCase& c : numbers) EXPECT_EQ(DateKeyOf(c.year, c.month, c.day), c.key) << c.key;
  // A key of numbers reads back, widened, as the year it was made of within the rule's years.
  EXPECT_EQ(WidenedKey(DateKeyOf(1969, 1, 1)).View(), "1969/01/01");
  EXPECT_EQ(WidenedKey(DateKeyOf(2068, 12, 31)).View(), "2068/12/31");
}

}  // namespace
}  // namespace roster
