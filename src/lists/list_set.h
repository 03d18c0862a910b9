// The three lists a run can write, by number: since.lst (only with a new-since date), monthly.lst
// and all.lst, their file names and the names of their HTML pages, and the bit of each in a set
// of lists.
#pragma once

namespace roster {

constexpr int ListCount = 3;
constexpr int SinceList = 1;
constexpr int MonthlyList = 2;
constexpr int AllList = 3;

// The lists' file names, by list number 1 to 3; entry 0 is "".
extern const char* const ListFileNames[ListCount + 1];
// The pages' names, the lists' base names with ".html", by list number 1 to 3; entry 0 is "".
extern const char* const PageFileNames[ListCount + 1];

// A list's bit in a set of lists (ListsTaking's result): 1 << list.
constexpr unsigned ListBit(int list) { return 1u << list; }

}  // namespace roster
