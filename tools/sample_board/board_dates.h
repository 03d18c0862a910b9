// Calendar days for building boards: today's date, the board's MM/DD/YY form, and the relative
// date words of a board table (today, today-N, thismonth-DD, lastmonth-DD). The calendar itself
// is the program's (board/civil_date.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "board/civil_date.h"

namespace sample_board {

using CalendarDay = roster::CivilDate;

// Today by the local clock.
CalendarDay LocalToday();

// Whether the day is a real date of the years 1 to 9999, the years a board table can write.
bool IsValidDay(const CalendarDay& day);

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
