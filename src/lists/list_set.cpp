// The lists' file names and their pages' names.
#include "lists/list_set.h"

namespace roster {

const char* const ListFileNames[ListCount + 1] = {"", "since.lst", "monthly.lst", "all.lst"};
const char* const PageFileNames[ListCount + 1] = {"", "since.html", "monthly.html", "all.html"};

}  // namespace roster
