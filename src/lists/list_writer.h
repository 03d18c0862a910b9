// The list generator's side of the sort: InputRecords feeds every record of fileinfo.dat to the
// engine (and tallies the pages' counts), RecordLess orders records by area and then name,
// WriteLists takes them back in order and writes area headers and entries into the lists in use
// (and rows into their pages). ListsTaking is the one rule of which list takes which record.
#pragma once

#include <cstddef>
#include <string_view>

#include "board/records.h"
#include "lists/run_state.h"
#include "text/short_string.h"

namespace roster {

void InputRecords();
bool RecordLess(const void* first, const void* second);
void WriteLists();

}  // namespace roster
