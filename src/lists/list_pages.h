// The HTML pages of a run with /W:, one beside each list in use under the list's base name
// (since.html, monthly.html, all.html) in the page directory, with the entry page index.html, the
// Atom feed new-files.atom of the newest files (of since.lst with a new-since date, else of
// monthly.lst), and each list in use itself under its own name (byte for byte the list that the
// board directory gets), all published with the lists, all or nothing. A page directory that is
// the board directory gets no second list: its pages link to the lists beside them there. Each
// area of all.lst gets a page of its own too (area-A.html...: the area's table with the links to
// the other pages), and every page and the feed a gzip copy beside it (all.html.gz), made as it is
// written. Only all.lst's areas get pages: since.lst and monthly.lst hold a board's newest files,
// a small part of it, so their pages stay small, while all.lst's page holds every file.
//
// Each page takes exactly the entries of its list: its counts are tallied while the records are
// read in, its top is written when the first record comes out of the sort, its rows as the lists
// get their entries, its end with the lists' closing blocks; the feed keeps the newest of its
// list's entries as they come, and is written, with the entry page, when the pages are closed.
// Without /W: every function here does nothing. A failed operation ends the run with its report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/records.h"

namespace roster {

// The entry page's and the feed's names in the page directory.
inline constexpr const char* EntryPageName = "index.html";
inline constexpr const char* FeedFileName = "new-files.atom";

// Whether this run writes pages (a /W: option was given).
bool PagesInUse();

// What a list's file was just given, given to its second file in the page directory too (when
// there is one): a line (WriteTextLine) or lines each ended with CR LF (WriteTextLines). A failed
// write ends the run at 0004:0041.
void CopyListLine(int list, std::string_view line);
void CopyListLines(int list, std::string_view lines);

// Opens the page directory and creates the page of each list in use, then (unless the page
// directory is the board directory) each list's second file, to be given the same bytes as the
// list, then the entry page and the feed; then retires the names of each list not in use there
// (RetiredPageNames), removed at publication when roster wrote the page. The run ends with 003
// when the directory does not exist, with 005 when it cannot be opened (0004:0010) or a file
// cannot be made there (0004:0011 for a page, 0004:0040 for a list, 0004:0050 for the entry page,
// 0004:0060 for the feed), a page, the entry page or the feed that roster did not write among
// them (pages/page_mark.h).
void CreatePages();

// The names in the page directory of a list not in use that a run retires, the page first: its
// page, its gzip copy, and the list beside it unless the page directory is the board directory
// (whose list is the board's own). A name counts only when roster wrote the page
// (pages/page_mark.h).
std::vector<std::string_view> RetiredPageNames(int list, bool pageDirectoryIsBoardDirectory);

// The names in the page directory of the page of the area of that key (AreaKey) and of its gzip
// copy: area-A.html, area-A.html.gz (pages/page_text.h's AreaPageName).
std::vector<std::string> AreaPageNames(int key);

// Counts a record just read in on the pages of the lists that take it (ListsTaking's bits).
void TallyForPages(const FileInfoRecord& record, unsigned lists);

// Writes each page's top: heading, phone message, what it holds, the time of the run, the totals
// and the index of areas with their counts, and the links to the other pages, the entry page,
// the page's own list and the feed.
void StartPages();

// The entry's row on the page of each list that takes it (ListsTaking's bits), in a section of
// its area's; the row is formed once for all of them. The feed's list offers it to the feed.
void WritePageEntries(unsigned lists, const FileInfoRecord& record, bool threeLines);

// Writes each page's end, then closes it (synced, for publication); then closes the lists' second
// files (0004:0042 when that fails), and writes the entry page and the feed and closes them.
void ClosePages();

}  // namespace roster
