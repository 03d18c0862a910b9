// The HTML pages: a small board's page piece by piece, the index's counts and links, the tally's
// order and sums, and the whole page checked by tidy and by a headless Chromium where installed.
#include "pages/page_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "board/date_key.h"
#include "board/real6.h"
#include "lists/list_rule.h"
#include "lists/list_writer.h"
#include "page_tools.h"
#include "pages/entry_page.h"
#include "roster_version.h"
#include "sample_board/board_table.h"
#include "test_support.h"
#include "text/cp437.h"
#include "text/short_string.h"

namespace roster {
namespace {

using testing_support::Between;
using testing_support::ChromiumPath;
using testing_support::LoadInChromium;
using testing_support::PageSeen;
using testing_support::RunTool;
using testing_support::TidyPath;
using testing_support::ToolResult;
using Records = std::vector<FileInfoRecord>;

// One list's page as the run makes it: the list's records tallied while they are read in, then
// sorted, then streamed out piece by piece. A record is the list's when the run's rule says so
// (ListsTaking, by which WriteLists writes it there), here with all.lst as the only list in use.
struct PageRun {
  std::string NoListAreas = "";
  std::string Bound = "";  // the list's lower date bound; "" as for all.lst
  bool ThreeLines = false;
  PageTop Top = {};
};

std::string WritePage(Records records, const BoardConfig& board, const PageRun& run) {
  ListRule rule;
  rule.NoListAreas = run.NoListAreas;
  rule.FirstList = AllList;
  rule.Bounds[AllList] = WidenedKey(run.Bound);
  auto takes = [&rule](const FileInfoRecord& record) {
    return ListsTaking(record, rule) == ListBit(AllList);
  };
  PageTally tally;
  for (const FileInfoRecord& record : records)
    if (takes(record)) AddToTally(tally, record.Area, record.Size);
  std::stable_sort(
      records.begin(), records.end(),
      [](const FileInfoRecord& a, const FileInfoRecord& b) { return RecordLess(&a, &b); });
  std::string page;
  std::string piece;  // each piece goes out as it is formed
  AppendPageStart(piece, run.Top, tally, board);
  page += piece;
  PageSection section;
  int rowNumber = 0;
  for (const FileInfoRecord& record : records) {
    if (!takes(record)) continue;
    piece.clear();
    AppendPageEntry(piece, section, record, board, run.ThreeLines,
                    "row-" + std::to_string(++rowNumber));
    page += piece;
  }
  piece.clear();
  AppendPageFinish(piece, section);
  return page + piece;
}

// A small board: named and unnamed areas, an area of a space and one of a small letter, a hidden
// record, an excluded area, a password, box drawing, markup and quotes in descriptions.
struct SmallBoard {
  BoardConfig Board;
  Records Files;

