// Counting days back across month, year and leap-day boundaries, and which numbers make a real
// date.
#include "board/civil_date.h"

#include <gtest/gtest.h>

namespace roster {
namespace {

// Two tables pin down the calendar arithmetic of DaysBefore and the date check of IsRealDate. Each
// test walks its rows, makes one call per row and puts the date in the failure text, so a broken
// row names itself. The century years 2000 and 2100 appear in both, since one has a 29 February
// and the other has not.
TEST(CivilDateTest, CountingDaysBackCrossesMonthsYearsAndLeapDays) {
  struct Case {
    CivilDate from;
    long days;
    CivilDate expected;
  } cases[] = {
      {{2026, 12, 22}, 0, {2026, 12, 22}},     {{2026, 12, 22}, 7, {2026, 12, 15}},
      {{2026, 3, 1}, 1, {2026, 2, 28}},        {{2024, 3, 1}, 1, {2024, 2, 29}},
      {{2000, 3, 1}, 1, {2000, 2, 29}},        {{2100, 3, 1}, 1, {2100, 2, 28}},
      {{2027, 1, 1}, 1, {2026, 12, 31}},       {{2026, 12, 22}, 365, {2025, 12, 22}},
      {{2026, 12, 22}, 9999, {1999, 8, 7}},    {{1970, 1, 1}, 1, {1969, 12, 31}},
      {{2026, 12, 22}, 20819, {1969, 12, 22}},
  };
  for (const Case& c : cases) {
    const CivilDate got = DaysBefore(c.from, c.days);
    // The fields are compared one by one. The 20819-day row lands ten days before 1970-01-01,
    // where a count of days from that date is negative.
    EXPECT_TRUE(got.Year == c.expected.Year && got.Month == c.expected.Month &&
                got.Day == c.expected.Day)
        << c.days << " days before " << c.from.Year << "-" << c.from.Month << "-" << c.from.Day
        << " gave " << got.Year << "-" << got.Month << "-" << got.Day;
  }
}

TEST(CivilDateTest, RealDatesKeepToTheMonthLengthsAndLeapYears) {
  // Zero and too-large values stand beside the leap-year rows, so both ends of the month range are
  // covered.
  struct Case {
    CivilDate date;
    bool real;
  } cases[] = {
      {{2024, 2, 29}, true},  {{2026, 2, 29}, false}, {{2000, 2, 29}, true},
      {{2100, 2, 29}, false}, {{1969, 2, 29}, false}, {{2026, 4, 31}, false},
      {{2026, 12, 31}, true}, {{2026, 13, 1}, false}, {{2026, 0, 1}, false},
      {{2026, 1, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsRealDate(c.date), c.real)
        << c.date.Year << "-" << c.date.Month << "-" << c.date.Day;
}

}  // namespace
}  // namespace roster
