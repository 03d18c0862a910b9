// Day numbers of the calendar against the standard library's calendar, over four centuries around
// the years a board's dates can name, and which numbers make a real date.
#include "lister/civil_date.h"

#include <gtest/gtest.h>

#include <chrono>

namespace lister {
namespace {

TEST(CivilDateTest, DayNumbersAndDatesAgreeWithTheStandardCalendar) {
  using namespace std::chrono;
  // 1 January 1800 to 31 December 2199.
  const long first = sys_days{year{1800} / January / 1}.time_since_epoch().count();
  const long last = sys_days{year{2199} / December / 31}.time_since_epoch().count();
  for (long day = first; day <= last; ++day) {
    const year_month_day expected{sys_days{days{day}}};
    const CivilDate date = DateOfDayNumber(day);
    ASSERT_EQ(date.Year, static_cast<int>(expected.year())) << day;
    ASSERT_EQ(date.Month, static_cast<int>(unsigned{expected.month()})) << day;
    ASSERT_EQ(date.Day, static_cast<int>(unsigned{expected.day()})) << day;
    ASSERT_EQ(DayNumber(date), day) << date.Year << "-" << date.Month << "-" << date.Day;
  }
}

TEST(CivilDateTest, RealDatesKeepToTheMonthLengthsAndLeapYears) {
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
}  // namespace lister
