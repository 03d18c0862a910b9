// The pieces of a list's HTML page: the head with its style sheet, the top with the totals and
// the filter script and the index of areas, the areas' sections with one table row per entry,
// and the end. Every stored text is decoded from code page 437 and escaped.
#include "pages/page_text.h"

#include <cassert>
#include <charconv>
#include <cmath>

#include "board/real6.h"
#include "page_assets.h"
#include "pages/figures.h"
#include "pages/page_mark.h"
#include "text/cp437.h"
#include "text/short_string.h"

namespace roster {
namespace {

// Light and dark by the reader's setting; every text at least 4.5:1 against its background in
// both. On a screen each area is one table whose rows are fixed-width grid rows in blocks of
// BlockRows rows; a block is laid out only when it comes near the window (content-visibility),
// and until then takes the room of its rows (--row each; the head gives a short last block its
// own), so a page of 32,412 files is laid out in a fraction of the time its rows would take as
// one table, while the headings and tables stay in the page for a screen reader. One column of
// cards on a narrow screen. On paper: real table rows, the table's head on every page, every block
// laid out, black on white, no filter. The filter's room is kept (.js, set by the head's script)
// before the filter comes, so nothing moves when it does, and without scripts nothing is empty.
// These rules (list_page.css) follow the style every page shares (shared.css).
constexpr std::string_view StyleSheet = ListPageCss;

// The rows of a block: few enough that the blocks near the window, which a browser lays out, are
// quick to lay out again when a filter shows their rows; enough that there are not too many
// blocks. 100 measured best of 50, 100 and 200 on a page of 32,412 rows.
constexpr std::int32_t BlockRows = 100;

// Sets the class that keeps the filter's room, before the body is laid out.
constexpr std::string_view HeadScript =
    "<script>document.documentElement.className=\"js\"</script>\n";

// Puts a search landmark with a labelled box and a live status into the room kept for it, right
// after that room, so that the box works while the rows are still coming; each keystroke shows the
// rows holding every typed word (in a field of the row, a description line or the area's name)
// as copies in a panel of their own over the page, at most a few hundred at a time, with the
// areas' tables under it left as they are, so that a keystroke changes few elements however long
// the page; the index keeps the areas with a row shown and their counts, and the status tells the
// count. Escape, or a result chosen, empties and closes the panel. The search is kept in the
// page's address (?q=), so that a reload, a link or the back button shows the same rows. The
// rows' texts are read as the rows come, while the page is idle (what is left at once on a
// keystroke that comes first). The page needs none of it.
constexpr std::string_view FilterScript = FilterJs;  // filter.js

// A lock sign (U+1F512) for the eye, the words for a screen reader, a text-only browser or a
// search. The sign is written as a character reference: a page whose bytes are all ASCII (as a
// board's usually are but for this sign) is decoded several times faster by a browser.
constexpr std::string_view PasswordMark =
    " <span class=\"lock\" title=\"Password protected\"><span aria-hidden=\"true\">"
    "&#x1F512;</span><span class=\"vh\">(password protected)</span></span>";

constexpr std::string_view PasswordNote =
    "<p class=\"note\">Files marked <span role=\"img\" aria-label=\"with a lock\">"
    "&#x1F512;</span> are password protected.</p>\n";

}  // namespace

const std::string_view PageIconLink =
    "<link rel=\"icon\" href=\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' "
    "viewBox='0 0 16 16'%3E%3Crect width='16' height='16' rx='3' fill='%23245'/%3E%3Cpath "
    "d='M4 4.5h8M4 8h8M4 11.5h5' stroke='%23fff' stroke-width='1.6'/%3E%3C/svg%3E\">\n";

namespace {

bool IsLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void AppendHexByte(std::string& out, char c) {
  constexpr char HexDigits[] = "0123456789ABCDEF";
  const auto byte = static_cast<std::uint8_t>(c);
  out.push_back(HexDigits[byte >> 4]);
  out.push_back(HexDigits[byte & 0x0F]);
}

// A size with its unit, in an element of the tag with the exact bytes in a title when the unit
// leaves some out; for no tag, the size alone when it is exact. A size below 1,024 bytes is given
// exactly (the unit is "bytes"), any other with a unit that leaves some out, so each text is
// formed once, straight into out.
void AppendSizeHtml(std::string& out, std::string_view tag, std::string_view attributes,
                    double bytes) {
  const bool titled = !(std::fabs(std::round(bytes)) < 1024);
  if (tag.empty() && !titled) {
    AppendSizeWithUnit(out, bytes);
    return;
  }
  const std::string_view element = tag.empty() ? std::string_view("span") : tag;
  out.push_back('<');
  out.append(element);
  out.append(attributes);
  if (titled) {
    out.append(" title=\"");
    AppendExactBytes(out, bytes);
    out.push_back('"');
  }
  out.push_back('>');
  AppendSizeWithUnit(out, bytes);
  out.append("</");
  out.append(element);
  out.push_back('>');
}

void AppendCountAndSize(std::string& out, const AreaTally& tally) {
  AppendGroupedCount(out, tally.Entries);
  out.append(tally.Entries == 1 ? " file, " : " files, ");
  AppendSizeHtml(out, "", "", tally.TotalSize);
}

// The heading, or "File list" for a page without one.
void AppendHeadingHtml(std::string& out, std::string_view heading, std::size_t capacity) {
  if (text::IsBlank(heading)) {
    out.append("File list");
  } else {
    text::AppendOptionTextHtml(out, heading, capacity);
  }
}

// The links to the run's other documents, or nothing when the page has none.
void AppendPageLinks(std::string& out, const PageTop& top) {
  if (top.EntryHref.empty() && top.Pages.empty() && top.ListHref.empty() && top.FeedHref.empty())
    return;
  out.append("<nav class=\"pages\" aria-label=\"Pages\">\n<ul>\n");
  if (!top.EntryHref.empty()) {
    out.append("<li><a href=\"");
    text::AppendOptionTextHtml(out, top.EntryHref);
    out.append("\">Overview</a></li>\n");
  }
  for (const PageLink& link : top.Pages) {
    if (link.Current) {
      out.append("<li><span aria-current=\"page\">");
      text::AppendOptionTextHtml(out, link.Label);
      out.append("</span></li>\n");
      continue;
    }
    out.append("<li><a href=\"");
    text::AppendOptionTextHtml(out, link.Href);
    out.append("\">");
    text::AppendOptionTextHtml(out, link.Label);
    out.append("</a></li>\n");
  }
  if (!top.ListHref.empty()) {
    out.append("<li><a href=\"");
    text::AppendOptionTextHtml(out, top.ListHref);
    out.append("\" download type=\"text/plain\">This list as plain text</a></li>\n");
  }
  if (!top.FeedHref.empty()) {
    out.append("<li><a href=\"");
    text::AppendOptionTextHtml(out, top.FeedHref);
    out.append("\" type=\"application/atom+xml\">New files (Atom feed)</a></li>\n");
  }
  out.append("</ul>\n</nav>\n");
}

// The blocks' rules (on a screen, each block is laid out only near the window, and keeps the room
// of its rows until then), and the room of an area's last block when it holds fewer rows than a
// full one: one rule per such area.
void AppendBlockRules(std::string& out, const PageTally& tally) {
  out.append("@media screen{\ntbody{content-visibility:auto;contain-intrinsic-size:auto calc(");
  out.append(std::to_string(BlockRows));
  out.append("*var(--row))}\n");
  for (int key = 0; key < AreaKeyCount; ++key) {
    const std::int32_t rows = tally.Areas[key].Entries % BlockRows;
    if (rows == 0) continue;
    out.push_back('#');
    out.append(AreaAnchor(AreaOfKey(key)));
    out.append(" tbody:last-child{contain-intrinsic-size:auto calc(");
    out.append(std::to_string(rows));
    out.append("*var(--row))}\n");
  }
  out.append("}\n");
}

// The index of a list's page: each area with an entry, linked to its section, with its count and
// size (the section's heading links the area's own page). On an area's page: every area with a
// page, each linked to it with its count and size, but the page's own area, linked to its section
// and marked current (the filter finds an area's entry by the link to its section).
void AppendIndex(std::string& out, const PageTop& top, const PageTally& tally,
                 const BoardConfig& board) {
  out.append(
      "<nav class=\"areas\" aria-labelledby=\"areas\">\n<h2 id=\"areas\">Areas</h2>\n<ul>\n");
  const bool areaPage = top.OwnArea >= 0;
  const PageTally& listed = areaPage ? *top.AreaPages : tally;
  for (int key = 0; key < AreaKeyCount; ++key) {
    const AreaTally& area = listed.Areas[key];
    if (area.Entries == 0) continue;
    const ShortString<1> letter = AreaOfKey(key);
    if (!areaPage || key == top.OwnArea) {
      out.append("<li><a href=\"#");
      out.append(AreaAnchor(letter));
      out.append(key == top.OwnArea ? "\" aria-current=\"page\">" : "\">");
    } else {
      out.append("<li><a href=\"");
      out.append(AreaPageName(letter));
      out.append("\">");
    }
    AppendAreaNameHtml(out, letter, board);
    out.append("</a> <span class=\"count\">");
    AppendCountAndSize(out, area);
    out.append("</span></li>\n");
  }
  out.append("</ul>\n</nav>\n");
}

// The number of areas with an entry in the tally.
int AreasIn(const PageTally& tally) {
  int areas = 0;
  for (const AreaTally& area : tally.Areas)
    if (area.Entries > 0) ++areas;
  return areas;
}

// What the page lists, with its counts, for the head's description: "All files: 1,234 files,
// 56.7 MB, in 12 areas".
void AppendDescription(std::string& out, const PageTop& top, const PageTally& tally,
                       const BoardConfig& board) {
  out.append("<meta name=\"description\" content=\"");
  if (top.OwnArea >= 0) {
    out.append("All files in ");
    AppendAreaNameHtml(out, AreaOfKey(top.OwnArea), board);
  } else if (!top.Selection.empty()) {
    text::AppendOptionTextHtml(out, top.Selection);
  } else {
    out.append("Files");
  }
  out.append(": ");
  AppendGroupedCount(out, tally.All.Entries);
  out.append(tally.All.Entries == 1 ? " file, " : " files, ");
  AppendSizeWithUnit(out, tally.All.TotalSize);
  const int areas = AreasIn(tally);
  if (areas > 1) {
    out.append(", in ");
    out.append(std::to_string(areas));
    out.append(" areas");
  }
  out.append("\">\n");
}

void AppendCell(std::string& out, std::string_view attributes, std::string_view cp437Text) {
  out.append("<td");
  out.append(attributes);
  out.push_back('>');
  text::AppendCp437Html(out, cp437Text);
  out.append("</td>");
}

// A stored date as an ISO date in a <time>, or as it is stored when it is not a date.
void AppendDateCell(std::string& out, std::string_view storedDate) {
  const std::size_t start = out.size();
  out.append("<td><time>");
  if (!AppendIsoDate(out, storedDate)) {
    out.resize(start);
    AppendCell(out, "", storedDate);
    return;
  }
  out.append("</time></td>");
}

}  // namespace

void AppendMadeOnParagraph(std::string& out, const RunMoment& run) {
  out.append("<p class=\"run\">Made on <time datetime=\"");
  AppendIsoMoment(out, run.Year, run.Month, run.Day, run.Hours, run.Minutes, run.UtcOffsetMinutes);
  out.append("\">");
  AppendReadableMoment(out, run.Year, run.Month, run.Day, run.Hours, run.Minutes,
                       run.UtcOffsetMinutes);
  out.append("</time></p>\n");
}

void AddToTally(PageTally& tally, const ShortString<1>& area, const Real6& size) {
  const double value = Real6ToDouble(size);
  AreaTally& areaTally = tally.Areas[AreaKey(area)];
  ++areaTally.Entries;
  areaTally.TotalSize += value;
  ++tally.All.Entries;
  tally.All.TotalSize += value;
}

ShortString<1> AreaOfKey(int key) {
  assert(key >= 0 && key < AreaKeyCount);
  ShortString<1> area;
  if (key > 0) {
    const char byte = static_cast<char>(key - 1);
    area.Assign(std::string_view(&byte, 1));
  }
  return area;
}

std::string AreaPageName(const ShortString<1>& area) {
  if (area.Size() == 0) return "area-none.html";
  const char c = area.Chars[0];
  std::string name = "area-";
  if (c >= 'A' && c <= 'Z') {
    name.push_back(c);
  } else {
    name.push_back('x');
    AppendHexByte(name, c);
  }
  name.append(".html");
  return name;
}

std::string AreaAnchor(const ShortString<1>& area) {
  if (area.Size() == 0) return "area-none";
  const char c = area.Chars[0];
  if (IsLetterOrDigit(c)) return std::string("area-") + c;
  std::string anchor = "area-x";
  AppendHexByte(anchor, c);
  return anchor;
}

std::string_view FormRowAnchor(RowAnchorText& text, const ShortString<1>& area,
                               const ShortString<12>& name, int repeat) {
  char* at = text.data();
  const auto put = [&at](std::string_view piece) {
    for (const char c : piece) *at++ = c;
  };
  static constexpr char HexDigits[] = "0123456789ABCDEF";
  const auto putHex = [&at](char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    *at++ = HexDigits[byte >> 4];
    *at++ = HexDigits[byte & 0x0F];
  };
  if (area.Size() == 0) {
    put("area-none");
  } else if (IsLetterOrDigit(area.Chars[0])) {
    put("area-");
    *at++ = area.Chars[0];
  } else {
    put("area-x");
    putHex(area.Chars[0]);
  }
  *at++ = '-';
  for (const char c : name.View()) {
    if (IsLetterOrDigit(c) || c == '.' || c == '-') {
      *at++ = c;
    } else {
      *at++ = '_';
      putHex(c);
    }
  }
  if (repeat > 1) {
    *at++ = '~';
    at = std::to_chars(at, text.data() + text.size(), repeat).ptr;
  }
  assert(at <= text.data() + text.size());
  return std::string_view(text.data(), static_cast<std::size_t>(at - text.data()));
}

std::string RowAnchor(const ShortString<1>& area, const ShortString<12>& name, int repeat) {
  RowAnchorText text;
  return std::string(FormRowAnchor(text, area, name, repeat));
}

void AppendAreaNameHtml(std::string& out, const ShortString<1>& area, const BoardConfig& board) {
  std::string_view letter = area.View();
  if (text::IsBlank(letter)) {
    out.append("Files without an area");
    return;
  }
  if (letter[0] >= 'A' && letter[0] <= 'Z') {
    std::string_view name = board.AreaNames[letter[0] - 'A'].View();
    if (!text::IsBlank(name)) {
      text::AppendCp437Html(out, name);
      return;
    }
  }
  out.append("Area ");
  text::AppendCp437Html(out, letter);
}

void AppendPageStart(std::string& out, const PageTop& top, const PageTally& tally,
                     const BoardConfig& board) {
  out.append(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
  AppendGeneratorMeta(out);
  out.append("<title>");
  AppendHeadingHtml(out, top.Heading, top.TextCapacity);
  if (top.OwnArea >= 0) {
    out.append(": ");
    AppendAreaNameHtml(out, AreaOfKey(top.OwnArea), board);
  } else if (!top.Title.empty()) {
    out.append(": ");
    text::AppendOptionTextHtml(out, top.Title);
  }
  out.append("</title>\n");
  AppendDescription(out, top, tally, board);
  out.append(PageIconLink);
  if (!top.FeedHref.empty()) {
    out.append("<link rel=\"alternate\" type=\"application/atom+xml\" href=\"");
    text::AppendOptionTextHtml(out, top.FeedHref);
    out.append("\" title=\"");
    AppendHeadingHtml(out, top.Heading, top.TextCapacity);
    out.append(": new files\">\n");
  }
  out.append(HeadScript);
  out.append("<style>\n");
  out.append(SharedCss);
  out.append(StyleSheet);
  AppendBlockRules(out, tally);
  out.append("</style>\n</head>\n<body>\n<header>\n");
  AppendPageLinks(out, top);
  out.append("<h1>");
  AppendHeadingHtml(out, top.Heading, top.TextCapacity);
  out.append("</h1>\n");
  if (!text::IsBlank(top.PhoneMessage)) {
    out.append("<p class=\"phone\">");
    text::AppendOptionTextHtml(out, top.PhoneMessage, top.TextCapacity);
    out.append("</p>\n");
  }
  if (top.OwnArea >= 0) {
    out.append("<p class=\"selection\">All files in ");
    AppendAreaNameHtml(out, AreaOfKey(top.OwnArea), board);
    out.append("</p>\n");
  } else if (!top.Selection.empty()) {
    out.append("<p class=\"selection\">");
    text::AppendOptionTextHtml(out, top.Selection);
    out.append("</p>\n");
  }
  AppendMadeOnParagraph(out, top.Run);
  if (tally.All.Entries == 0) {
    out.append("</header>\n<main>\n<p class=\"totals\">No files.</p>\n");
    return;
  }
  out.append("<p class=\"totals\">");
  AppendCountAndSize(out, tally.All);
  out.append("</p>\n");
  out.append(PasswordNote);
  out.append("</header>\n<div class=\"find\" id=\"find\" data-files=\"");
  out.append(std::to_string(tally.All.Entries));
  out.append("\"></div>\n<script>\n");
  out.append(FilterScript);
  out.append("</script>\n");
  AppendIndex(out, top, tally, board);
  out.append("<main>\n");
}

void AppendAreaStart(std::string& out, const ShortString<1>& area, const BoardConfig& board,
                     bool threeLines, bool linked) {
  const std::string anchor = AreaAnchor(area);
  out.append("<section id=\"");
  out.append(anchor);
  out.append("\">\n<h2 id=\"h-");
  out.append(anchor);
  out.append("\">");
  if (linked) {
    out.append("<a href=\"");
    out.append(AreaPageName(area));
    out.append("\">");
    AppendAreaNameHtml(out, area, board);
    out.append("</a>");
  } else {
    AppendAreaNameHtml(out, area, board);
  }
  out.append("</h2>\n<table aria-labelledby=\"h-");
  out.append(anchor);
  out.append(threeLines ? "\" class=\"by\">\n" : "\">\n");
  out.append(
      "<thead><tr><th scope=\"col\">File</th><th scope=\"col\">Uploaded</th>"
      "<th scope=\"col\">Size</th><th scope=\"col\">DLs</th>"
      "<th scope=\"col\">Last DL</th><th scope=\"col\">Description</th>");
  if (threeLines) out.append("<th scope=\"col\">Uploaded by</th>");
  out.append("</tr></thead>\n<tbody>\n");
}

void AppendPageRow(std::string& out, const FileInfoRecord& record, bool threeLines,
                   std::string_view rowId) {
  out.append("<tr id=\"");
  out.append(rowId);
  out.append("\"><th scope=\"row\"><a href=\"#");
  out.append(rowId);
  out.append("\">");
  text::AppendCp437Html(out, record.FileName.View());
  out.append("</a>");
  if (record.PasswordFlag == 1) out.append(PasswordMark);
  out.append("</th>");
  AppendDateCell(out, record.UploadDate.View());
  AppendSizeHtml(out, "td", "", Real6ToDouble(record.Size));
  out.append("<td>");
  AppendGroupedCount(out, record.Downloads.Signed());
  out.append("</td>");
  AppendDateCell(out, record.LastDownload.View());
  out.append("<td>");
  text::AppendCp437Html(out, record.Description1.View());
  if (record.Description2.Size() > 0) {
    out.append("<br>");
    text::AppendCp437Html(out, record.Description2.View());
  }
  out.append("</td>");
  if (threeLines) AppendCell(out, "", record.UploadedBy.View());
  out.append("</tr>\n");
}

void AppendAreaEnd(std::string& out) { out.append("</tbody>\n</table>\n</section>\n"); }

void AppendPageEnd(std::string& out) { out.append("</main>\n</body>\n</html>\n"); }

void AppendSectionFor(std::string& out, PageSection& section, const ShortString<1>& area,
                      const BoardConfig& board, bool threeLines) {
  if (section.Open && section.Area.View() == area.View()) {
    if (section.BlockRows == BlockRows) {
      out.append("</tbody>\n<tbody>\n");
      section.BlockRows = 0;
    }
  } else {
    if (section.Open) AppendAreaEnd(out);
    const bool linked =
        section.AreaPages != nullptr && section.AreaPages->Areas[AreaKey(area)].Entries > 0;
    AppendAreaStart(out, area, board, threeLines, linked);
    section.Open = true;
    section.Area = area;
    section.BlockRows = 0;
  }
  ++section.BlockRows;
}

void AppendPageEntry(std::string& out, PageSection& section, const FileInfoRecord& record,
                     const BoardConfig& board, bool threeLines, std::string_view rowId) {
  AppendSectionFor(out, section, record.Area, board, threeLines);
  AppendPageRow(out, record, threeLines, rowId);
}

void AppendPageFinish(std::string& out, PageSection& section) {
  if (section.Open) AppendAreaEnd(out);
  section.Open = false;
  AppendPageEnd(out);
}

}  // namespace roster