  SmallBoard() {
    sample_board::SetAreaName(Board, 'C', "Utilities");
    sample_board::SetAreaName(Board, 'G', "Games & Fun");
    sample_board::SetAreaName(Board, 'X', "Sysop only");
    Files = {
        sample_board::MakeRecord({.Area = "G",
                                  .FileName = "ZORK.ZIP",
                                  .UploadDate = "03/20/89",
                                  .Size = 100000,
                                  .Downloads = 12,
                                  .LastDownload = "03/24/89",
                                  .PasswordFlag = 1,
                                  .Description1 = "\xC9\xCD\xCD Best game \xCD\xCD\xBB",
                                  .Description2 = "Caf\x82 edition",
                                  .UploadedBy = "Grue"}),
        testing_support::WorkedExampleRecord(),
        sample_board::MakeRecord({.Area = "C",
                                  .FileName = "ALERT.TXT",
                                  .UploadDate = "01/05/89",
                                  .Size = 2.5,
                                  .Downloads = 40000,
                                  .Description1 = "<script>alert(1)</script>",
                                  .Description2 = "Tom & Jerry's \"best\""}),
        sample_board::MakeRecord(
            {.Area = "C", .FileName = "HIDDEN.ZIP", .UploadDate = "03/21/89", .Status = 1}),
        sample_board::MakeRecord({.Area = "X", .FileName = "SECRET.ZIP", .UploadDate = "03/22/89"}),
        sample_board::MakeRecord(
            {.Area = " ", .FileName = "README.1ST", .UploadDate = "03/01/89", .Size = 1}),
        sample_board::MakeRecord({.Area = "a", .FileName = "lower.zip", .UploadDate = "02/02/89"}),
        sample_board::MakeRecord({.Area = "G", .FileName = "CHESS.ARC", .UploadDate = "12/31/88"}),
    };
  }
};

PageTop BoardTop() {
  return {
      .Heading = "The Board & Co",
      .PhoneMessage = "Call 555-0100",
      .Selection = "Uploaded since 89/03/01",
      .Run = {
          .Year = 1989, .Month = 3, .Day = 25, .Hours = 14, .Minutes = 5, .UtcOffsetMinutes = 60}};
}

std::vector<std::string> AllMatches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  std::regex expression(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), expression);
       it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

TEST(PageWriterTest, MonthlyPageOfASmallBoard) {
  SmallBoard small;
  std::string page = WritePage(small.Files, small.Board,
                               {.NoListAreas = "X", .Bound = "89/03/01", .Top = BoardTop()});
  // The head names roster with its version as the page's generator.
  EXPECT_EQ(page.rfind(std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
                                   "<meta charset=\"utf-8\">\n<meta name=\"viewport\" "
                                   "content=\"width=device-width, initial-scale=1\">\n"
                                   "<meta name=\"generator\" content=\"roster ") +
                           roster::RosterVersion +
                           "\">\n"
                           "<title>The Board &amp; Co</title>\n"
                           // What it lists, with the counts, and the icon given inline.
                           "<meta name=\"description\" content=\"Uploaded since 89/03/01: "
                           "3 files, 142 KB, in 3 areas\">\n" +
                           std::string(roster::PageIconLink) +
                           "<script>document.documentElement.className=\"js\"</script>\n<style>\n",
                       0),
            0u);
  // Only the entries uploaded on or after 03/01/89, not hidden, not in area X: one section per
  // area that has one, the area of a space first.
  // Sizes with a unit and the exact bytes in a title, ISO dates, the moment with its offset, each
  // table named by its heading, the file's name as the row's header.
  // The filter script stands right after the filter's room, so that the box comes before the rows.
  std::string body = Between(page, "<body>", "</body>");
  const std::size_t script = body.find("<script>\n");
  ASSERT_NE(script, std::string::npos);
  EXPECT_EQ(body.substr(0, script).substr(script - 7), "</div>\n");
  const std::size_t scriptEnd = body.find("</script>\n", script);
  ASSERT_NE(scriptEnd, std::string::npos);
  body.erase(script, scriptEnd + 10 - script);
  EXPECT_EQ(
      body,
      "<body>\n"
      "<header>\n"
      "<h1>The Board &amp; Co</h1>\n"
      "<p class=\"phone\">Call 555-0100</p>\n"
      "<p class=\"selection\">Uploaded since 89/03/01</p>\n"
      "<p class=\"run\">Made on <time datetime=\"1989-03-25T14:05:00+01:00\">"
      "1989-03-25 14:05 UTC+01:00</time></p>\n"
      "<p class=\"totals\">3 files, <span title=\"145,057 bytes\">142 KB</span></p>\n"
      "<p class=\"note\">Files marked <span role=\"img\" aria-label=\"with a "
      "lock\">&#x1F512;</span>"
      " are password protected.</p>\n"
      "</header>\n"
      "<div class=\"find\" id=\"find\" data-files=\"3\"></div>\n"
      "<nav class=\"areas\" aria-labelledby=\"areas\">\n<h2 id=\"areas\">Areas</h2>\n<ul>\n"
      "<li><a href=\"#area-x20\">Files without an area</a>"
      " <span class=\"count\">1 file, 1 byte</span></li>\n"
      "<li><a href=\"#area-C\">Utilities</a>"
      " <span class=\"count\">1 file, <span title=\"45,056 bytes\">44 KB</span></span></li>\n"
      "<li><a href=\"#area-G\">Games &amp; Fun</a>"
      " <span class=\"count\">1 file, <span title=\"100,000 bytes\">98 KB</span></span></li>\n"
      "</ul>\n</nav>\n"
      "<main>\n"
      "<section id=\"area-x20\">\n<h2 id=\"h-area-x20\">Files without an area</h2>\n"
      "<table aria-labelledby=\"h-area-x20\">\n"
      "<thead><tr><th scope=\"col\">File</th><th scope=\"col\">Uploaded</th>"
      "<th scope=\"col\">Size</th><th scope=\"col\">DLs</th>"
      "<th scope=\"col\">Last DL</th><th scope=\"col\">Description</th></tr></thead>\n"
      "<tbody>\n"
      "<tr id=\"row-1\"><th scope=\"row\"><a href=\"#row-1\">README.1ST</a></th>"
      "<td><time>1989-03-01</time></td><td>1 byte</td>"
      "<td>0</td><td></td><td></td></tr>\n"
      "</tbody>\n</table>\n</section>\n"
      "<section id=\"area-C\">\n<h2 id=\"h-area-C\">Utilities</h2>\n"
      "<table aria-labelledby=\"h-area-C\">\n"
      "<thead><tr><th scope=\"col\">File</th><th scope=\"col\">Uploaded</th>"
      "<th scope=\"col\">Size</th><th scope=\"col\">DLs</th>"
      "<th scope=\"col\">Last DL</th><th scope=\"col\">Description</th></tr></thead>\n"
      "<tbody>\n"
      "<tr id=\"row-2\"><th scope=\"row\"><a href=\"#row-2\">LISTER.ZIP</a></th>"
      "<td><time>1989-03-12</time></td>"
      "<td title=\"45,056 bytes\">44 KB</td><td>7</td>"
      "<td><time>1989-03-18</time></td>"
      "<td>Sorted file lister<br>Needs 256K, runs on any PC</td></tr>\n"
      "</tbody>\n</table>\n</section>\n"
      "<section id=\"area-G\">\n<h2 id=\"h-area-G\">Games &amp; Fun</h2>\n"
      "<table aria-labelledby=\"h-area-G\">\n"
      "<thead><tr><th scope=\"col\">File</th><th scope=\"col\">Uploaded</th>"
      "<th scope=\"col\">Size</th><th scope=\"col\">DLs</th>"
      "<th scope=\"col\">Last DL</th><th scope=\"col\">Description</th></tr></thead>\n"
      "<tbody>\n"
      "<tr id=\"row-3\"><th scope=\"row\"><a href=\"#row-3\">ZORK.ZIP</a> <span class=\"lock\" "
      "title=\"Password "
      "protected\">"
      "<span aria-hidden=\"true\">&#x1F512;</span><span class=\"vh\">(password protected)</span>"
      "</span></th><td><time>1989-03-20</time></td>"
      "<td title=\"100,000 bytes\">98 KB</td><td>12</td>"
      "<td><time>1989-03-24</time></td>"
      "<td>╔══ Best game ══╗<br>Café edition</td></tr>\n"
      "</tbody>\n</table>\n</section>\n"
      "</main>\n");
  EXPECT_EQ(page.substr(page.size() - 24), "</main>\n</body>\n</html>\n");
}

