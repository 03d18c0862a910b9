// The paged quicksort for a predicate called through a function pointer; its body is in
// quicksort_body.h.
#include "sort/quicksort.h"

#include "sort/quicksort_body.h"

namespace sortengine {

void QuickSort(LessPredicate less) { QuickSortWith(less); }

}  // namespace sortengine
