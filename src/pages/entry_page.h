// The entry page of a run with /W:, index.html in the page directory: the board's heading and
// phone message, the time of the run with its offset from UTC, and for each list in use a link to
// its page with the number of its files and their total size, and a link to the list itself as
// plain text; then the link to the Atom feed, also announced in the head for feed readers. It is
// small, so it is formed whole and written at once, with the pages' publication.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "pages/page_output.h"
#include "pages/page_text.h"

namespace roster {

// One list in use, as the entry page shows it.
struct EntryPageList {
  std::string_view PageHref = {};  // its page, relative to the entry page: "since.html"
  std::string_view Label = {};     // what the list holds, in words (UTF-8): "All files"
  std::string_view ListHref = {};  // the plain-text list, relative to the entry page: "all.lst"
  AreaTally Totals = {};           // its files and their total size
};

struct EntryPageTop {
  // The operator's texts as the options hold them, as PageTop takes them; a heading of spaces
  // only counts as none.
  std::string_view Heading = {};
  std::string_view PhoneMessage = {};
  std::size_t TextCapacity = 0;
  RunMoment Run = {};
  std::span<const EntryPageList> Lists = {};  // in list order
  std::string_view FeedHref = {};             // the feed, relative to the entry page
  std::string_view FeedLabel = {};            // which files it holds, in words (UTF-8)
  // The areas that have pages of their own (AreaPageName), as all.lst's tally gives them, and
  // the board whose names they have; null: none.
  const PageTally* AreaPages = nullptr;
  const BoardConfig* Board = nullptr;
};

// The whole entry page: a document with a lang, a title naming the board's file lists, the feed's
// link, a description of the lists with their counts and an icon in the head, a header (heading,
// phone message, run time), the main part with the lists, the areas' pages and the feed's link; its
// own small style sheet, light or dark by the reader's setting. Never fails.
void AppendEntryPage(std::string& out, const EntryPageTop& top);

// Creates the entry page's temporary file for the final name in the directory
// (temporary_files.h); a
// final name that cannot be replaced (a file that roster did not write among them: page_mark.h)
// ends the run with 005 at 0004:0050.
void CreateEntryPageFile(PageOutput& file, int directory, std::string_view name);

// Writes the entry page and closes its file, synced for publication; a failed write ends the run
// at 0004:0051, a failed close or sync at 0004:0052.
void WriteEntryPageFile(PageOutput& file, const EntryPageTop& top);

}  // namespace roster
