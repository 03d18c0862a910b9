// The board's form of a date and the expansion of relative date words.
#include "sample_board/board_dates.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace sample_board {
namespace {

// A whole decimal number from first to last, within [low, high].
std::optional<int> NumberIn(std::string_view text, int low, int high) {
  // The limit of nine characters keeps the value within an int, since 999999999 still fits. A
  // minus sign is accepted by from_chars, so a text such as "-5" is turned away only by the low
  // bound, which no caller sets below 0.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first character that is no digit, so "12x" gives 12 with the end short of
  // the text; comparing the end refuses it.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

CalendarDay DayOfMonthCut(int year, int month, int day) {
  // Day 31 asked of February 1993 becomes 28, while a day the month has is kept.
  int last = roster::DaysInMonth(year, month);
  return CalendarDay{year, month, day > last ? last : day};
}

}  // namespace

CalendarDay LocalToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The C library counts years from 1900 and months from 0.
  return CalendarDay{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

bool IsValidDay(const CalendarDay& day) {
  return day.Year >= 1 && day.Year <= 9999 && roster::IsRealDate(day);
}

std::string BoardDateText(const CalendarDay& day) {
  char text[16];
  // The remainders hold each part to two digits, so 1993 gives "93" and 2005 gives "05"; the
  // century is lost.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", day.Month % 100, day.Day % 100,
                day.Year % 100);
  return text;
}

std::optional<CalendarDay> ParseIsoDay(std::string_view text) {
  // The length is checked first, so that the fixed positions read here and below exist.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto year = NumberIn(text.substr(0, 4), 1, 9999);
  auto month = NumberIn(text.substr(5, 2), 1, 12);
  auto dayOfMonth = NumberIn(text.substr(8, 2), 1, 31);
  if (!year || !month || !dayOfMonth) return std::nullopt;
  CalendarDay day{*year, *month, *dayOfMonth};
  // The ranges above let 1993-02-30 through; only the calendar refuses it.
  if (!IsValidDay(day)) return std::nullopt;
  return day;
}

std::optional<std::string> ExpandDateWord(std::string_view text, const CalendarDay& today) {
  auto suffix = [&](std::string_view word) -> std::optional<std::string_view> {
    if (text.substr(0, word.size()) != word) return std::nullopt;
    return text.substr(word.size());
  };
  auto bad = [&]() { return std::invalid_argument("bad date word '" + std::string(text) + "'"); };

  if (auto rest = suffix("today")) {
    if (rest->empty()) return BoardDateText(today);
    if ((*rest)[0] != '-') throw bad();
    auto days = NumberIn(rest->substr(1), 0, 100000);
    if (!days) throw bad();
    return BoardDateText(roster::DaysBefore(today, *days));
  }
  for (bool previous : {false, true}) {
    auto rest = suffix(previous ? "lastmonth" : "thismonth");
    if (!rest) continue;
    if (rest->empty() || (*rest)[0] != '-') throw bad();
    auto dayOfMonth = NumberIn(rest->substr(1), 1, 31);
    if (!dayOfMonth) throw bad();
    int year = today.Year;
    int month = today.Month;
    // January steps back into December of the year before. With today at March 15, 1993,
    // "lastmonth-31" gives month 2, is cut to day 28 and becomes "02/28/93".
    if (previous && --month == 0) {
      month = 12;
      --year;
    }
    return BoardDateText(DayOfMonthCut(year, month, *dayOfMonth));
  }
  return std::nullopt;
}

}  // namespace sample_board