// Every page of the run, this one marked current, the entry page, the plain-text list and the feed.
const PageLink RunPages[] = {{.Href = "monthly.html", .Label = "This month"},
                             {.Href = "since.html", .Label = "New since 1989-03-01"},
                             {.Href = "all.html", .Label = "All files", .Current = true}};

PageTop LinkedTop() {
  PageTop top = BoardTop();
  top.Title = "All files";
  top.Pages = RunPages;
  top.EntryHref = "index.html";
  top.ListHref = "../all.lst";
  top.FeedHref = "feed.xml";
  return top;
}

TEST(PageWriterTest, TitleAndLinksToTheRunsOtherDocuments) {
  SmallBoard small;
  const std::string linked = WritePage(small.Files, small.Board, {.Top = LinkedTop()});
  EXPECT_NE(linked.find("<link rel=\"alternate\" type=\"application/atom+xml\" href=\"feed.xml\""
                        " title=\"The Board &amp; Co: new files\">\n"),
            std::string::npos);
  EXPECT_EQ(
      Between(linked, "<header>\n", "<h1>"),
      "<header>\n<nav class=\"pages\" aria-label=\"Pages\">\n<ul>\n"
      "<li><a href=\"index.html\">Overview</a></li>\n"
      "<li><a href=\"monthly.html\">This month</a></li>\n"
      "<li><a href=\"since.html\">New since 1989-03-01</a></li>\n"
      "<li><span aria-current=\"page\">All files</span></li>\n"
      "<li><a href=\"../all.lst\" download type=\"text/plain\">This list as plain text</a></li>\n"
      "<li><a href=\"feed.xml\" type=\"application/atom+xml\">New files (Atom feed)</a></li>\n"
      "</ul>\n</nav>\n");
  // Each link on its own: only the fields given are linked, and without any there is no nav.
  struct Case {
    std::string_view Entry, List, Feed;
    bool Pages;
    std::vector<std::string> Links;
  } cases[] = {
      {"", "", "", false, {}},
      {"index.html", "", "", false, {"index.html"}},
      {"", "all.lst", "", false, {"all.lst"}},
      {"", "", "feed.xml", false, {"feed.xml"}},
      {"", "", "", true, {"monthly.html", "since.html"}},
  };
  for (const Case& c : cases) {
    PageTop top = BoardTop();
    top.EntryHref = c.Entry;
    top.ListHref = c.List;
    top.FeedHref = c.Feed;
    if (c.Pages) top.Pages = RunPages;
    const std::string page = WritePage(small.Files, small.Board, {.Top = top});
    EXPECT_EQ(AllMatches(Between(page, "<header>", "<h1>"), "href=\"([^\"]*)\""), c.Links);
    EXPECT_EQ(page.find("<nav class=\"pages\"") != std::string::npos, !c.Links.empty());
    EXPECT_EQ(page.find("rel=\"alternate\"") != std::string::npos, !c.Feed.empty());
    EXPECT_NE(page.find("<title>The Board &amp; Co</title>"), std::string::npos);
  }
}

