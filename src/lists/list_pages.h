// The HTML pages of a run with /W:, one beside each list in use under the list's base name
// (since.html, monthly.html, all.html) in the page directory, published with the lists, all or
// nothing. Each page takes exactly the entries of its list: its counts are tallied while the
// records are read in, its top is written when the first record comes out of the sort, its rows
// as the lists get their entries, its end with the lists' closing blocks. Without /W: every
// function here does nothing. A failed operation ends the run with its report.
#pragma once

#include "board/records.h"

namespace roster {

// Whether this run writes pages (a /W: option was given).
bool PagesInUse();

// Opens the page directory and creates the page of each list in use; the run ends with 003 when
// the directory does not exist, with 005 when it cannot be opened or a page cannot be made there.
void CreatePages();

// Counts a record just read in on the pages of the lists that take it (ListsTaking's bits).
void TallyForPages(const FileInfoRecord& record, unsigned lists);

// Writes each page's top: heading, phone message, what it holds, the time of the run, the totals
// and the index of areas with their counts.
void StartPages();

// The entry's row on the page of each list that takes it (ListsTaking's bits), in a section of
// its area's; the row is formed once for all of them.
void WritePageEntries(unsigned lists, const FileInfoRecord& record, bool threeLines);

// Writes each page's end, then closes it (synced, for publication).
void ClosePages();

}  // namespace roster
