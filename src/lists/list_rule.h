// The one rule of which list takes which record, used alike by the lists, the pages' rows and the
// pages' counts, so that they always agree.
#pragma once

#include <cstdint>
#include <string_view>

#include "board/date_key.h"
#include "board/records.h"
#include "lists/list_set.h"

namespace roster {

// What decides which lists take a record: the excluded areas, the first list in use and the
// lists' lower bounds, widened once.
struct ListRule {
  std::string_view NoListAreas;
  int FirstList = MonthlyList;
  WidenedKey Bounds[ListCount + 1];  // FirstList to ListCount
};

// The rule of this run, from the run's state: Options.NoListAreas, FirstList and
// SinceDates[FirstList..3]. The rule's NoListAreas refers to the options, which must outlive it.
ListRule ListRuleOfRun();

// The lists that take the record, bit i (1 << i) for list i: none unless its Status is 0 and its
// area does not occur in NoListAreas (an empty area always does); then each list in use whose
// bound the record's date key, widened, is at or above. The lists and their pages are written
// by it, and the pages' counts tallied by it, so the two always agree.
unsigned ListsTaking(const FileInfoRecord& record, const ListRule& rule);

// A widened key (at most 10 bytes) as numbers: its first 8 bytes and its next 2 read big-endian,
// the bytes past its length taken as 0, and its length. Comparing two in turn (High, Low, then
// Length) orders them exactly as their texts compare: a first different byte within both lengths
// decides in the numbers; where one text is a prefix of the other, the longer one's bytes past it
// are 0 or more, so the numbers find it no smaller and the lengths decide what they leave equal.
struct PackedKey {
  std::uint64_t High = 0;
  std::uint16_t Low = 0;
  std::uint8_t Length = 0;
};

// ListRule made ready for deciding record after record: the bounds packed once.
struct ListDecider {
  ListRule Rule;
  PackedKey Bounds[ListCount + 1];  // FirstList to ListCount
};

// Returns the decider of the rule, which it refers to as the rule does. Never fails.
ListDecider MakeListDecider(const ListRule& rule);

// The lists that take the record: always ListsTaking(record, decider.Rule), worked out with the
// date compared as numbers, the common date of eight characters whose year is two digits widened
// without building its key. Never fails.
unsigned DecideLists(const FileInfoRecord& record, const ListDecider& decider);

}  // namespace roster
