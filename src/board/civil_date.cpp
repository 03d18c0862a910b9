// The calendar dates of the standard library, behind the plain integers that the option reading
// and the sample-board tool work with.
#include "board/civil_date.h"

#include <cassert>
#include <chrono>

namespace roster {
namespace {

std::chrono::year_month_day InCalendar(const CivilDate& date) {
  return std::chrono::year{date.Year} / std::chrono::month{static_cast<unsigned>(date.Month)} /
         std::chrono::day{static_cast<unsigned>(date.Day)};
}

CivilDate OfCalendar(const std::chrono::year_month_day& date) {
  return CivilDate{static_cast<int>(date.year()), static_cast<int>(unsigned{date.month()}),
                   static_cast<int>(unsigned{date.day()})};
}

}  // namespace

bool IsRealDate(const CivilDate& date) {
  // Out-of-range months and days are refused before they are narrowed to the calendar's types.
  return date.Month >= 1 && date.Month <= 12 && date.Day >= 1 && date.Day <= 31 &&
         InCalendar(date).ok();
}

int DaysInMonth(int year, int month) {
  assert(month >= 1 && month <= 12);
  const std::chrono::year_month_day_last last{std::chrono::year{year} /
                                              std::chrono::month{static_cast<unsigned>(month)} /
                                              std::chrono::last};
  return static_cast<int>(unsigned{last.day()});
}

CivilDate DaysBefore(const CivilDate& date, long days) {
  return OfCalendar(std::chrono::year_month_day{std::chrono::sys_days{InCalendar(date)} -
                                                std::chrono::days{days}});
}

long DaysBetween(const CivilDate& from, const CivilDate& to) {
  return static_cast<long>(
      (std::chrono::sys_days{InCalendar(to)} - std::chrono::sys_days{InCalendar(from)}).count());
}

}  // namespace roster
