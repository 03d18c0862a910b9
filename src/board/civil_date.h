// Dates of the Gregorian calendar as plain integers, for the /N: forms and the sample-board tool:
// whether three numbers make a real date, the length of a month, and counting days back and
// between two dates. No clock and no time zone.
#pragma once

namespace roster {

struct CivilDate {
  int Year;   // the whole year: 1988, 2026
  int Month;  // 1 to 12
  int Day;    // 1 to the month's length
};

// Whether the numbers make a date of the calendar (February 29 only in leap years); any month
// or day out of range gives false, never undefined behaviour.
bool IsRealDate(const CivilDate& date);

// The number of days of the month (1 to 12) of that year: 28 to 31.
int DaysInMonth(int year, int month);

// The date that many days before a real date (a negative count goes forward).
CivilDate DaysBefore(const CivilDate& date, long days);

// The days from one real date to another: negative when the second is the earlier.
long DaysBetween(const CivilDate& from, const CivilDate& to);

}  // namespace roster
