// The list generator's side of the sort: InputRecords feeds every record of fileinfo.dat to the
// engine, RecordLess orders records by area and then name, WriteLists takes them back in order
// and writes area headers and entries into the lists in use.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/short_string.h"

namespace lister {

void InputRecords();
bool RecordLess(const void* first, const void* second);
void WriteLists();

constexpr int DateKeyCapacity = 8;

// The date key YY/MM/DD of an upload date stored as MM/DD/YY.
platform::ShortString<DateKeyCapacity> DateKey(std::string_view uploadDate);

// A date key with its century put before it, held in place: a key whose first two characters
// are digits gets "19" for 69 to 99 and "20" for 00 to 68, so keys of both centuries compare in
// date order; any other key stays as it is. Only the first 8 characters of the key count.
struct WidenedKey {
  char Chars[2 + DateKeyCapacity];
  std::size_t Length = 0;

  WidenedKey() = default;
  explicit WidenedKey(std::string_view key);
  std::string_view View() const { return std::string_view(Chars, Length); }
};

// True when the key passes a list's lower bound: not less than it, both widened.
bool KeyAtOrAbove(const WidenedKey& key, const WidenedKey& bound);

}  // namespace lister
