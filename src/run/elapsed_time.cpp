// TimeOfDay from the platform clock; ElapsedTime by field subtraction with borrows.
#include "run/elapsed_time.h"

#include <cstdint>

#include "platform/clock.h"
#include "text/short_string.h"

namespace roster {
namespace {

int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a field as a number: leading spaces, one optional sign, then decimal digits, or "$" and
// hexadecimal digits, to the end of the field. Anything else reads as 0.
std::int16_t FieldValue(std::string_view field) {
  std::size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  bool negative = false;
  if (at < field.size() && (field[at] == '+' || field[at] == '-')) {
    negative = field[at] == '-';
    ++at;
  }
  int base = 10;
  if (at < field.size() && field[at] == '$') {
    base = 16;
    ++at;
  }
  if (at >= field.size()) return 0;
  long value = 0;
  for (; at < field.size(); ++at) {
    int digit = DigitValue(field[at], base);
    if (digit < 0) return 0;
    value = value * base + digit;
  }
  return static_cast<std::int16_t>(negative ? -value : value);
}

std::int16_t FieldAt(std::string_view time, int position) {
  return FieldValue(text::PieceOf(time, position, 2));
}

}  // namespace

std::string TimeOfDay() {
  platform::ClockReading now = platform::ReadClock();
  return text::ZeroPadded(now.Hours, 2) + ":" + text::ZeroPadded(now.Minutes, 2) + ":" +
         text::ZeroPadded(now.Seconds, 2) + "." + text::ZeroPadded(now.Hundredths, 2);
}

std::string ElapsedTime(std::string_view start, std::string_view end) {
  int h = FieldAt(end, 1) - FieldAt(start, 1);
  int m = FieldAt(end, 4) - FieldAt(start, 4);
  int s = FieldAt(end, 7) - FieldAt(start, 7);
  int c = FieldAt(end, 10) - FieldAt(start, 10);
  if (c < 0) {
    c += 100;
    s -= 1;
  }
  if (s < 0) {
    s += 60;
    m -= 1;
  }
  if (m < 0) {
    m += 60;
    h -= 1;
  }
  if (h < 0) h += 24;
  return text::ZeroPadded(h, 2) + ":" + text::ZeroPadded(m, 2) + ":" + text::ZeroPadded(s, 2) +
         "." + text::ZeroPadded(c, 2);
}

}  // namespace roster
