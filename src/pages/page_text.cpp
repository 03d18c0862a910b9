// The pieces of a list's HTML page: the head with its style sheet, the top with the totals and
// the index of areas, the areas' sections with one table row per entry, the filter script and
// the end. Every stored text is decoded from code page 437 and escaped.
#include "pages/page_text.h"

#include <charconv>
#include <cmath>

#include "board/real6.h"
#include "text/cp437.h"

namespace roster {
namespace {

// Light and dark by the reader's setting, one column of cards on a narrow screen, black on white
// and without the filter box on paper. An area's section is laid out only when it comes near the
// window (content-visibility), which makes a page of 32,767 files load in about 4 s instead of 10
// in Chromium; on paper every section is laid out.
constexpr std::string_view StyleSheet =
    R"css(:root{color-scheme:light dark;--bg:#fff;--fg:#1a1a1a;--muted:#595959;--rule:#d0d0d0;--band:#f0f0f0;--link:#0645ad}
@media (prefers-color-scheme:dark){:root{--bg:#141414;--fg:#e8e8e8;--muted:#a6a6a6;--rule:#3d3d3d;--band:#222;--link:#8ab4f8}}
body{margin:0 auto;max-width:80rem;padding:1rem;background:var(--bg);color:var(--fg);font:1rem/1.45 system-ui,sans-serif}
h1{font-size:1.6rem;margin:0 0 .3rem}
h2{font-size:1.25rem;margin:1.5rem 0 .4rem}
header p{margin:.2rem 0}
a{color:var(--link)}
.count,.run{color:var(--muted)}
.count{white-space:nowrap}
nav ul{margin:.2rem 0;padding-left:1.2rem;columns:20rem}
table{border-collapse:collapse;width:100%}
th,td{padding:.3rem .5rem;border-bottom:1px solid var(--rule);text-align:left;vertical-align:top}
th{background:var(--band);white-space:nowrap}
td{white-space:pre-wrap;overflow-wrap:anywhere}
td:nth-child(-n+5){white-space:pre}
.num{text-align:right;font-variant-numeric:tabular-nums}
.desc{font-family:ui-monospace,"DejaVu Sans Mono",Consolas,monospace;font-size:.95em}
.vh{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap}
[hidden]{display:none!important}
section{content-visibility:auto;contain-intrinsic-size:auto 40rem}
#filter{font:inherit;margin:.8rem 0 0;padding:.3rem .5rem;width:100%;max-width:24rem}
@media (max-width:50rem){
thead{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0)}
table,tbody,tr,td{display:block}
tr{border-bottom:1px solid var(--rule);padding:.4rem 0}
td{border:0;padding:.1rem 0}
td:first-child{font-weight:bold}
td:nth-child(n+2):nth-child(-n+5){display:inline-block;margin-right:1rem}
td:nth-child(2)::before{content:"Uploaded "}
td:nth-child(3)::before{content:"Size "}
td:nth-child(4)::before{content:"DLs "}
td:nth-child(5)::before{content:"Last "}
td:nth-child(7)::before{content:"By "}
td::before{color:var(--muted);font-weight:normal}
}
@media print{
:root{--bg:#fff;--fg:#000;--muted:#333;--rule:#999;--band:#eee;--link:#000}
body{max-width:none;padding:0;font-size:10pt}
a{text-decoration:none}
#filter{display:none}
thead{display:table-header-group}
tr{break-inside:avoid}
h2{break-after:avoid}
section{content-visibility:visible}
}
)css";

// Adds a search box above the index once the page has rows; each keystroke hides the rows that do
// not hold the typed text (an area whose name holds it keeps all its rows) and the sections left
// without a row. The page needs none of it.
constexpr std::string_view FilterScript = R"js((function () {
  var main = document.querySelector("main");
  if (!main || !main.querySelector("tbody tr")) return;
  var box = document.createElement("input");
  box.type = "search";
  box.id = "filter";
  box.placeholder = "Filter files";
  box.setAttribute("aria-label", "Show only the files that hold this text");
  var sections = [];
  main.querySelectorAll("section").forEach(function (section) {
    var rows = [];
    section.querySelectorAll("tbody tr").forEach(function (row) {
      rows.push({ row: row, text: row.textContent.toLowerCase() });
    });
    sections.push({ section: section, name: section.querySelector("h2").textContent.toLowerCase(), rows: rows });
  });
  box.addEventListener("input", function () {
    var wanted = box.value.trim().toLowerCase();
    sections.forEach(function (area) {
      var whole = area.name.indexOf(wanted) >= 0;
      var shown = 0;
      area.rows.forEach(function (entry) {
        var show = whole || entry.text.indexOf(wanted) >= 0;
        entry.row.hidden = !show;
        if (show) shown++;
      });
      area.section.hidden = shown === 0;
    });
  });
  var header = document.querySelector("header");
  header.parentNode.insertBefore(box, header.nextSibling);
})();
)js";

