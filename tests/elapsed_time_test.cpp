// ElapsedTime's borrows and odd fields, and the form of TimeOfDay.
#include "run/elapsed_time.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace roster {
namespace {

TEST(ElapsedTimeTest, Differences) {
  struct Case {
    const char* start;
    const char* end;
    const char* elapsed;
  } cases[] = {
      {"10:00:00.00", "10:00:00.00", "00:00:00.00"},
      {"10:00:00.50", "10:00:01.25", "00:00:00.75"},
      {"23:59:59.99", "00:00:00.01", "00:00:00.02"},  // across midnight
      {"10:00:00.00", "09:59:59.00", "23:59:59.00"},  // the clock set back
      {"12:00:00.00", "12:00:00.00", "00:00:00.00"},  // a whole day later
      {"00:75:00.00", "01:00:00.00", "00:-15:00.00"},
      {"xx:yy:zz.ww", "01:02:03.04", "01:02:03.04"},  // unreadable start counts as zeros
      {" 1:+2:$A.-0", "02:04:20.00", "01:02:10.00"},  // spaces, sign and hexadecimal read
      {"1 :2 :3 .4 ", "05:05:05.05", "05:05:05.05"},  // a trailing space makes a field 0
      {"", "", "00:00:00.00"},
      {"-:$:+:", "00:00:00.00", "00:00:00.00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ElapsedTime(c.start, c.end), c.elapsed) << c.start << " -> " << c.end;
}

TEST(TimeOfDayTest, TwoDigitFieldsFromOneReading) {
  {
    platform::ScopedClock clock({7, 5, 9, 3});
    {
      platform::ScopedClock later({23, 59, 59, 99});
      EXPECT_EQ(TimeOfDay(), "23:59:59.99");
    }
    EXPECT_EQ(TimeOfDay(), "07:05:09.03");  // the outer guard's reading again
  }
  std::string now = TimeOfDay();
  ASSERT_EQ(now.size(), 11u);
  EXPECT_EQ(now[2], ':');
  EXPECT_EQ(now[5], ':');
  EXPECT_EQ(now[8], '.');
}

TEST(CalendarTest, AGuardFixesTheCalendarForItsLifeOnly) {
  {
    platform::ScopedCalendar calendar({1988, 6});
    EXPECT_EQ(platform::ReadCalendar().Year, 1988);
    EXPECT_EQ(platform::ReadCalendar().Month, 6);
  }
  EXPECT_NE(platform::ReadCalendar().Year, 1988);
}

}  // namespace
}  // namespace roster
