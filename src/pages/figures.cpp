// Counts, sizes, dates and moments written for readers.
#include "pages/figures.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "board/date_key.h"
#include "text/short_string.h"

namespace roster {
namespace {

// Turns counts, byte sizes, stored dates and moments into text for the pages and the feed. Each
// public function appends to the caller's string and keeps no state, so calls can come in any
// order. Sizes are rounded to whole bytes first and then written exactly or with a unit; both ways
// share WholeDigits for the digits and AppendGroupedDigits for the commas. AppendIsoDate is the
// one that can refuse its input, and it then leaves the string untouched.
constexpr const char* Units[] = {"KB", "MB", "GB", "TB"};
constexpr int UnitCount = sizeof Units / sizeof Units[0];

// The digits of a whole number (at most about 1.8e308) with separators, from its fixed text.
void AppendGroupedDigits(std::string& out, std::string_view digits) {
  // The first group takes what is left over from groups of three: "1234567" has 7 digits, so the
  // lead is 1 and the result "1,234,567". For 6 digits the lead is 3, which avoids a comma in
  // front.
  const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits.substr(0, lead));
  for (std::size_t at = lead; at < digits.size(); at += 3) {
    out.push_back(',');
    out.append(digits.substr(at, 3));
  }
}

// A non-negative whole double's digits, every one written, into text (the rows' sizes take the
// integer path; only a sum beyond 64 bits takes the floating-point one).
std::string_view WholeDigits(double whole, char (&text)[400]) {
  // The limit lies below the largest 64-bit value, so the conversion cannot overflow. Beyond it
  // the fixed form is used; the largest double has 309 digits, which the 400 characters hold.
  if (whole < 9.0e18) {
    const auto result = std::to_chars(text, text + sizeof text, static_cast<std::uint64_t>(whole));
    return std::string_view(text, static_cast<std::size_t>(result.ptr - text));
  }
  const auto result = std::to_chars(text, text + sizeof text, whole, std::chars_format::fixed, 0);
  return std::string_view(text, static_cast<std::size_t>(result.ptr - text));
}

// Whole sizes below this take the integer path of AppendSizeWithUnit and AppendExactBytes: every
// quotient by a power of 1024, and ten times it, is exact in a double below it, so the integer
// rounding gives the text that the floating-point one gives.
constexpr double WholeSizeLimit = 562949953421312.0;  // 2^49

// The days of a month (1 to 12) of a Gregorian year, by the leap-year rule.
int DaysOfMonth(int year, int month) {
  constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : Days[month - 1];
}

// The whole number of bytes with separators and " bytes" (" byte" for one).
void AppendWholeExactBytes(std::string& out, std::uint64_t bytes) {
  char text[20];
  const auto result = std::to_chars(text, text + sizeof text, bytes);
  AppendGroupedDigits(out, std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
  out.append(bytes == 1 ? " byte" : " bytes");
}

// AppendSizeWithUnit for a whole number of bytes below WholeSizeLimit, in integer arithmetic:
// the quotient by 1024 to the power n rounded half up is (bytes + half of it) shifted right.
void AppendWholeSizeWithUnit(std::string& out, std::uint64_t bytes) {
  if (bytes < 1024) {
    AppendWholeExactBytes(out, bytes);
    return;
  }
  int unit = 0;
  int shift = 10;
  const auto rounded = [&bytes](int by) { return (bytes + (std::uint64_t{1} << (by - 1))) >> by; };
  while (unit + 1 < UnitCount && rounded(shift) >= 1024) {
    shift += 10;
    ++unit;
  }
  const std::uint64_t tenths = (bytes * 10 + (std::uint64_t{1} << (shift - 1))) >> shift;
  if (tenths < 100) {
    out.push_back(static_cast<char>('0' + tenths / 10));
    out.push_back('.');
    out.push_back(static_cast<char>('0' + tenths % 10));
  } else {
    char text[20];
    const auto result = std::to_chars(text, text + sizeof text, rounded(shift));
    AppendGroupedDigits(out, std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
  }
  out.push_back(' ');
  out.append(Units[unit]);
}

// Returns -1 unless both characters are digits. The caller must make sure that at + 1 is inside
// the text.
int TwoDigits(std::string_view text, std::size_t at) {
  const char high = text[at];
  const char low = text[at + 1];
  if (high < '0' || high > '9' || low < '0' || low > '9') return -1;
  return (high - '0') * 10 + (low - '0');
}

void AppendOffset(std::string& out, int utcOffsetMinutes) {
  // The sign is written separately, since -30 / 60 is 0 and would lose it. -210 gives "-03:30".
  const int magnitude = std::abs(utcOffsetMinutes);
  out.push_back(utcOffsetMinutes < 0 ? '-' : '+');
  out.append(text::ZeroPadded(magnitude / 60, 2));
  out.push_back(':');
  out.append(text::ZeroPadded(magnitude % 60, 2));
}

void AppendDateAndTime(std::string& out, int year, int month, int day, int hours, int minutes,
                       char between) {
  out.append(text::ZeroPadded(year, 4));
  out.push_back('-');
  out.append(text::ZeroPadded(month, 2));
  out.push_back('-');
  out.append(text::ZeroPadded(day, 2));
  out.push_back(between);
  out.append(text::ZeroPadded(hours, 2));
  out.push_back(':');
  out.append(text::ZeroPadded(minutes, 2));
}

}  // namespace

void AppendGroupedCount(std::string& out, std::int64_t count) {
  if (count < 0) out.push_back('-');
  // Negating in unsigned arithmetic also works for the smallest 64-bit number, whose positive
  // value does not fit a signed one.
  const std::uint64_t magnitude =
      count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  // The largest unsigned 64-bit number has exactly 20 digits.
  char text[20];
  const auto result = std::to_chars(text, text + sizeof text, magnitude);
  AppendGroupedDigits(out, std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
}

void AppendExactBytes(std::string& out, double bytes) {
  const double whole = std::round(bytes) + 0.0;  // + 0.0 turns a negative zero into 0
  if (whole >= 0 && whole < WholeSizeLimit) {
    AppendWholeExactBytes(out, static_cast<std::uint64_t>(whole));
    return;
  }
  if (whole < 0) out.push_back('-');
  char text[400];
  const std::string_view digits = WholeDigits(std::fabs(whole), text);
  AppendGroupedDigits(out, digits);
  out.append(digits == "1" ? " byte" : " bytes");
}

void AppendSizeWithUnit(std::string& out, double bytes) {
  const double whole = std::round(bytes) + 0.0;
  if (whole >= 0 && whole < WholeSizeLimit) {
    AppendWholeSizeWithUnit(out, static_cast<std::uint64_t>(whole));
    return;
  }
  if (std::fabs(whole) < 1024) {
    AppendExactBytes(out, whole);
    return;
  }
  if (whole < 0) out.push_back('-');
  double value = std::fabs(whole) / 1024;
  int unit = 0;
  // The unit is the largest that leaves at least 1; a value that rounds to 1,024 moves up one.
  while (unit + 1 < UnitCount && std::round(value) >= 1024) {
    value /= 1024;
    ++unit;
  }
  const double tenths = std::round(value * 10);
  if (tenths < 100) {
    const int shownTenths = static_cast<int>(tenths);
    out.push_back(static_cast<char>('0' + shownTenths / 10));
    out.push_back('.');
    out.push_back(static_cast<char>('0' + shownTenths % 10));
  } else {
    char text[400];
    AppendGroupedDigits(out, WholeDigits(std::round(value), text));
  }
  out.push_back(' ');
  out.append(Units[unit]);
}

bool AppendIsoDate(std::string& out, std::string_view storedDate) {
  if (storedDate.size() != 8 || storedDate[2] != '/' || storedDate[5] != '/') return false;
  const int month = TwoDigits(storedDate, 0);
  const int day = TwoDigits(storedDate, 3);
  const int year = TwoDigits(storedDate, 6);
  if (month < 1 || month > 12 || day < 1 || year < 0) return false;
  const int wholeYear = YearOfTwoDigits(year);
  if (day > DaysOfMonth(wholeYear, month)) return false;
  // Formed in place and appended at once: this runs for two dates of every row of a page.
  char iso[10];
  const auto put = [&iso](int at, int value) {
    iso[at] = static_cast<char>('0' + value / 10);
    iso[at + 1] = static_cast<char>('0' + value % 10);
  };
  put(0, wholeYear / 100);
  put(2, wholeYear % 100);
  iso[4] = '-';
  put(5, month);
  iso[7] = '-';
  put(8, day);
  out.append(iso, sizeof iso);
  return true;
}

void AppendIsoMoment(std::string& out, int year, int month, int day, int hours, int minutes,
                     int utcOffsetMinutes) {
  AppendDateAndTime(out, year, month, day, hours, minutes, 'T');
  // The moment is known to the minute only, so the seconds are written as zero.
  out.append(":00");
  AppendOffset(out, utcOffsetMinutes);
}

void AppendReadableMoment(std::string& out, int year, int month, int day, int hours, int minutes,
                          int utcOffsetMinutes) {
  AppendDateAndTime(out, year, month, day, hours, minutes, ' ');
  out.append(" UTC");
  // An offset of 120 reads "UTC+02:00" and zero reads just "UTC", while AppendIsoMoment writes
  // "+00:00" for zero.
  if (utcOffsetMinutes != 0) AppendOffset(out, utcOffsetMinutes);
}

}  // namespace roster
