// The calendar dates of the standard library, behind the plain integers that the option reading
// works with.
#include "board/civil_date.h"

#include <chrono>

namespace roster {
namespace {

std::chrono::year_month_day InCalendar(const CivilDate& date) {
  return std::chrono::year{date.Year} / std::chrono::month{static_cast<unsigned>(date.Month)} /
         std::chrono::day{static_cast<unsigned>(date.Day)};
}

}  // namespace

bool IsRealDate(const CivilDate& date) {
  // Out-of-range months and days are refused before they are narrowed to the calendar's types.
  return date.Month >= 1 && date.Month <= 12 && date.Day >= 1 && date.Day <= 31 &&
         InCalendar(date).ok();
}

CivilDate DaysBefore(const CivilDate& date, long days) {
  const std::chrono::year_month_day counted{std::chrono::sys_days{InCalendar(date)} -
                                            std::chrono::days{days}};
  return CivilDate{static_cast<int>(counted.year()), static_cast<int>(unsigned{counted.month()}),
                   static_cast<int>(unsigned{counted.day()})};
}

}  // namespace roster
