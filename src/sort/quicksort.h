// The paged quicksort of the sort engine: a non-recursive quicksort over the items of
// the page store, with a fixed stack of 20 ranges, a middle pivot copy and exchanges through
// SwapBuffer.
#pragma once

#include <cstdint>

#include "sort/sort_engine.h"

namespace sortengine {

// Entries of the range stack, and the most ever in use. Each push comes with a move to the
// shorter part, at most half of the range, so while t ranges are on the stack the range worked on
// holds at most 32767 / 2^t items; as only parts of two items or more are pushed, no more than 14
// ranges are ever on the stack.
constexpr int RangeStackSize = 20;
constexpr int MostRangesInUse = 14;
static_assert(MostRangesInUse <= RangeStackSize);

// Sorts items 0 to ItemCount - 1 of the page store in place with the predicate, which must never
// find an item less than itself. Returns nothing; on a failed page transfer SortError is 10 or 11
// and it returns at once, the items left partly sorted and the output not to be run.
void QuickSort(LessPredicate less);

}  // namespace sortengine
