// Day numbers of the Gregorian calendar. The year is taken to start on 1 March, so that the leap
// day is the last day of a year and the months from March on have a fixed pattern of lengths; a
// 400-year era holds exactly 146097 days.
#include "lister/civil_date.h"

namespace lister {
namespace {

constexpr long DaysPerEra = 146097;              // 400 years
constexpr long DaysFromEraStartTo1970 = 719468;  // 1 March of the year 0 to 1 January 1970

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Division that rounds toward minus infinity, so that days before the year 0 fall into their era.
long FloorDivide(long value, long divisor) {
  return (value >= 0 ? value : value - (divisor - 1)) / divisor;
}

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int Lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : Lengths[month - 1];
}

bool IsRealDate(const CivilDate& date) {
  return date.Month >= 1 && date.Month <= 12 && date.Day >= 1 &&
         date.Day <= DaysInMonth(date.Year, date.Month);
}

long DayNumber(const CivilDate& date) {
  // January and February count as months 10 and 11 of the year before.
  const long year = date.Month <= 2 ? date.Year - 1L : date.Year;
  const long era = FloorDivide(year, 400);
  const long yearOfEra = year - era * 400;                               // 0 to 399
  const long monthFromMarch = (date.Month + 9) % 12;                     // March 0 ... February 11
  const long dayOfYear = (153 * monthFromMarch + 2) / 5 + date.Day - 1;  // 0 to 365
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * DaysPerEra + dayOfEra - DaysFromEraStartTo1970;
}

CivilDate DateOfDayNumber(long day) {
  const long fromEraStart = day + DaysFromEraStartTo1970;
  const long era = FloorDivide(fromEraStart, DaysPerEra);
  const long dayOfEra = fromEraStart - era * DaysPerEra;  // 0 to 146096
  const long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / (DaysPerEra - 1)) / 365;
  const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long monthFromMarch = (5 * dayOfYear + 2) / 153;
  const long dayOfMonth = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  const long month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return CivilDate{static_cast<int>(year), static_cast<int>(month), static_cast<int>(dayOfMonth)};
}

CivilDate DaysBefore(const CivilDate& date, long days) {
  return DateOfDayNumber(DayNumber(date) - days);
}

}  // namespace lister
