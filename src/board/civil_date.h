// Dates of the Gregorian calendar as plain integers: whether three numbers make a real date, and
// the date some days before another. No clock and no time zone.
#pragma once

namespace roster {

struct CivilDate {
  int Year;   // the whole year: 1988, 2026
  int Month;  // 1 to 12
  int Day;    // 1 to the month's length
};

bool IsRealDate(const CivilDate& date);
// The date that many days before the date (a real one).
CivilDate DaysBefore(const CivilDate& date, long days);

}  // namespace roster
