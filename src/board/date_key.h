// Date keys: an upload date's MM/DD/YY turned into YY/MM/DD, which compares in date order within
// one century, the century rule that places two-digit years, and the widened key with the century
// before it, by which the lists' lower bounds are compared.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/short_string.h"

namespace roster {

constexpr int DateKeyCapacity = 8;

// The century rule of two-digit years: 69 to 99 stand for 1969 to 1999, 00 to 68 for 2000 to 2068.
constexpr int FirstTwoDigitYear = 1969;
constexpr int LastTwoDigitYear = FirstTwoDigitYear + 99;

// The year that two digits (0 to 99) stand for by that rule.
constexpr int YearOfTwoDigits(int twoDigits) {
  return twoDigits >= FirstTwoDigitYear % 100 ? 1900 + twoDigits : 2000 + twoDigits;
}

// The date key YY/MM/DD of an upload date stored as MM/DD/YY: characters 7 and 8, "/",
// characters 1 to 6, whatever they hold; a shorter text gives a shorter key. Never fails.
text::ShortString<DateKeyCapacity> DateKey(std::string_view uploadDate);

// A date key with its century put before it, held in place: a key whose first two characters
// are digits gets its century by the rule above, so keys of both centuries compare in date
// order; any other key stays as it is. Only the first 8 characters of the key count.
struct WidenedKey {
  char Chars[2 + DateKeyCapacity];
  std::size_t Length = 0;  // Invariant: at most 2 + DateKeyCapacity

  WidenedKey() = default;
  explicit WidenedKey(std::string_view key);
  std::string_view View() const { return std::string_view(Chars, Length); }
};

// True when the key passes a list's lower bound: not less than it, both widened.
bool KeyAtOrAbove(const WidenedKey& key, const WidenedKey& bound);

// The date key YY/MM/DD of a date given as numbers: the year's last two digits, month and day
// (1 to 12, 1 to 31) with two digits each.
std::string DateKeyOf(int year, int month, int day);

}  // namespace roster
