// The paged quicksort of the sort engine: a non-recursive quicksort over the items of
// the page store, with a fixed stack of 20 ranges, a middle pivot copy and exchanges through
// SwapBuffer.
#pragma once

#include <cstdint>

#include "sort/sort_engine.h"

namespace sortengine {

// Entries of the range stack; with at most 32767 items no more than 14 are ever in use.
constexpr int RangeStackSize = 20;

// Sorts items 0 to ItemCount - 1 of the page store with the predicate. Stops at once, leaving the
// items partly sorted, when a page transfer fails (SortError 10 or 11).
void QuickSort(LessPredicate less);

}  // namespace sortengine
