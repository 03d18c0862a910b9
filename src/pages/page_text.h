// The HTML text of a list's page, formed as its records stream out of the sort: every function
// appends one piece of the page to a string, which the caller writes out to the page's file at
// once (page_files.h), so no page is ever held whole. The top of the page gives counts that the
// rows have not reached yet, so they are tallied while the records are read in, before the sort
// (PageTally). Nothing here fails or touches a file.
//
// A page, piece by piece:
//   AppendPageStart                     head, style, heading, totals, index of areas, <main>
//   for each entry the list takes, in sort order:
//     AppendSectionFor                  AppendAreaEnd and AppendAreaStart when the area changes
//     AppendPageRow                     the entry's row, formed once for every page taking it
//   AppendPageFinish                    (AppendAreaEnd if a section is open), AppendPageEnd
// AppendPageEntry is AppendSectionFor and AppendPageRow together, for a single page.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "board/records.h"

namespace roster {

struct AreaTally {
  std::int32_t Entries = 0;
  double TotalSize = 0;  // the sizes summed as stored (fractions too)
};

// The entries of one list, per area and in all. The caller adds every record that the list takes
// (the same records that WriteLists writes into it); the page's top is written from this.
struct PageTally {
  AreaTally Areas[AreaKeyCount];  // by AreaKey
  AreaTally All;
};

// Counts one entry of the area, of that size, in the area's tally and in the whole.
void AddToTally(PageTally& tally, const ShortString<1>& area, const Real6& size);

// The local date and time at which the run made the page.
struct RunMoment {
  int Year = 0;   // four digits
  int Month = 0;  // 1 to 12
  int Day = 0;    // 1 to 31
  int Hours = 0;  // 0 to 23
  int Minutes = 0;
  int UtcOffsetMinutes = 0;  // how far local time is ahead of UTC (negative west of Greenwich)
};

// The paragraph that tells when the run made the page, for the lists' pages and the entry page
// alike: "Made on" and the local time, readable, in a <time> whose datetime gives it in ISO form
// with its offset from UTC. Never fails.
void AppendMadeOnParagraph(std::string& out, const RunMoment& run);

// A link from a page to one of the run's other documents.
struct PageLink {
  std::string_view Href = {};   // relative to the page: "all.html"
  std::string_view Label = {};  // what the link says (UTF-8): "All files"
  bool Current = false;         // the page that holds the link
};

// What stands at the top of a page besides the counts.
struct PageTop {
  // The operator's texts as the options hold them: taken as UTF-8 when they are UTF-8, else
  // decoded from code page 437. A heading of spaces only counts as none.
  std::string_view Heading = {};
  std::string_view PhoneMessage = {};
  // The most bytes the options keep of either text (0: no limit). A text that long may have been
  // cut inside a UTF-8 character, whose piece the page then leaves out.
  std::size_t TextCapacity = 0;
  // What the page holds, in the program's words (UTF-8), such as "Files uploaded on or after
  // 03/01/89"; nothing is written for an empty text.
  std::string_view Selection = {};
  RunMoment Run = {};
  // Which list the page is, in a few words (UTF-8) for its title after the heading: "All files",
  // "New files since 2026-12-01"; empty: the heading alone.
  std::string_view Title = {};
  // Every page of the run, in list order, this one marked Current; empty: no links between pages.
  std::span<const PageLink> Pages = {};
  // The entry page, the page's own plain-text list and the Atom feed, relative to the page; an
  // empty one is not linked.
  std::string_view EntryHref = {};
  std::string_view ListHref = {};
  std::string_view FeedHref = {};
  // The areas that have pages of their own (AreaPageName), as the tally of all.lst's page gives
  // them; null: none. An area of the page that has one is linked to it from its heading
  // (PageSection's AreaPages).
  const PageTally* AreaPages = nullptr;
  // For an area's page (AreaPages given too): the area's key (AreaKey). Its title and what it
  // holds name the area, and its index lists every area of AreaPages, each linked to its page but
  // its own, linked to its section and marked current. -1: a list's page.
  int OwnArea = -1;
};

// The link of a page's icon, a small SVG given inline so that no request for one fails, with a
// line end.
extern const std::string_view PageIconLink;

// The page's id of an area's section: "area-" and the character for a letter or digit,
// "area-x" and two hexadecimal digits for any other byte, "area-none" for the empty area. Valid
// as an HTML id and a URL fragment, and different for every area.
std::string AreaAnchor(const ShortString<1>& area);

// The name of an area's page in the page directory, safe for every byte of the area and the
// same whatever the file system's case rules: "area-" and a capital letter as itself, "area-x"
// and two hexadecimal digits for any other byte (area-x61.html for "a", area-x20.html for a
// space), "area-none" for the empty area, and ".html".
std::string AreaPageName(const ShortString<1>& area);

// The area of a key (AreaKey's inverse).
ShortString<1> AreaOfKey(int key);

// The page's id of an entry's row: the area's anchor, "-", the name's bytes (letters, digits, "."
// and "-" as they are, any other byte "_" and two hexadecimal digits), and for the repeat-th entry
// of the same area and name (repeat from 2 on) "~" and the number. Valid as an HTML id and a URL
// fragment, different for every entry when the repeats are counted in sort order, and the same in
// every run for the same area, name and repeat.
std::string RowAnchor(const ShortString<1>& area, const ShortString<12>& name, int repeat);

// Room for a row's id: the longest area anchor (8), "-", three bytes for each of a name's 12 and
// "~" with the digits of any repeat.
using RowAnchorText = std::array<char, 64>;

// RowAnchor's text formed in the room given, for a page's rows; returns the text there.
std::string_view FormRowAnchor(RowAnchorText& text, const ShortString<1>& area,
                               const ShortString<12>& name, int repeat);

// The area's name on a page, decoded: the board's name for A to Z, "Area " and the character for
// any other byte (as in the lists); "Area " and the letter for a letter whose board name is
// blank; "Files without an area" for an area of a space (which heads no section in the lists)
// or the empty area.
void AppendAreaNameHtml(std::string& out, const ShortString<1>& area, const BoardConfig& board);

// The document's head (the title "heading: title", a description of what the page lists with its
// counts, an icon given inline, the feed's link, the style sheet, a one-line
// script that marks the page as scripted so the filter's room is kept), the links to the run's
// other documents (the entry page, every page with this one marked current, the page's plain-text
// list, the feed; none for empty fields), the heading, the phone message, the selection, the time
// of the run with its offset from UTC, the number of files and their total size with a unit (the
// exact bytes in a title), the note on the password mark, the room of the filter with the filter
// script right after it (it puts a search landmark into that room: a labelled box that shows the
// rows holding every word typed, with a live status and the index's counts following it, the
// search kept in the address; it works while the rows still come, and without scripts the page
// is complete as it is), and the index:
// each area with an entry, in tally order, linked to its section with its count and size. Ends
// with the opening of the areas' part.
void AppendPageStart(std::string& out, const PageTop& top, const PageTally& tally,
                     const BoardConfig& board);

// An area's section: its name as a heading (id "h-" and the area's anchor; linked to the area's
// page when linked is true), its table named by the heading, the table's head (the uploader's
// column only with three lines per entry) and its first block of rows.
void AppendAreaStart(std::string& out, const ShortString<1>& area, const BoardConfig& board,
                     bool threeLines, bool linked = false);

// One entry's row, with the id given (RowAnchor's): the name as the row's header cell (with the
// password mark when PasswordFlag is 1), the upload date, the size with a unit (the exact bytes in
// a title), the downloads with thousands separators, the last download, both descriptions, and the
// uploader with three lines per entry. The name is a link to the row itself, so that a reader can
// copy the row's link. A date is an ISO date in a <time> (which needs no datetime: its text is the
// ISO date), or the stored text when it is not a date.
void AppendPageRow(std::string& out, const FileInfoRecord& record, bool threeLines,
                   std::string_view rowId);

// The end of an area's table and section.
void AppendAreaEnd(std::string& out);

// The end of the areas' part and of the document.
void AppendPageEnd(std::string& out);

// The area whose section stands open on a page while its rows stream in, and how many rows the
// open block of its table holds (a table's rows come in blocks of 100, each a <tbody>).
struct PageSection {
  // The areas with pages of their own (PageTop's AreaPages): each section's heading links its
  // area's page when the area has one. Null: no heading is linked.
  const PageTally* AreaPages = nullptr;
  bool Open = false;
  ShortString<1> Area;
  std::int32_t BlockRows = 0;
};

// One entry that the page's list takes: the open section is closed and the entry's area's opened
// first when the area changes, so only areas with an entry on this page get a section.
void AppendPageEntry(std::string& out, PageSection& section, const FileInfoRecord& record,
                     const BoardConfig& board, bool threeLines, std::string_view rowId);

// The first half of AppendPageEntry, for a row formed once for several pages (one call before each
// row): closes the open section and opens the area's, when the area is not the open section's,
// and starts a new block of the table when the open one is full.
void AppendSectionFor(std::string& out, PageSection& section, const ShortString<1>& area,
                      const BoardConfig& board, bool threeLines);

// Closes the open section, if any, and ends the page.
void AppendPageFinish(std::string& out, PageSection& section);

}  // namespace roster
