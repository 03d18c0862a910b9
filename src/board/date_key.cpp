// Date keys and their widening by the century rule.
#include "board/date_key.h"

#include <cassert>
#include <cstring>

namespace roster {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Characters 7 and 8, "/", characters 1 to 6, cut to 8.
text::ShortString<DateKeyCapacity> DateKey(std::string_view uploadDate) {
  // One more than the capacity: 2 year characters, the slash and 6 more make 9. For 12/01/25 that
  // is "25/12/01/", and the cut drops the last slash.
  char key[DateKeyCapacity + 1];
  std::string_view year = text::PieceOf(uploadDate, 7, 2);
  std::string_view monthAndDay = text::PieceOf(uploadDate, 1, 6);
  std::size_t length = 0;
  for (char c : year) key[length++] = c;
  key[length++] = '/';
  for (char c : monthAndDay) key[length++] = c;
  return text::ShortString<DateKeyCapacity>(std::string_view(key, length));
}

WidenedKey::WidenedKey(std::string_view key) {
  // Cutting first bounds Length: 2 century characters and 8 of the key just fill Chars, as when
  // 88/06/15 becomes 1988/06/15.
  key = key.substr(0, DateKeyCapacity);
  if (key.size() >= 2 && IsDigit(key[0]) && IsDigit(key[1])) {
    const int twoDigits = (key[0] - '0') * 10 + (key[1] - '0');
    std::memcpy(Chars, YearOfTwoDigits(twoDigits) < 2000 ? "19" : "20", 2);
    Length = 2;
  }
  for (char c : key) Chars[Length++] = c;
  assert(Length <= sizeof Chars);
}

// An equal key passes. Widening puts 99/12/31 before 00/01/01, as 1999 and 2000.
bool KeyAtOrAbove(const WidenedKey& key, const WidenedKey& bound) {
  return !text::TextLess(key.View(), bound.View());
}

std::string DateKeyOf(int year, int month, int day) {
  // The second remainder keeps negative years in 0 to 99: -1 gives 99.
  const int lastTwoDigits = (year % 100 + 100) % 100;
  return text::ZeroPadded(lastTwoDigits, 2) + "/" + text::ZeroPadded(month, 2) + "/" +
         text::ZeroPadded(day, 2);
}

}  // namespace roster
