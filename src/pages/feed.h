// The Atom feed (RFC 4287) of a run's newest files, new-files.atom beside the pages: the files of
// one list (since.lst with a new-since date, else monthly.lst), newest upload first, at most
// FeedCapacity of them. The files are offered one by one in the list's order while the pages are
// written, and only the newest FeedCapacity are kept (a heap of them: the memory stays bounded
// whatever the board holds); the feed is written when the pages are finished.
//
// A file's upload date (MM/DD/YY) is read by the century rule (figures.h); a record whose upload
// date is not such a date sorts as older than every dated one, and files of the same date keep
// the list's order. Each entry's id is a name-based UUID (name_uuid.h) of the board's heading,
// the area, the file name, the upload date and, for the second and later file of the same area
// and name, the repeat number: it is the same in every run that lists the same file. Its link
// goes to the file's row on the page (the row's id, RowAnchor's).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/records.h"
#include "pages/page_output.h"
#include "pages/page_text.h"

namespace roster {

// The most entries a feed holds.
constexpr std::size_t FeedCapacity = 200;

// A file kept for the feed.
struct FeedFile {
  FileInfoRecord Record;
  int Repeat = 1;           // as for RowAnchor: 1, or n for the n-th of the same area and name
  std::uint32_t Order = 0;  // its place in the list's order, from 0
  char Uploaded[10] = {};   // the upload date as YYYY-MM-DD; all zero when it is not a date
};

// Whether a comes before b in the feed: the later upload date first, then the earlier place in
// the list.
bool NewerInFeed(const FeedFile& a, const FeedFile& b);

// The newest files offered, at most FeedCapacity of them. Never fails but for memory, which it
// takes once (FeedCapacity files) at the first offer.
class NewestFiles {
 public:
  // Forgets every file offered.
  void Clear();
  // Offers the next file of the list, in the list's order; kept when it is among the newest
  // FeedCapacity so far.
  void Offer(const FileInfoRecord& record, int repeat);
  // Returns the files kept, newest first (NewerInFeed's order).
  std::vector<FeedFile> NewestFirst() const;

 private:
  std::vector<FeedFile> heap_;  // the oldest of those kept on top
  std::uint32_t offered_ = 0;
};

// What the feed says of itself.
struct FeedTop {
  // The board's heading as the options hold it (taken as AppendOptionTextHtml takes it), with
  // the most bytes the options keep of it; a heading of spaces only counts as none, and the
  // author is then "roster".
  std::string_view Heading = {};
  std::size_t TextCapacity = 0;
  std::string_view Title = {};     // which files, in words (UTF-8): "New files since 2026-12-01"
  std::string_view PageHref = {};  // the list's page, relative to the feed: "since.html"
  std::string_view FeedHref = {};  // the feed itself, as its pages link it: "new-files.atom"
  std::string_view ListName = {};  // the list's file name, part of the feed's id: "since.lst"
  RunMoment Run = {};              // the feed's updated time when it has no dated entry
};

// The feed's text: the XML declaration and the feed's own elements, then one entry per file in
// the order given (NewestFirst's), then the end. Each entry: the file name as its title, its
// id (urn:uuid:), updated at midnight of the upload date with the run's offset from UTC
// (1970-01-01T00:00:00Z for a file without a date), the link to its row on the page, and as
// text content its area, size (with a unit, and in bytes too above 1,023 bytes), upload date and
// descriptions, decoded from code page 437 and escaped. The feed's updated is its first entry's, or
// the run's moment for a feed with no dated entry.
void AppendFeed(std::string& out, const FeedTop& top, std::span<const FeedFile> files,
                const BoardConfig& board);

// The feed's id and an entry's id, "urn:uuid:" and the UUID, as AppendFeed writes them.
std::string FeedId(std::string_view heading, std::string_view listName);
std::string FeedEntryId(std::string_view heading, const FeedFile& file);

// The feed being made in a run: its file and the files offered so far.
struct FeedOutput {
  PageOutput File;  // the feed and its gzip copy
  NewestFiles Newest;
};

// Creates the feed's temporary file for the final name in the directory (temporary_files.h); a
// final name that cannot be replaced there ends the run with 005 (CreateOutputFile's checks, a
// file that roster did not write among them: page_mark.h) at 0004:0060.
void CreateFeedFile(FeedOutput& feed, int directory, std::string_view name);

// Writes the feed (AppendFeed of the files kept) and closes the file, synced for publication; a
// failed write ends the run at 0004:0061, a failed close or sync at 0004:0062.
void FinishFeedFile(FeedOutput& feed, const FeedTop& top, const BoardConfig& board);

}  // namespace roster
