// The feed of the newest files: the heap that keeps them, the feed's text and its file.
#include "pages/feed.h"

#include <algorithm>
#include <cstring>

#include "board/real6.h"
#include "pages/figures.h"
#include "pages/page_mark.h"
#include "platform/publication/temporary_files.h"
#include "platform/run_error.h"
#include "text/cp437.h"
#include "text/name_uuid.h"
#include "text/short_string.h"

namespace roster {
namespace {

// One byte is enough to test: Offer copies all ten characters of a date or leaves the array zero.
bool IsDated(const FeedFile& file) { return file.Uploaded[0] != 0; }

// The size is given explicitly because the ten characters fill the array and no zero ends them.
std::string_view UploadedText(const FeedFile& file) {
  return IsDated(file) ? std::string_view(file.Uploaded, sizeof file.Uploaded) : std::string_view();
}

// Does not check its characters, so it must get digits only; here they come from a date that
// AppendIsoDate formed. "2026" runs through 2, 20, 202 and 2026.
int Digits(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

// Midnight of the upload date with the run's offset, or the start of 1970 in UTC for a file
// without a date (a time that stays the same from run to run).
void AppendUpdated(std::string& out, const FeedFile& file, int utcOffsetMinutes) {
  if (!IsDated(file)) {
    out.append("1970-01-01T00:00:00Z");
    return;
  }
  const std::string_view date = UploadedText(file);
  // Cuts YYYY-MM-DD at positions 0, 5 and 8, stepping over the hyphens.
  AppendIsoMoment(out, Digits(date.substr(0, 4)), Digits(date.substr(5, 2)),
                  Digits(date.substr(8, 2)), 0, 0, utcOffsetMinutes);
}

// The name space of a board's ids: of the heading, in a name space of this program's own.
text::Uuid BoardNamespace(std::string_view heading) {
  // Computed once, at the first call. Changing this text would change every feed and entry id, and
  // feed readers would then show old files as new ones.
  static const text::Uuid programNamespace =
      text::NameUuid(text::DnsNamespace, "new-files.roster.invalid");
  return text::NameUuid(programNamespace, heading);
}

// A field of a name, as a ShortString keeps it: its length in one byte, then its bytes, so that
// no two lists of fields give the same name.
void AppendField(std::string& name, std::string_view field) {
  // The fields "AB", "C" become 2 A B 1 C, while "A", "BC" become 1 A 2 B C. One byte can tell
  // lengths up to 255 apart.
  name.push_back(static_cast<char>(field.size()));
  name.append(field);
}

// The text is appended as it stands, so the caller must have escaped it already.
void AppendTextElement(std::string& out, std::string_view element, std::string_view escaped) {
  out.append("<").append(element).append(" type=\"text\">").append(escaped);
  out.append("</").append(element).append(">\n");
}

void AppendEntry(std::string& out, const FeedTop& top, const FeedFile& file,
                 const BoardConfig& board) {
  const FileInfoRecord& record = file.Record;
  out.append("<entry>\n");
  std::string title;
  text::AppendCp437Html(title, record.FileName.View());
  AppendTextElement(out, "title", title);
  out.append("<id>").append(FeedEntryId(top.Heading, file)).append("</id>\n<updated>");
  AppendUpdated(out, file, top.Run.UtcOffsetMinutes);
  out.append("</updated>\n<link rel=\"alternate\" type=\"text/html\" href=\"");
  out.append(top.PageHref).append("#");
  // Area, name and repeat number must be those the page used for the row's id, or the link opens
  // the page without reaching the row.
  out.append(RowAnchor(record.Area, record.FileName, file.Repeat));
  out.append("\"/>\n");
  std::string content = "Area: ";
  AppendAreaNameHtml(content, record.Area, board);
  content.append("\nSize: ");
  // With a unit, and in bytes when the unit is not bytes: "2.0 KB (2,048 bytes)", "100 bytes".
  const double size = Real6ToDouble(record.Size);
  std::string withUnit;
  std::string exact;
  AppendSizeWithUnit(withUnit, size);
  AppendExactBytes(exact, size);
  content.append(withUnit);
  // Below 1,024 bytes both texts are the same, such as "100 bytes", and the bracket is left out.
  if (withUnit != exact) content.append(" (").append(exact).append(")");
  content.append("\nUploaded: ");
  if (IsDated(file)) {
    content.append(UploadedText(file));
  } else {
    // A date that could not be read is shown as the record stores it, though the entry's updated
    // element has the fixed 1970 time.
    text::AppendCp437Html(content, record.UploadDate.View());
  }
  content.append("\n\n");
  text::AppendCp437Html(content, record.Description1.View());
  if (record.Description2.Size() > 0) {
    content.push_back('\n');
    text::AppendCp437Html(content, record.Description2.View());
  }
  AppendTextElement(out, "content", content);
  out.append("</entry>\n");
}

}  // namespace

// Comparing bytes is enough because YYYY-MM-DD sorts by time as text, and the zeros of an undated
// file sort below any digit. Order differs between files of one list, so two different files never
// compare as equal.
bool NewerInFeed(const FeedFile& a, const FeedFile& b) {
  const int dates = std::memcmp(a.Uploaded, b.Uploaded, sizeof a.Uploaded);
  if (dates != 0) return dates > 0;
  return a.Order < b.Order;
}

// Restarting the count matters as much as emptying the heap, since Order is the place within one
// list.
void NewestFiles::Clear() {
  heap_.clear();
  offered_ = 0;
}

void NewestFiles::Offer(const FileInfoRecord& record, int repeat) {
  FeedFile file;
  file.Record = record;
  file.Repeat = repeat;
  // Counts every file offered, kept or not, so Order stays the place in the whole list.
  file.Order = offered_++;
  std::string date;
  // When the date is refused, Uploaded keeps its zeros and the file counts as undated. The size
  // test keeps the copy within the array.
  if (AppendIsoDate(date, record.UploadDate.View()) && date.size() == sizeof file.Uploaded)
    std::memcpy(file.Uploaded, date.data(), sizeof file.Uploaded);
  // The heap's top is the file that every other kept one comes before: the first to go.
  if (heap_.size() < FeedCapacity) {
    if (heap_.capacity() < FeedCapacity) heap_.reserve(FeedCapacity);
    heap_.push_back(file);
    std::push_heap(heap_.begin(), heap_.end(), NewerInFeed);
    return;
  }
  // With the heap full, a file must beat the oldest one kept. If that one is from 2026-03-01, a
  // later offer of the same date has the higher Order and is dropped, while one from 2026-03-02
  // takes its place.
  if (!NewerInFeed(file, heap_.front())) return;
  // pop_heap moves the oldest file to the back, where it is overwritten; push_heap then restores
  // the heap around the new one.
  std::pop_heap(heap_.begin(), heap_.end(), NewerInFeed);
  heap_.back() = file;
  std::push_heap(heap_.begin(), heap_.end(), NewerInFeed);
}

std::vector<FeedFile> NewestFiles::NewestFirst() const {
  std::vector<FeedFile> files = heap_;
  // sort_heap needs the ordering the heap was built with, and it puts first what NewerInFeed puts
  // first: the newest. It works on a copy, so the heap itself stays valid for more offers.
  std::sort_heap(files.begin(), files.end(), NewerInFeed);
  return files;
}

// The name starts with "feed" where FeedEntryId starts with "file", which keeps the two kinds of
// id apart under the same board.
std::string FeedId(std::string_view heading, std::string_view listName) {
  std::string name = "feed";
  AppendField(name, listName);
  return "urn:uuid:" + text::UuidText(text::NameUuid(BoardNamespace(heading), name));
}

std::string FeedEntryId(std::string_view heading, const FeedFile& file) {
  std::string name = "file";
  AppendField(name, file.Record.Area.View());
  AppendField(name, file.Record.FileName.View());
  AppendField(name, file.Record.UploadDate.View());
  // A first file gets no repeat field; the second of the same area and name adds "2", which makes
  // its id differ even when the upload date is the same.
  if (file.Repeat > 1) AppendField(name, std::to_string(file.Repeat));
  return "urn:uuid:" + text::UuidText(text::NameUuid(BoardNamespace(heading), name));
}

void AppendFeed(std::string& out, const FeedTop& top, std::span<const FeedFile> files,
                const BoardConfig& board) {
  const bool headed = !text::IsBlank(top.Heading);
  std::string heading;
  if (headed) text::AppendOptionTextHtml(heading, top.Heading, top.TextCapacity);
  out.append("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
  out.append("<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:lang=\"en\">\n");
  std::string title = heading;
  if (!title.empty() && !top.Title.empty()) title.append(": ");
  text::AppendOptionTextHtml(title, top.Title);
  AppendTextElement(out, "title", title);
  out.append("<id>").append(FeedId(top.Heading, top.ListName)).append("</id>\n<updated>");
  if (!files.empty() && IsDated(files.front())) {
    AppendUpdated(out, files.front(), top.Run.UtcOffsetMinutes);
  } else {
    AppendIsoMoment(out, top.Run.Year, top.Run.Month, top.Run.Day, top.Run.Hours, top.Run.Minutes,
                    top.Run.UtcOffsetMinutes);
  }
  out.append("</updated>\n<author><name>").append(headed ? heading : "roster");
  out.append("</name></author>\n<link rel=\"alternate\" type=\"text/html\" href=\"");
  out.append(top.PageHref).append("\"/>\n<link rel=\"self\" type=\"application/atom+xml\" href=\"");
  out.append(top.FeedHref).append("\"/>\n");
  AppendFeedGenerator(out);
  for (const FeedFile& file : files) AppendEntry(out, top, file, board);
  out.append("</feed>\n");
}

void CreateFeedFile(FeedOutput& feed, int directory, std::string_view name) {
  feed.Newest.Clear();
  CreatePageOutput(feed.File, directory, name);
  platform::CheckIo(platform::CreateFeedSite);
}

void FinishFeedFile(FeedOutput& feed, const FeedTop& top, const BoardConfig& board) {
  const std::vector<FeedFile> files = feed.Newest.NewestFirst();
  std::string text;
  AppendFeed(text, top, files, board);
  WritePageOutput(feed.File, text);
  platform::CheckIo(platform::WriteFeedSite);
  ClosePageOutput(feed.File);  // both synced to disk, then closed
  platform::CheckIo(platform::CloseFeedSite);
}

}  // namespace roster