TEST(PageWriterTest, AllPageIndexCountsLinksAndRows) {
  SmallBoard small;
  PageTop top = BoardTop();
  top.Selection = "";
  std::string page =
      WritePage(small.Files, small.Board, {.NoListAreas = "X", .ThreeLines = true, .Top = top});
  EXPECT_EQ(page.find("class=\"selection\""), std::string::npos);
  EXPECT_NE(
      page.find("<p class=\"totals\">6 files, <span title=\"145,060 bytes\">142 KB</span></p>"),
      std::string::npos);
  const std::string index = Between(page, "<nav", "</nav>");
  EXPECT_EQ(AllMatches(index, "<span class=\"count\">((?:[^<]|<span[^>]*>[^<]*</span>)*)</span>"),
            (std::vector<std::string>{
                "1 file, 1 byte", "2 files, <span title=\"45,059 bytes\">44 KB</span>",
                "2 files, <span title=\"100,000 bytes\">98 KB</span>", "1 file, 0 bytes"}));
  EXPECT_EQ(AllMatches(index, "\">([^<]*)</a>"),
            (std::vector<std::string>{"Files without an area", "Utilities", "Games &amp; Fun",
                                      "Area a"}));
  // The index links to the sections in the order they stand, and to nothing else.
  const std::vector<std::string> links = AllMatches(index, "href=\"#([^\"]*)\"");
  EXPECT_EQ(links, (std::vector<std::string>{"area-x20", "area-C", "area-G", "area-a"}));
  EXPECT_EQ(AllMatches(page, "<section id=\"([^\"]*)\""), links);
  // Rows in sort order, the hidden and the excluded record left out.
  EXPECT_EQ(
      AllMatches(page, "<tr id=\"row-[0-9]+\"><th scope=\"row\"><a href=\"#row-[0-9]+\">([^<]*)"),
      (std::vector<std::string>{"README.1ST", "ALERT.TXT", "LISTER.ZIP", "CHESS.ARC", "ZORK.ZIP",
                                "lower.zip"}));
  // Three lines per entry: the uploader's column; the size rounded as the lists round it, the
  // download count signed, a missing date shown as stored.
  EXPECT_NE(page.find("<th scope=\"col\">Uploaded by</th>"), std::string::npos);
  EXPECT_NE(page.find("<td>Sorted file lister<br>Needs 256K, runs on any PC</td>"
                      "<td>Test Caller</td></tr>"),
            std::string::npos);
  EXPECT_NE(page.find("<th scope=\"row\"><a href=\"#row-2\">ALERT.TXT</a></th><td><time>"
                      "1989-01-05</time></td><td>3 bytes</td>"
                      "<td>-25,536</td><td></td><td>"
                      "&lt;script&gt;alert(1)&lt;/script&gt;<br>"
                      "Tom &amp; Jerry&#39;s &quot;best&quot;</td><td></td></tr>"),
            std::string::npos);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
}

