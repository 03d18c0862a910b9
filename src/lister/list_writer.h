// The list generator's side of the sort: InputRecords feeds every record of fileinfo.dat to the
// engine, RecordLess orders records by area and then name, WriteLists takes them back in order
// and writes area headers and entries into the lists in use.
#pragma once

#include <string>
#include <string_view>

#include "lister/board_files.h"

namespace lister {

void InputRecords();
bool RecordLess(const void* first, const void* second);
void WriteLists();

// The date key YY/MM/DD of an upload date stored as MM/DD/YY.
std::string DateKey(std::string_view uploadDate);
// A two-digit-year key with its century put before it (69 to 99: 19, 00 to 68: 20), so keys of
// both centuries compare in date order. Any other key is returned as it is. Keys are date keys:
// at most their first 8 characters count.
std::string WidenedKey(std::string_view key);
// True when the key passes a list's lower bound: not less than it, both widened. Both are date
// keys of at most 8 characters (a longer text counts with its first 8).
bool KeyAtOrAbove(std::string_view key, std::string_view bound);

}  // namespace lister