// A lock sign (U+1F512) for the eye, the words for a screen reader, a text-only browser or a
// search.
constexpr std::string_view PasswordMark =
    " <span class=\"lock\" title=\"Password protected\"><span aria-hidden=\"true\">"
    "\xF0\x9F\x94\x92</span><span class=\"vh\">(password protected)</span></span>";

constexpr std::string_view PasswordNote =
    "<p class=\"note\">Files marked <span role=\"img\" aria-label=\"with a lock\">"
    "\xF0\x9F\x94\x92</span> are password protected.</p>\n";

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

bool IsLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void AppendHexByte(std::string& out, char c) {
  constexpr char HexDigits[] = "0123456789ABCDEF";
  const auto byte = static_cast<std::uint8_t>(c);
  out.push_back(HexDigits[byte >> 4]);
  out.push_back(HexDigits[byte & 0x0F]);
}

ShortString<1> AreaOfKey(int key) {
  ShortString<1> area;
  if (key > 0) {
    const char byte = static_cast<char>(key - 1);
    area.Assign(std::string_view(&byte, 1));
  }
  return area;
}

// A sum of sizes as a whole number, rounded half away from zero, every digit written.
void AppendWholeNumber(std::string& out, double value) {
  char text[400];                                // room for the digits of the largest double
  const double whole = std::round(value) + 0.0;  // + 0.0 turns a negative zero into 0
  const auto result = std::to_chars(text, text + sizeof text, whole, std::chars_format::fixed, 0);
  out.append(text, result.ptr);
}

void AppendCountAndSize(std::string& out, const AreaTally& tally) {
  out.append(std::to_string(tally.Entries));
  out.append(tally.Entries == 1 ? " file, " : " files, ");
  const std::size_t sizeStart = out.size();
  AppendWholeNumber(out, tally.TotalSize);
  out.append(std::string_view(out).substr(sizeStart) == "1" ? " byte" : " bytes");
}

// The heading, or "File list" for a page without one.
void AppendHeadingHtml(std::string& out, std::string_view heading, std::size_t capacity) {
  if (IsBlank(heading)) {
    out.append("File list");
  } else {
    text::AppendOptionTextHtml(out, heading, capacity);
  }
}

void AppendRunMoment(std::string& out, const RunMoment& run) {
  std::string date;
  date.append(text::ZeroPadded(run.Year, 4));
  date.push_back('-');
  date.append(text::ZeroPadded(run.Month, 2));
  date.push_back('-');
  date.append(text::ZeroPadded(run.Day, 2));
  std::string time;
  time.append(text::ZeroPadded(run.Hours, 2));
  time.push_back(':');
  time.append(text::ZeroPadded(run.Minutes, 2));
  out.append("<p class=\"run\">Made on <time datetime=\"" + date + "T" + time + "\">" + date + " " +
             time + "</time></p>\n");
}

void AppendIndex(std::string& out, const PageTally& tally, const BoardConfig& board) {
  out.append("<nav aria-labelledby=\"areas\">\n<h2 id=\"areas\">Areas</h2>\n<ul>\n");
  for (int key = 0; key < AreaKeyCount; ++key) {
    const AreaTally& area = tally.Areas[key];
    if (area.Entries == 0) continue;
    out.append("<li><a href=\"#");
    out.append(AreaAnchor(AreaOfKey(key)));
    out.append("\">");
    AppendAreaNameHtml(out, AreaOfKey(key), board);
    out.append("</a> <span class=\"count\">");
    AppendCountAndSize(out, area);
    out.append("</span></li>\n");
  }
  out.append("</ul>\n</nav>\n");
}

void AppendCell(std::string& out, std::string_view attributes, std::string_view cp437Text) {
  out.append("<td");
  out.append(attributes);
  out.push_back('>');
  text::AppendCp437Html(out, cp437Text);
  out.append("</td>");
}

}  // namespace

void AddToTally(PageTally& tally, const ShortString<1>& area, const Real6& size) {
  const double value = Real6ToDouble(size);
  AreaTally& areaTally = tally.Areas[AreaKey(area)];
  ++areaTally.Entries;
  areaTally.TotalSize += value;
  ++tally.All.Entries;
  tally.All.TotalSize += value;
}