TEST(PageWriterTest, AnAreasRowsComeInBlocksOfAHundredEachKeepingTheRoomOfItsRows) {
  struct Case {
    int Rows;
    int Blocks;
    std::string LastBlockRule;  // "" for a last block of a hundred rows
  } cases[] = {{1, 1, "calc(1*var(--row))"},
               {99, 1, "calc(99*var(--row))"},
               {100, 1, ""},
               {101, 2, "calc(1*var(--row))"},
               {250, 3, "calc(50*var(--row))"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rows);
    Records files;
    for (int i = 0; i < c.Rows; ++i)
      files.push_back(sample_board::MakeRecord(
          {.Area = "A", .FileName = "F" + std::to_string(10000 + i) + ".ZIP"}));
    // A second area, whose one row opens its own table.
    files.push_back(sample_board::MakeRecord({.Area = "B", .FileName = "OTHER.ZIP"}));
    const std::string page = WritePage(files, BoardConfig{}, {.Top = BoardTop()});
    const std::string areaA = Between(page, "<section id=\"area-A\">", "</section>");
    EXPECT_EQ(AllMatches(areaA, "(<tbody>)").size(), static_cast<std::size_t>(c.Blocks));
    EXPECT_EQ(AllMatches(areaA, "(<tr id=)").size(), static_cast<std::size_t>(c.Rows));
    // Every block but the last full, the blocks one after the other inside the one table.
    EXPECT_EQ(AllMatches(areaA, "(</tbody>\n<tbody>)").size(),
              static_cast<std::size_t>(c.Blocks - 1));
    EXPECT_EQ(AllMatches(areaA, "(<table)").size(), 1u);
    const std::string rule = "#area-A tbody:last-child{contain-intrinsic-size:auto ";
    const std::size_t at = page.find(rule);
    if (c.LastBlockRule.empty()) {
      EXPECT_EQ(at, std::string::npos);
    } else {
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(page.substr(at + rule.size(), c.LastBlockRule.size()), c.LastBlockRule);
    }
    EXPECT_NE(page.find("#area-B tbody:last-child{contain-intrinsic-size:auto calc(1*var(--row))}"),
              std::string::npos);
    EXPECT_EQ(Between(page, "<section id=\"area-B\">", "</section>").find("</tbody>\n<tbody>"),
              std::string::npos);
  }
  // Each 100th row of an area starts a new block; the count of an area starts again.
  std::string out;
  PageSection section;
  const FileInfoRecord record = sample_board::MakeRecord({.Area = "A", .FileName = "X"});
  for (int i = 0; i < 100; ++i) AppendSectionFor(out, section, record.Area, BoardConfig{}, false);
  EXPECT_EQ(out.find("</tbody>\n<tbody>"), std::string::npos);
  AppendSectionFor(out, section, record.Area, BoardConfig{}, false);
  EXPECT_NE(out.find("</tbody>\n<tbody>"), std::string::npos);
}

TEST(PageWriterTest, PageWithoutEntriesOrHeading) {
  SmallBoard small;
  PageTop top = BoardTop();
  top.Heading = "   ";
  top.PhoneMessage = "";
  std::string page = WritePage(small.Files, small.Board, {.Bound = "99/01/01", .Top = top});
  EXPECT_NE(page.find("<title>File list</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>File list</h1>"), std::string::npos);
  EXPECT_EQ(page.find("class=\"phone\""), std::string::npos);
  EXPECT_EQ(Between(page, "</header>", "</body>"),
            "</header>\n<main>\n<p class=\"totals\">No files.</p>\n</main>\n");
}

