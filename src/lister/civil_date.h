// Dates of the Gregorian calendar as plain integers: a date to its day number and back, the
// length of a month, and whether three numbers make a real date. No clock and no time zone.
#pragma once

namespace lister {

struct CivilDate {
  int Year;   // the whole year: 1988, 2026
  int Month;  // 1 to 12
  int Day;    // 1 to the month's length
};

int DaysInMonth(int year, int month);
bool IsRealDate(const CivilDate& date);
// The number of the day counted from 1 January 1970 (day 0); earlier days are negative.
long DayNumber(const CivilDate& date);
// The date of a day number.
CivilDate DateOfDayNumber(long day);
// The date that many days before the date.
CivilDate DaysBefore(const CivilDate& date, long days);

}  // namespace lister
