// Calendar days for building boards: today's date, counting days back, the board's MM/DD/YY form,
// and the relative date words of a board table (today, today-N, thismonth-DD, lastmonth-DD).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sample_board {

struct CalendarDay {
  int Year = 2000;  // four digits
  int Month = 1;    // 1 to 12
  int Day = 1;      // 1 to the month's length
};

// Today by the local clock.
CalendarDay LocalToday();

int DaysInMonth(int year, int month);
bool IsValidDay(const CalendarDay& day);
CalendarDay DaysBefore(const CalendarDay& day, int days);
// The days from one day to a later one (negative when it is earlier).
int DaysBetween(const CalendarDay& from, const CalendarDay& to);

// MM/DD/YY with leading zeros: the form in which the board stores a date.
std::string BoardDateText(const CalendarDay& day);

// A YYYY-MM-DD text as a day, or nothing when it is not a valid date of that form.
std::optional<CalendarDay> ParseIsoDay(std::string_view text);

// Expands a relative date word into MM/DD/YY counted from today:
//   today          today
//   today-N        N days before today (N from 0 to 100000)
//   thismonth-DD   day DD (1 to 31) of today's month, cut to the month's last day
//   lastmonth-DD   day DD (1 to 31) of the month before, cut to that month's last day
// Gives nothing for text that does not begin with one of these words; throws
// std::invalid_argument for one of these words with a bad suffix ("today-x", "thismonth-40").
std::optional<std::string> ExpandDateWord(std::string_view text, const CalendarDay& today);

}  // namespace sample_board