// The run's moment is one paragraph, the same on a list's page and on the entry page, for a
// moment ahead of UTC, behind it by hours and minutes, and at it.
TEST(PageWriterTest, AListPageAndTheEntryPageTellTheRunsMomentInTheSameParagraph) {
  struct Case {
    RunMoment Run;
    std::string Paragraph;
  };
  const Case cases[] = {
      {{2026, 12, 1, 9, 5, 60},
       "<p class=\"run\">Made on <time datetime=\"2026-12-01T09:05:00+01:00\">"
       "2026-12-01 09:05 UTC+01:00</time></p>\n"},
      {{1999, 1, 31, 23, 59, -210},
       "<p class=\"run\">Made on <time datetime=\"1999-01-31T23:59:00-03:30\">"
       "1999-01-31 23:59 UTC-03:30</time></p>\n"},
      {{2000, 2, 29, 0, 0, 0},
       "<p class=\"run\">Made on <time datetime=\"2000-02-29T00:00:00+00:00\">"
       "2000-02-29 00:00 UTC</time></p>\n"},
  };
  for (const Case& c : cases) {
    std::string paragraph;
    AppendMadeOnParagraph(paragraph, c.Run);
    EXPECT_EQ(paragraph, c.Paragraph);
    std::string listPage;
    AppendPageStart(listPage, {.Run = c.Run}, PageTally{}, BoardConfig{});
    std::string entryPage;
    AppendEntryPage(entryPage, {.Run = c.Run});
    for (const std::string& page : {listPage, entryPage}) {
      EXPECT_EQ(Between(page, "<p class=\"run\">", "</header>"), c.Paragraph) << page;
    }
  }
}

