// The entry page's text and its file.
#include "pages/entry_page.h"

#include "page_assets.h"
#include "pages/figures.h"
#include "pages/page_mark.h"
#include "platform/files/text_output.h"
#include "platform/publication/temporary_files.h"
#include "platform/run_error.h"
#include "text/cp437.h"
#include "text/short_string.h"

namespace roster {
namespace {

// The entry page's own rules after the pages' shared style: a narrower body, and a list of the
// lists that reads well on a narrow screen and on paper.
constexpr std::string_view StyleSheet = EntryPageCss;  // entry_page.css

// A heading that is empty or blank falls back to "File lists", so the h1 always has text. The
// title in AppendEntryPage tests the same field but has its own fallback and adds a suffix, so a
// change to one does not reach the other.
void AppendHeading(std::string& out, const EntryPageTop& top) {
  if (text::IsBlank(top.Heading)) {
    out.append("File lists");
  } else {
    text::AppendOptionTextHtml(out, top.Heading, top.TextCapacity);
  }
}

// A reference given by the program (ASCII names), escaped for an attribute all the same.
void AppendHref(std::string& out, std::string_view href) { text::AppendCp437Html(out, href); }

// Writes one list item with two links: the list's page under its label, then the plain-text file,
// whose ListHref serves both as the target and as the visible name in parentheses.
void AppendList(std::string& out, const EntryPageList& list) {
  out.append("<li><a class=\"page\" href=\"");
  AppendHref(out, list.PageHref);
  out.append("\">");
  text::AppendOptionTextHtml(out, list.Label);
  out.append("</a> <span class=\"count\">");
  AppendGroupedCount(out, list.Totals.Entries);
  // Only a count of exactly 1 takes the singular; an empty list reads "0 files, ".
  out.append(list.Totals.Entries == 1 ? " file, " : " files, ");
  // The title attribute gives the exact byte count on hover, while the span itself shows the size
  // with a unit.
  out.append("<span title=\"");
  AppendExactBytes(out, list.Totals.TotalSize);
  out.append("\">");
  AppendSizeWithUnit(out, list.Totals.TotalSize);
  out.append("</span></span><br><a href=\"");
  AppendHref(out, list.ListHref);
  // The download attribute asks the browser to save the text file instead of opening it.
  out.append("\" type=\"text/plain\" download>Plain-text list (");
  AppendHref(out, list.ListHref);
  out.append(")</a></li>\n");
}

// The lists and their counts for the head's description: "File lists: All files, 1,234 files".
void AppendDescription(std::string& out, const EntryPageTop& top) {
  out.append("<meta name=\"description\" content=\"File lists");
  // Becomes "; " after the first list, so two lists give "File lists: A, 1 file; B, 2 files", and
  // no lists leave just "File lists".
  const char* separator = ": ";
  for (const EntryPageList& list : top.Lists) {
    out.append(separator);
    text::AppendOptionTextHtml(out, list.Label);
    out.append(", ");
    AppendGroupedCount(out, list.Totals.Entries);
    out.append(list.Totals.Entries == 1 ? " file" : " files");
    separator = "; ";
  }
  out.append("\">\n");
}

// Each area with a page of its own, linked to it, with its count and size.
void AppendAreaPages(std::string& out, const EntryPageTop& top) {
  // The null tests must come before AreaPages is read here and Board is dereferenced in the loop.
  // A total of zero entries also returns, which avoids a heading over an empty list.
  if (top.AreaPages == nullptr || top.Board == nullptr || top.AreaPages->All.Entries == 0) return;
  out.append("<h2>Areas</h2>\n<ul class=\"areas\">\n");
  for (int key = 0; key < AreaKeyCount; ++key) {
    const AreaTally& area = top.AreaPages->Areas[key];
    // Areas without entries get no item; the others appear in the order of their keys.
    if (area.Entries == 0) continue;
    out.append("<li><a href=\"");
    AppendHref(out, AreaPageName(AreaOfKey(key)));
    out.append("\">");
    AppendAreaNameHtml(out, AreaOfKey(key), *top.Board);
    out.append("</a> <span class=\"count\">");
    AppendGroupedCount(out, area.Entries);
    out.append(area.Entries == 1 ? " file, " : " files, ");
    out.append("<span title=\"");
    AppendExactBytes(out, area.TotalSize);
    out.append("\">");
    AppendSizeWithUnit(out, area.TotalSize);
    out.append("</span></span></li>\n");
  }
  out.append("</ul>\n");
}

}  // namespace

// Appends the whole document to out without clearing it first, so the caller passes an empty
// string, as WriteEntryPageFile does.
void AppendEntryPage(std::string& out, const EntryPageTop& top) {
  out.append(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
  AppendGeneratorMeta(out);
  out.append("<title>");
  if (!text::IsBlank(top.Heading)) {
    text::AppendOptionTextHtml(out, top.Heading, top.TextCapacity);
    out.append(": file lists");
  } else {
    out.append("File lists of the board");
  }
  out.append("</title>\n");
  AppendDescription(out, top);
  out.append(PageIconLink);
  // An empty FeedHref means no feed. This link lets feed readers discover it from the head; the
  // same test further down guards the visible link, so the page has both or neither.
  if (!top.FeedHref.empty()) {
    out.append("<link rel=\"alternate\" type=\"application/atom+xml\" href=\"");
    AppendHref(out, top.FeedHref);
    out.append("\" title=\"");
    text::AppendOptionTextHtml(out, top.FeedLabel);
    out.append("\">\n");
  }
  out.append("<style>\n");
  // The shared rules go first so that this page's own rules win where both have equal specificity.
  out.append(SharedCss);
  out.append(StyleSheet);
  out.append("</style>\n</head>\n<body>\n<header>\n<h1>");
  AppendHeading(out, top);
  out.append("</h1>\n");
  if (!text::IsBlank(top.PhoneMessage)) {
    out.append("<p class=\"phone\">");
    text::AppendOptionTextHtml(out, top.PhoneMessage, top.TextCapacity);
    out.append("</p>\n");
  }
  AppendMadeOnParagraph(out, top.Run);
  out.append("</header>\n<main>\n<h2>File lists</h2>\n<ul>\n");
  for (const EntryPageList& list : top.Lists) AppendList(out, list);
  out.append("</ul>\n");
  AppendAreaPages(out, top);
  if (!top.FeedHref.empty()) {
    out.append("<h2>Feed</h2>\n<p><a href=\"");
    AppendHref(out, top.FeedHref);
    out.append("\" type=\"application/atom+xml\">");
    text::AppendOptionTextHtml(out, top.FeedLabel);
    out.append("</a> (Atom feed, for a feed reader)</p>\n");
  }
  out.append("</main>\n</body>\n</html>\n");
}

// Runs before WriteEntryPageFile, which needs the file opened here. A failure to create it is
// reported under its own site.
void CreateEntryPageFile(PageOutput& file, int directory, std::string_view name) {
  CreatePageOutput(file, directory, name);
  platform::CheckIo(platform::CreateEntryPageSite);
}

// The page is built completely in memory and then handed over in a single write.
void WriteEntryPageFile(PageOutput& file, const EntryPageTop& top) {
  std::string page;
  AppendEntryPage(page, top);
  WritePageOutput(file, page);
  // Checked before the close, so that a failed write is reported as a write and not under the
  // close's site.
  platform::CheckIo(platform::WriteEntryPageSite);
  ClosePageOutput(file);  // both synced to disk, then closed
  platform::CheckIo(platform::CloseEntryPageSite);
}

}  // namespace roster
