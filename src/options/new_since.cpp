// The forms of the /N: value, the keys they give, and the warnings for values of no accepted form
// and for years that two digits cannot hold.
#include "options/new_since.h"

#include <optional>
#include <string>

#include "board/date_key.h"
#include "text/short_string.h"

namespace roster {
namespace {

constexpr int ValueStart = 4;  // the value starts at the parameter's fourth character
constexpr int ParameterCapacity = 255;
constexpr int MostDaysBackDigits = 4;
constexpr const char* AcceptedForms = "MM/DD/YY, MM/DD/YYYY, YYYY-MM-DD or -DAYS (1 to 4 digits)";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the text has the shape of the pattern, in which '9' stands for any digit and every
// other character for itself.
bool HasShape(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (pattern[i] == '9' ? !IsDigit(text[i]) : text[i] != pattern[i]) return false;
  }
  return true;
}

bool AllDigits(std::string_view text) {
  for (char c : text)
    if (!IsDigit(c)) return false;
  return !text.empty();
}

// The number that a run of digits spells.
int NumberOf(std::string_view digits) {
  int number = 0;
  for (char c : digits) number = number * 10 + (c - '0');
  return number;
}

struct DateRead {
  CivilDate Date;
  bool FullYear;  // the year came as four digits, or from counting days back
};

// The date that the value spells in one of the accepted forms, if it is a real date.
std::optional<DateRead> DateOfValue(std::string_view value, const CivilDate& today) {
  std::optional<DateRead> read;
  if (HasShape(value, "99/99/99")) {
    read = DateRead{{YearOfTwoDigits(NumberOf(value.substr(6, 2))), NumberOf(value.substr(0, 2)),
                     NumberOf(value.substr(3, 2))},
                    false};
  } else if (HasShape(value, "99/99/9999")) {
    read = DateRead{
        {NumberOf(value.substr(6, 4)), NumberOf(value.substr(0, 2)), NumberOf(value.substr(3, 2))},
        true};
  } else if (HasShape(value, "9999-99-99")) {
    read = DateRead{
        {NumberOf(value.substr(0, 4)), NumberOf(value.substr(5, 2)), NumberOf(value.substr(8, 2))},
        true};
  } else if (value.size() <= 1 + MostDaysBackDigits && value.substr(0, 1) == "-" &&
             AllDigits(value.substr(1))) {
    read = DateRead{DaysBefore(today, NumberOf(value.substr(1))), true};
  }
  if (read && !IsRealDate(read->Date)) read.reset();
  return read;
}

// The key of a value of no accepted form, from fixed places of the parameter "/N:MM/DD/YY":
// characters 10 and 11, "/", characters 4 to 8, so that MM/DD/YY becomes YY/MM/DD. When
// characters 10 to 13 are all digits (MM/DD/YYYY) the year is taken from characters 12 and 13.
std::string KeyOfParameter(std::string_view s) {
  std::string_view year = text::PieceOf(s, 10, 2);
  std::string_view longYear = text::PieceOf(s, 10, 4);
  if (longYear.size() == 4 && AllDigits(longYear)) year = text::PieceOf(s, 12, 2);
  return text::JoinText(text::JoinText(year, "/"), text::PieceOf(s, 4, 5));
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

NewSinceSetting ReadNewSince(std::string_view parameter, const CivilDate& today) {
  const std::string_view value = text::PieceOf(parameter, ValueStart, ParameterCapacity);
  std::optional<DateRead> read = DateOfValue(value, today);
  NewSinceSetting setting;
  if (!read) {
    setting.Key = KeyOfParameter(parameter);
    setting.Warning = Quoted(parameter) + " is not a real date in one of the forms " +
                      AcceptedForms + "; the new-since date is " + Quoted(setting.Key) +
                      ", taken as it stands; write the date in one of those forms";
    return setting;
  }
  setting.Key = DateKeyOf(read->Date.Year, read->Date.Month, read->Date.Day);
  const int year = read->Date.Year;
  if (read->FullYear && (year < FirstTwoDigitYear || year > LastTwoDigitYear)) {
    setting.Warning = Quoted(parameter) + ": a year before " + std::to_string(FirstTwoDigitYear) +
                      " or after " + std::to_string(LastTwoDigitYear) +
                      " cannot be given, as only its last two digits are kept; the new-since " +
                      "date is " + Quoted(setting.Key) + ", which stands for " +
                      std::string(WidenedKey(setting.Key).View());
  }
  return setting;
}

}  // namespace roster
