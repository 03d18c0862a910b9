// The one rule of which list takes which record, used alike by the lists, the pages' rows and the
// pages' counts, so that they always agree.
#pragma once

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

}  // namespace roster
