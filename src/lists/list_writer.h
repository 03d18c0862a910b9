// The lists' side of the sort, the three procedures RunSort calls: InputRecords feeds every record
// of fileinfo.dat to the engine (and tallies the pages' counts), RecordLess orders records by area
// and then name, WriteLists takes them back in order and writes area headers and entries into the
// lists in use (and rows into their pages). They take no arguments and work on the run's state
// (run_state.h), which the driver sets up before the sort.
#pragma once

namespace roster {

// Reads fileinfo.dat from its start to its end, handing each record to PutItem; stops early,
// without an error of its own, once the sort has failed (the engine's result then says why). A
// failed read or screen write, or a stop, ends the run with its report.
void InputRecords();

// Whether the first record (a FileInfoRecord) goes before the second: by AreaKey of the area,
// then by the file name's bytes as unsigned values, a proper prefix first. Never fails.
bool RecordLess(const void* first, const void* second);

// Takes the records back from the sort in order until it is done or fails, and writes each
// listed one into every list that takes it (ListsTaking), an area header into every list in use
// at each new area, and with /W: its row on the pages. A failed write ends the run with its
// report; a failed sort ends the loop, and its result is the driver's to report.
void WriteLists();

}  // namespace roster