// The declarations of the page's style element that are not a property name, a colon and a value
// (a browser drops such a declaration, and the rule it held is lost without a word).
std::vector<std::string> MalformedDeclarations(const std::string& page) {
  const std::string sheet = Between(page, "<style>", "</style>");
  EXPECT_FALSE(sheet.empty()) << page;
  static const std::regex Declaration(R"(\s*-?[a-z][a-z-]*:[^:]*\S\s*|\s*--[a-z][a-z-]*:.*\S\s*)");
  std::vector<std::string> malformed;
  std::string piece;
  for (const char c : sheet) {
    if (c == '{') {
      piece.clear();  // a selector or an at-rule's head
    } else if (c == ';' || c == '}') {
      if (piece.find_first_not_of(" \n") != std::string::npos &&
          !std::regex_match(piece, Declaration))
        malformed.push_back(piece);
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  return malformed;
}

TEST(PageWriterTest, EveryStyleDeclarationIsAPropertyAndAValue) {
  std::string listPage;
  AppendPageStart(listPage, BoardTop(), PageTally{}, BoardConfig{});
  std::string entryPage;
  AppendEntryPage(entryPage, {});
  for (const std::string& page : {listPage, entryPage}) {
    EXPECT_EQ(MalformedDeclarations(page), std::vector<std::string>{})
        << Between(page, "<style>", "</style>");
  }
}

TEST(PageWriterTest, OptionTextsAreUtf8OrCodePage437AndAreaNamesAreDecoded) {
  BoardConfig board;
  sample_board::SetAreaName(board, 'B', "\xDA\xC4 Board \xC4\xBF");  // ┌─ Board ─┐
  Records files = {
      sample_board::MakeRecord({.Area = "B", .FileName = "A"}),
      sample_board::MakeRecord({.Area = "D", .FileName = "B"}),  // no name in the table
      sample_board::MakeRecord({.Area = "\x81", .FileName = "C"})};
  PageTop top = {.Heading = "Caf\xC3\xA9 <BBS>",
                 .PhoneMessage =
                     "Caf\x82 \xAE"
                     "24h\xAF"};
  std::string page = WritePage(files, board, {.Top = top});
  EXPECT_NE(page.find("<title>Café &lt;BBS&gt;</title>"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"phone\">Café «24h»</p>"), std::string::npos);
  EXPECT_EQ(AllMatches(page, "<h2 id=\"h-area-[^\"]*\">([^<]*)</h2>"),
            (std::vector<std::string>{"┌─ Board ─┐", "Area D", "Area ü"}));
  EXPECT_EQ(AllMatches(page, "<section id=\"([^\"]*)\""),
            (std::vector<std::string>{"area-B", "area-D", "area-x81"}));
}

TEST(PageWriterTest, AreaAnchorsAreValidAndDistinctForEveryArea) {
  std::vector<std::string> anchors;
  for (int key = 0; key < AreaKeyCount; ++key) {
    ShortString<1> area;
    if (key > 0) {
      const char byte = static_cast<char>(key - 1);
      area.Assign(std::string_view(&byte, 1));
    }
    ASSERT_EQ(AreaKey(area), key);
    std::string anchor = AreaAnchor(area);
    EXPECT_TRUE(std::regex_match(anchor, std::regex("area-[A-Za-z0-9]+"))) << anchor;
    anchors.push_back(anchor);
  }
  std::sort(anchors.begin(), anchors.end());
  EXPECT_EQ(std::adjacent_find(anchors.begin(), anchors.end()), anchors.end());
  struct Case {
    std::string area, anchor;
  } cases[] = {{"A", "area-A"},   {"a", "area-a"},      {"x", "area-x"},   {"7", "area-7"},
               {" ", "area-x20"}, {"\xFF", "area-xFF"}, {"-", "area-x2D"}, {"", "area-none"}};
  for (const Case& c : cases) EXPECT_EQ(AreaAnchor(ShortString<1>(c.area)), c.anchor);
}

TEST(PageWriterTest, TallyFollowsTheSortsAreaOrder) {
  // Two records that differ only in their area sort as their keys do, for every pair of areas.
  for (int first = 0; first < AreaKeyCount; ++first) {
    for (int second = 0; second < AreaKeyCount; ++second) {
      FileInfoRecord a = sample_board::MakeRecord({.FileName = "SAME.ZIP"});
      FileInfoRecord b = a;
      a.Area.Length = first == 0 ? 0 : 1;
      a.Area.Chars[0] = static_cast<char>(first - 1);
      b.Area.Length = second == 0 ? 0 : 1;
      b.Area.Chars[0] = static_cast<char>(second - 1);
      ASSERT_EQ(AreaKey(a.Area), first);
      ASSERT_EQ(RecordLess(&a, &b), first < second) << first << " " << second;
    }
  }
}

std::size_t CountOf(const std::string& text, char c) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

// Every & begins one of the references that the escaping writes, or the password mark's lock.
bool ReferencesOnly(const std::string& text) {
  static const std::regex stray("&(?!amp;|lt;|gt;|quot;|#39;|#x1F512;)");
  return !std::regex_search(text, stray);
}

TEST(PageWriterTest, AnyStoredBytesStayText) {
  // Records of random bytes, damaged lengths included: whatever they hold, a row and an area's
  // start keep the markup of a row of plain text, are well-formed UTF-8 and hold no control
  // character.
  std::mt19937 random(437);
  BoardConfig board;
  for (auto& name : board.AreaNames) {
    name.Length = static_cast<std::uint8_t>(random() % 40);
    for (char& c : name.Chars) c = static_cast<char>(random());
  }
  for (int round = 0; round < 2000; ++round) {
    FileInfoRecord record;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<std::uint8_t>(random());
    const bool threeLines = round % 2 == 0;
    FileInfoRecord plain = sample_board::MakeRecord({.Area = "A",
                                                     .FileName = "x",
                                                     .UploadDate = "x",
                                                     .LastDownload = "x",
                                                     .PasswordFlag = record.PasswordFlag,
                                                     .Description1 = "x",
                                                     .Description2 = "x",
                                                     .UploadedBy = "x"});
    if (record.Description2.Size() == 0) plain.Description2.Length = 0;
    plain.Size = record.Size;  // a size of 1,024 bytes or more has its exact bytes in a title
    std::string row;
    std::string plainRow;
    AppendAreaStart(row, record.Area, board, threeLines);
    AppendPageRow(row, record, threeLines, "row");
    AppendAreaStart(plainRow, plain.Area, BoardConfig{}, threeLines);
    AppendPageRow(plainRow, plain, threeLines, "row");
    for (char c : {'<', '>', '"'}) ASSERT_EQ(CountOf(row, c), CountOf(plainRow, c)) << row;
    ASSERT_TRUE(text::IsValidUtf8(row)) << row;
    ASSERT_TRUE(ReferencesOnly(row)) << row;
    ASSERT_TRUE(std::none_of(row.begin(), row.end(), [](char c) {
      return c != '\n' && static_cast<unsigned char>(c) < 0x20;
    })) << row;
  }
}

TEST(PageWriterTest, TotalSizeIsTheSumWrittenAsAWholeNumber) {
  struct Case {
    std::vector<double> sizes;
    std::string totals;
  } cases[] = {
      {{2.5, 2.5}, "2 files, 5 bytes"},
      {{2.5}, "1 file, 3 bytes"},
      {{0.4}, "1 file, 0 bytes"},
      {{-0.2}, "1 file, 0 bytes"},
      {{-3.5}, "1 file, -4 bytes"},
      {{1023.4}, "1 file, 1,023 bytes"},
      {{1023.5}, "1 file, <span title=\"1,024 bytes\">1.0 KB</span>"},
      {{1099511627775.0, 1099511627775.0, 1099511627775.0},
       "3 files, <span title=\"3,298,534,883,325 bytes\">3.0 TB</span>"},
      // the Real6 nearest 10^30, 2^40 times a whole number of TB
      {{1e30},
       "1 file, <span title=\"999,999,999,999,534,741,748,122,124,288 bytes\">"
       "909,494,701,772,505,088 TB</span>"},
  };
  for (const Case& c : cases) {
    PageTally tally;
    for (double size : c.sizes) AddToTally(tally, ShortString<1>("A"), Real6FromDouble(size));
    EXPECT_EQ(tally.Areas[AreaKey(ShortString<1>("A"))].Entries, tally.All.Entries);
    std::string page;
    AppendPageStart(page, {}, tally, BoardConfig{});
    EXPECT_NE(page.find("<p class=\"totals\">" + c.totals + "</p>"), std::string::npos)
        << Between(page, "<p class=\"totals\">", "\n");
  }
}

// --- The page in real programs -----------------------------------------------------------------

std::string SmallBoardPage() {
  SmallBoard small;
  return WritePage(small.Files, small.Board,
                   {.NoListAreas = "X", .ThreeLines = true, .Top = BoardTop()});
}

TEST(PageWriterTest, TidyFindsNothingToReport) {
  const std::string tidy = TidyPath();
  if (tidy.empty()) GTEST_SKIP() << "tidy is not installed (Debian package tidy)";
  testing_support::BoardDirectory directory;
  SmallBoard small;
  directory.Write("all.html", SmallBoardPage());
  directory.Write("empty.html",
                  WritePage(small.Files, small.Board, {.Bound = "99/01/01", .Top = {}}));
  directory.Write("linked.html", WritePage(small.Files, small.Board, {.Top = LinkedTop()}));
  for (const char* name : {"all.html", "empty.html", "linked.html"})
    EXPECT_EQ(testing_support::TidyFindings(directory, name), "") << name;
}

TEST(PageWriterTest, ChromiumShowsTheTextAndRunsOnlyThePagesScript) {
  if (ChromiumPath().empty()) GTEST_SKIP() << testing_support::NoChromium;
  testing_support::BoardDirectory directory;
  directory.Write("all.html", SmallBoardPage());
  const PageSeen seen = LoadInChromium(directory, "all.html");
  ASSERT_EQ(seen.ExitCode, 0) << seen.Errors;
  const std::string& text = seen.Text;
  for (const char* shown :
       {"The Board & Co", "Call 555-0100", "6 files, 142 KB", "Files without an area", "Utilities",
        "Games & Fun", "Area a", "README.1ST", "LISTER.ZIP", "ZORK.ZIP", "lower.zip",
        "╔══ Best game ══╗", "Café edition", "<script>alert(1)</script>", "Tom & Jerry's \"best\"",
        "-25,536", "Test Caller", "(password protected)", "🔒"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " not in:\n" << text;
  for (const char* absent : {"HIDDEN.ZIP", "SECRET.ZIP", "Sysop only"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  // The page's own scripts (the head's and the filter's) and nothing else: no script element came
  // out of a description.
  EXPECT_EQ(seen.Scripts, "2 0");
  // Four index links, four sections, every link resolving to a section.
  EXPECT_EQ(seen.Links, "4 4 ");
  // The filter box: a file's name, an area's name, then nothing typed.
  EXPECT_EQ(seen.Filter,
            "LISTER.ZIP|CHESS.ARC,ZORK.ZIP|"
            "README.1ST,ALERT.TXT,LISTER.ZIP,CHESS.ARC,ZORK.ZIP,lower.zip");
}

}  // namespace
}  // namespace roster
