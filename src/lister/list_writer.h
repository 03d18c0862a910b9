// The list generator's side of the sort: InputRecords feeds every record of fileinfo.dat to the
// engine (and tallies the pages' counts), RecordLess orders records by area and then name,
// WriteLists takes them back in order and writes area headers and entries into the lists in use
// (and rows into their pages). ListsTaking is the one rule of which list takes which record.
#pragma once

#include <cstddef>
#include <string_view>

#include "lister/board_files.h"
#include "lister/globals.h"
#include "platform/short_string.h"

namespace lister {

void InputRecords();
bool RecordLess(const void* first, const void* second);
void WriteLists();

constexpr int DateKeyCapacity = 8;

// The century rule of two-digit years: 69 to 99 stand for 1969 to 1999, 00 to 68 for 2000 to 2068.
constexpr int FirstTwoDigitYear = 1969;
constexpr int LastTwoDigitYear = FirstTwoDigitYear + 99;

// The year that two digits (0 to 99) stand for by that rule.
constexpr int YearOfTwoDigits(int twoDigits) {
  return twoDigits >= FirstTwoDigitYear % 100 ? 1900 + twoDigits : 2000 + twoDigits;
}

// The date key YY/MM/DD of an upload date stored as MM/DD/YY.
platform::ShortString<DateKeyCapacity> DateKey(std::string_view uploadDate);

// A date key with its century put before it, held in place: a key whose first two characters
// are digits gets its century by the rule above, so keys of both centuries compare in date
// order; any other key stays as it is. Only the first 8 characters of the key count.
struct WidenedKey {
  char Chars[2 + DateKeyCapacity];
  std::size_t Length = 0;

  WidenedKey() = default;
  explicit WidenedKey(std::string_view key);
  std::string_view View() const { return std::string_view(Chars, Length); }
};

// True when the key passes a list's lower bound: not less than it, both widened.
bool KeyAtOrAbove(const WidenedKey& key, const WidenedKey& bound);

// What decides which lists take a record: the excluded areas, the first list in use and the
// lists' lower bounds, widened once.
struct ListRule {
  std::string_view NoListAreas;
  int FirstList = MonthlyList;
  WidenedKey Bounds[ListCount + 1];  // FirstList to ListCount
};

// The rule of this run: Options.NoListAreas, FirstList and SinceDates[FirstList..3].
ListRule RunListRule();

// The lists that take the record, bit i (1 << i) for list i: none unless its Status is 0 and its
// area does not occur in NoListAreas (an empty area always does); then each list in use whose
// bound the record's date key, widened, is at or above. The lists and their pages are written
// by it, and the pages' counts tallied by it, so the two always agree.
unsigned ListsTaking(const FileInfoRecord& record, const ListRule& rule);
// The same, for a caller that has the record's date key (DateKey of its UploadDate) at hand.
unsigned ListsTaking(const FileInfoRecord& record, const ShortString<DateKeyCapacity>& dateKey,
                     const ListRule& rule);

constexpr unsigned ListBit(int list) { return 1u << list; }

}  // namespace lister