std::string AreaAnchor(const ShortString<1>& area) {
  if (area.Size() == 0) return "area-none";
  const char c = area.Chars[0];
  if (IsLetterOrDigit(c)) return std::string("area-") + c;
  std::string anchor = "area-x";
  AppendHexByte(anchor, c);
  return anchor;
}

std::string RowAnchor(const ShortString<1>& area, const ShortString<12>& name, int repeat) {
  std::string anchor = AreaAnchor(area);
  anchor.push_back('-');
  for (const char c : name.View()) {
    if (IsLetterOrDigit(c) || c == '.' || c == '-') {
      anchor.push_back(c);
    } else {
      anchor.push_back('_');
      AppendHexByte(anchor, c);
    }
  }
  if (repeat > 1) {
    anchor.push_back('~');
    anchor.append(std::to_string(repeat));
  }
  return anchor;
}

void AppendAreaNameHtml(std::string& out, const ShortString<1>& area, const BoardConfig& board) {
  std::string_view letter = area.View();
  if (IsBlank(letter)) {
    out.append("Files without an area");
    return;
  }
  if (letter[0] >= 'A' && letter[0] <= 'Z') {
    std::string_view name = board.AreaNames[letter[0] - 'A'].View();
    if (!IsBlank(name)) {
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
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  AppendHeadingHtml(out, top.Heading, top.TextCapacity);
  out.append("</title>\n<style>\n");
  out.append(StyleSheet);
  out.append("</style>\n</head>\n<body>\n<header>\n<h1>");
  AppendHeadingHtml(out, top.Heading, top.TextCapacity);
  out.append("</h1>\n");
  if (!IsBlank(top.PhoneMessage)) {
    out.append("<p class=\"phone\">");
    text::AppendOptionTextHtml(out, top.PhoneMessage, top.TextCapacity);
    out.append("</p>\n");
  }
  if (!top.Selection.empty()) {
    out.append("<p class=\"selection\">");
    text::AppendOptionTextHtml(out, top.Selection);
    out.append("</p>\n");
  }
  AppendRunMoment(out, top.Run);
  if (tally.All.Entries == 0) {
    out.append("</header>\n<main>\n<p class=\"totals\">No files.</p>\n");
    return;
  }
  out.append("<p class=\"totals\">");
  AppendCountAndSize(out, tally.All);
  out.append("</p>\n");
  out.append(PasswordNote);
  out.append("</header>\n");
  AppendIndex(out, tally, board);
  out.append("<main>\n");
}

void AppendAreaStart(std::string& out, const ShortString<1>& area, const BoardConfig& board,
                     bool threeLines) {
  out.append("<section id=\"");
  out.append(AreaAnchor(area));
  out.append("\">\n<h2>");
  AppendAreaNameHtml(out, area, board);
  out.append(
      "</h2>\n<table>\n<thead><tr><th scope=\"col\">File</th><th scope=\"col\">Uploaded</th>"
      "<th scope=\"col\" class=\"num\">Size</th><th scope=\"col\" class=\"num\">DLs</th>"
      "<th scope=\"col\">Last DL</th><th scope=\"col\">Description</th>");
  if (threeLines) out.append("<th scope=\"col\">Uploaded by</th>");
  out.append("</tr></thead>\n<tbody>\n");
}

void AppendPageRow(std::string& out, const FileInfoRecord& record, bool threeLines,
                   std::string_view rowId) {
  out.append("<tr id=\"");
  out.append(rowId);
  out.append("\"><td>");
  text::AppendCp437Html(out, record.FileName.View());
  if (record.PasswordFlag == 1) out.append(PasswordMark);
  out.append("</td>");
  AppendCell(out, "", record.UploadDate.View());
  char size[Real6TextCapacity];
  AppendCell(out, " class=\"num\"", std::string_view(size, Real6ToTextInPlace(record.Size, size)));
  out.append("<td class=\"num\">");
  out.append(std::to_string(record.Downloads.Signed()));
  out.append("</td>");
  AppendCell(out, "", record.LastDownload.View());
  out.append("<td class=\"desc\">");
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

void AppendPageEnd(std::string& out) {
  out.append("</main>\n<script>\n");
  out.append(FilterScript);
  out.append("</script>\n</body>\n</html>\n");
}

void AppendSectionFor(std::string& out, PageSection& section, const ShortString<1>& area,
                      const BoardConfig& board, bool threeLines) {
  if (section.Open && section.Area.View() == area.View()) return;
  if (section.Open) AppendAreaEnd(out);
  AppendAreaStart(out, area, board, threeLines);
  section.Open = true;
  section.Area = area;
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
