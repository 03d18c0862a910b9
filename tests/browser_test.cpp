// The pages in a real browser as their readers meet them: a headless Chromium driven by
// puppeteer-core (tests/browser/page-driver.js) reads the accessibility tree, types into the
// filter, lays the page out for paper and without scripts, and runs axe-core on every page in both
// colour schemes. The board is the sample board with a description drawn in code page 437 and one
// holding markup: taller than the window, with several areas.
//
// puppeteer-core and axe-core come from npm, pinned by tests/browser/package-lock.json, installed
// by scripts/test into the build's browser-tools directory; without them or Chromium the tests
// skip with a message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "page_tools.h"
#include "sample_board/board_table.h"
#include "test_support.h"

namespace {

using testing_support::BoardDirectory;

const char* const PageNames[] = {"monthly.html", "since.html", "all.html", "index.html"};

// The board's pages, written by a run with a code page 437 phone message and three lines per
// entry (or the lines given) into www/ (or the directory given).
void WriteBoardPages(const BoardDirectory& board, const std::string& directory = "www",
                     const std::string& lines = "/L:3") {
  sample_board::WriteBoardFiles(testing_support::PageTextBoard(), board.Path());
  board.Write("ROSTER.CFG",
              "/H:The Caf\xC3\xA9 Board\r\n/P:Call \xAE"
              "24h\xAF\r\n");
  std::filesystem::create_directory(board.PathOf(directory));
  const testing_support::RunResult run =
      testing_support::RunBinary(board, {"/W:" + directory, "/N:01/01/2000", lines});
  ASSERT_EQ(run.ExitCode, 0) << run.Screen << run.Errors;
}

std::string ToolsDirectory() { return ROSTER_BROWSER_TOOLS; }

// Why the browser tests cannot run here, or "" when they can.
std::string MissingTools() {
  if (testing_support::ChromiumPath().empty()) return testing_support::NoChromium;
  if (testing_support::FindProgram("node").empty())
    return "Node.js is not installed (Debian package nodejs)";
  struct stat status {};
  const std::string modules = ToolsDirectory() + "/node_modules";
  for (const char* package : {"puppeteer-core", "axe-core"})
    if (::stat((modules + "/" + package + "/package.json").c_str(), &status) != 0)
      return std::string(package) + " is not installed in " + modules +
             " (scripts/test installs it with npm ci from tests/browser/package-lock.json)";
  return "";
}

#define SKIP_WITHOUT_BROWSER_TOOLS()               \
  do {                                             \
    const std::string missing = MissingTools();    \
    if (!missing.empty()) GTEST_SKIP() << missing; \
  } while (false)

// What the driver prints for the page of the board directory, its exit checked.
std::string Drive(const BoardDirectory& board, const std::string& mode, const std::string& page,
                  const std::vector<std::string>& arguments = {}) {
  ::setenv("NODE_PATH", (ToolsDirectory() + "/node_modules").c_str(), 1);
  ::setenv("CHROMIUM", testing_support::ChromiumPath().c_str(), 1);
  std::vector<std::string> command = {
      testing_support::FindProgram("node"),
      std::string(ROSTER_SOURCE_DIR) + "/tests/browser/page-driver.js", mode, board.PathOf(page)};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const testing_support::ToolResult result = testing_support::RunTool(board, command);
  EXPECT_EQ(result.ExitCode, 0) << mode << " " << page << ": " << result.Errors;
  return result.Output;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The text with its spaces at both ends and its runs of spaces inside as one.
std::string Trimmed(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == ' ' && (result.empty() || result.back() == ' ')) continue;
    result.push_back(c);
  }
  if (!result.empty() && result.back() == ' ') result.pop_back();
  return result;
}

std::string Replaced(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

// A record of the driver's output ("name value" lines) as a map.
std::map<std::string, std::string> Fields(const std::string& record) {
  std::map<std::string, std::string> fields;
  for (const std::string& line : Lines(record)) {
    const std::size_t space = line.find(' ');
    fields[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  return fields;
}

// The records of a list of them, parted by blank lines.
std::vector<std::map<std::string, std::string>> Records(const std::string& text) {
  std::vector<std::map<std::string, std::string>> records;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\n\n", start);
    if (end == std::string::npos) end = text.size();
    records.push_back(Fields(text.substr(start, end - start)));
    start = end + 2;
  }
  return records;
}

// The names of the board's areas that have a shown entry on all.html, in the page's order.
std::vector<std::string> ShownAreaNames() {
  const sample_board::BoardTable table = testing_support::PageTextBoard();
  std::set<char> areas;
  for (const roster::FileInfoRecord& record : table.Records)
    if (record.Status.Unsigned() == 0) areas.insert(record.Area.View()[0]);
  std::vector<std::string> names;
  for (char area : areas) names.push_back(table.Config.AreaNames[area - 'A'].Text());
  return names;
}

std::size_t ShownFileCount() {
  std::size_t count = 0;
  for (const roster::FileInfoRecord& record : testing_support::PageTextBoard().Records)
    count += record.Status.Unsigned() == 0;
  return count;
}

// The count of files a list page holds as its totals line gives it ("3,958 files").
std::string TotalsOf(const std::string& page) {
  const std::string line = "<p class=\"totals\">";
  const std::size_t start = page.find(line);
  if (start == std::string::npos) return "(no totals line)";
  return page.substr(start + line.size(),
                     page.find(',', page.find(' ', start + line.size())) - start - line.size());
}

TEST(BrowserTest, EveryHeadingAndTableIsInTheAccessibilityTreeNamedByItsArea) {
  SKIP_WITHOUT_BROWSER_TOOLS();
  BoardDirectory board;
  WriteBoardPages(board);
  // Read before any scrolling, on a page taller than the window.
  std::vector<std::string> expected = {"heading The Café Board", "heading Areas"};
  for (const std::string& name : ShownAreaNames()) {
    expected.push_back("heading " + name);
    expected.push_back("table " + name);
  }
  expected.push_back("taller yes");
  EXPECT_EQ(Lines(Drive(board, "tree", "www/all.html")), expected);
}

TEST(BrowserTest, TheFilterShowsTheMatchingRowsWithTheirCountsInTheIndexAndTheStatus) {
  SKIP_WITHOUT_BROWSER_TOOLS();
  BoardDirectory board;
  WriteBoardPages(board);
  const std::string total = std::to_string(ShownFileCount());
  struct Step {
    std::string Typed, Rows, Status, Index;
  } steps[] = {
      // A text in a name and in a description, in either case.
      {"zmodem", "QTERM30.ZIP|ZMODEM92.ZIP", "2 of " + total + " files",
       "Communications 2 of 7 files"},
      // An area's name: all of its rows, and a row of another area that holds the text.
      {"Graphics", "BASICX.ZIP|FONTS3.LZH|GIFSHOW2.ZIP|MIDIJUKE.ZIP|PAINTPRO.ZIP|SPRITED.ZIP",
       "6 of " + total + " files",
       "Programming Languages 1 of 6 files|Graphics & Sound 5 of 5 files"},
      // Markup typed is a text like any other.
      {"<b>", "MARKUP.TXT", "1 of " + total + " files", "Games & Entertainment 1 of 9 files"},
      {"qqq", "", "No file holds \u201Cqqq\u201D: 0 of " + total + " files", ""},
  };
  std::vector<std::string> typed;
  for (const Step& step : steps) typed.push_back(step.Typed);
  typed.push_back("{Escape}");
  const auto states = Records(Drive(board, "filter", "www/all.html", typed));
  ASSERT_EQ(states.size(), std::size(steps) + 2);
  const auto& start = states.front();
  EXPECT_EQ(start.at("label"), "Show only files holding");
  EXPECT_EQ(start.at("status"), "All " + total + " files");
  EXPECT_EQ(std::count(start.at("rows").begin(), start.at("rows").end(), '|') + 1,
            static_cast<long>(ShownFileCount()));
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].Typed);
    const auto& state = states[i + 1];
    EXPECT_EQ(state.at("rows"), steps[i].Rows);
    EXPECT_EQ(state.at("status"), steps[i].Status);
    EXPECT_EQ(state.at("index"), steps[i].Index);
  }
  // Escape clears the box and shows every row and count again, the box still focused.
  const auto& cleared = states.back();
  EXPECT_EQ(cleared.at("value"), "");
  EXPECT_EQ(cleared.at("focused"), "filter");
  EXPECT_EQ(cleared.at("rows"), start.at("rows"));
  EXPECT_EQ(cleared.at("index"), start.at("index"));
  EXPECT_EQ(cleared.at("status"), start.at("status"));
}

// The matching rows are shown in a panel over the page: the areas' tables under it keep every row
// shown and are not changed at all, however many rows the search holds and when it is cleared;
// a result chosen closes the panel and lands on its row in the area's table.
TEST(BrowserTest, ASearchLeavesTheAreasTablesUntouched) {
  SKIP_WITHOUT_BROWSER_TOOLS();
  BoardDirectory board;
  WriteBoardPages(board);
  const std::string total = std::to_string(ShownFileCount());
  const auto states = Records(Drive(board, "filter-ax", "www/all.html",
                                    {"a", "zmodem", "qqq", "{Escape}", "crc sue", "{Choose}"}));
  ASSERT_EQ(states.size(), 7u);
  for (const auto& state : states) {
    SCOPED_TRACE(state.at("step"));
    EXPECT_EQ(state.at("table-rows"), total);
    EXPECT_EQ(state.at("area-changes"), "0");
    const bool open = !state.at("value").empty();
    EXPECT_EQ(state.at("panel"), open ? "Files found" : "");
  }
  EXPECT_EQ(states[2].at("rows"), "QTERM30.ZIP|ZMODEM92.ZIP");
  const auto& chosen = states.back();
  EXPECT_EQ(chosen.at("target"), "area-C-ZMODEM92.ZIP");
  EXPECT_EQ(chosen.at("status"), "All " + total + " files");
}

// A generated board of that many files (seed 7) and its pages in www, with three lines an entry.
void WriteGeneratedPages(const BoardDirectory& board, int files) {
  const testing_support::ToolResult made = testing_support::RunTool(
      board, {BOARD_TOOL_BINARY, "--generate", std::to_string(files), "7", board.Path()});
  ASSERT_EQ(made.ExitCode, 0) << made.Errors;
  std::filesystem::create_directory(board.PathOf("www"));
  ASSERT_EQ(testing_support::RunBinary(board, {"/W:www", "/L:3"}).ExitCode, 0);
}

// A generated board of 600 files in areas of more than a hundred rows, so in blocks: typing shows
// exactly the rows that hold the text, whichever block they are in.
TEST(BrowserTest, TheFilterShowsExactlyTheRowsHoldingTheTextInEveryBlock) {
  SKIP_WITHOUT_BROWSER_TOOLS();
  BoardDirectory board;
  ASSERT_NO_FATAL_FAILURE(WriteGeneratedPages(board, 600));
  ASSERT_NE(board.Read("www/all.html").find("</tbody>\n<tbody>"), std::string::npos);
  const auto states = Records(
      Drive(board, "filter", "www/all.html", {"a", "zip", "2012", "Utilities", "{Escape}"}));
  ASSERT_EQ(states.size(), 6u);
  const std::size_t all = Lines(Replaced(states[0].at("rows"), '|', '\n')).size();
  for (const auto& state : states) {
    SCOPED_TRACE(state.at("step"));
    const std::vector<std::string> shown = Lines(Replaced(state.at("rows"), '|', '\n'));
    const std::vector<std::string> holding = Lines(Replaced(state.at("expected"), '|', '\n'));
    EXPECT_GT(shown.size(), 0u);
    if (state.at("value").empty()) {
      EXPECT_EQ(shown, holding);
      EXPECT_EQ(shown.size(), all);
      EXPECT_EQ(state.at("status"), "All " + std::to_string(all) + " files");
      continue;
    }
    // The rows holding the text, in the page's order: all of them, or the first of many.
    ASSERT_LE(shown.size(), holding.size());
    EXPECT_EQ(shown, std::vector<std::string>(holding.begin(), holding.begin() + shown.size()));
    if (state.at("step") != "a") {
      EXPECT_LT(holding.size(), all);
    }
    const std::string counted =
        std::to_string(holding.size()) + " of " + std::to_string(all) + " files";
    EXPECT_EQ(state.at("status"),
              shown.size() == holding.size()
                  ? counted
                  : counted + ", the first " + std::to_string(shown.size()) + " shown");
  }
  // "a" is in most rows: only the first of them are shown.
  EXPECT_LT(Lines(Replaced(states[1].at("rows"), '|', '\n')).size(),
            Lines(Replaced(states[1].at("expected"), '|', '\n')).size());
}

// Typing on narrows the search and taking a character back widens it again.
TEST(BrowserTest, ACharacterTakenBackFindsTheRowsTheLongerTextLeftOut) {
  SKIP_WITHOUT_BROWSER_TOOLS();
  BoardDirectory board;
  WriteBoardPages(board);
  const auto states =
      Records(Drive(board, "filter", "www/all.html", {"zmodem9", "{Backspace}", "{Backspace}"}));
  ASSERT_EQ(states.size(), 4u);
  EXPECT_EQ(states[1].at("rows"), "ZMODEM92.ZIP");
  EXPECT_EQ(states[2].at("rows"), "QTERM30.ZIP|ZMODEM92.ZIP");
  EXPECT_EQ(states[3].at("value"), "zmode");
  EXPECT_EQ(states[3].at("rows"), states[3].at("expected"));
}

// A search typed before the page's script has read the rows is told to be still looking, and
// goes on to find the rows read after the key: here the page's last row, named alone.
TEST(BrowserTest, ASearchTypedBeforeTheRowsAreReadFindsTheRowsReadLater) {
  SKIP_WITHOUT_BROWSER_TOOLS();
  BoardDirectory board;
  ASSERT_NO_FATAL_FAILURE(WriteGeneratedPages(board, 4000));
  const std::string page = board.Read("www/all.html");
  const std::size_t row = page.rfind("<tr id=\"");
  ASSERT_NE(row, std::string::npos);
  const std::size_t name = page.find("\">", page.find("<a href=", row)) + 2;
  const std::string last = page.substr(name, page.find("</a>", name) - name);
  const auto found = Fields(Drive(board, "early", "www/all.html", {last}));
  const std::vector<std::string> shown = Lines(Replaced(found.at("rows"), '|', '\n'));
  EXPECT_TRUE(found.at("status-after-key").ends_with(", still looking"))
      << found.at("status-after-key");
  EXPECT_EQ(found.at("rows"), found.at("expected"));
  EXPECT_NE(std::find(shown.begin(), shown.end(), last), shown.end()) << last;
  EXPECT_EQ(found.at("status"), std::to_string(shown.size()) + " of " + TotalsOf(page));
}

// The count as the pages write it, its thousands parted by commas.
std::string Grouped(std::size_t count) {
  std::string digits = std::to_string(count);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// The counts the filter writes part their thousands by commas, as the page's own counts do.
TEST(BrowserTest, TheFiltersCountsPartTheirThousandsByCommas) {
  SKIP_WITHOUT_BROWSER_TOOLS();
  BoardDirectory board;
  ASSERT_NO_FATAL_FAILURE(WriteGeneratedPages(board, 2000));
  const std::string all = board.Read("www/all.html");
  const std::string marker = "data-files=\"";
  ASSERT_NE(all.find(marker), std::string::npos);
  const std::size_t count = std::stoul(all.substr(all.find(marker) + marker.size()));
  ASSERT_GE(count, 1000u);
  const auto states = Records(Drive(board, "filter", "www/all.html", {"zip"}));
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].at("status"), "All " + Grouped(count) + " files");
  const std::size_t holding = Lines(Replaced(states[1].at("expected"), '|', '\n')).size();
  ASSERT_GE(holding, 100u);
  EXPECT_EQ(states[1].at("status").rfind(Grouped(holding) + " of " + Grouped(count) + " files", 0),
            0u)
      << states[1].at("status");
}

// With the accessibility tree live, as a screen reader keeps it: a row is shown when each word
// typed, in any order, is in one of its fields (a cell, a description line) or its area's name;
// no word runs from one field into the next.
TEST(BrowserTest, TheFilterFindsTheRowsHoldingEveryWordInAnyOrderEachInAField) {
  SKIP_WITHOUT_BROWSER_TOOLS();
  BoardDirectory board;
  WriteBoardPages(board);
  const std::string total = std::to_string(ShownFileCount());
  struct Case {
    std::string Typed, Rows;
  } cases[] = {
      // One word from each description line, in either order.
      {"signatures scans", "VIRSCAN.ZIP"},
      {"Scans  Signatures", "VIRSCAN.ZIP"},
      // Words across cells: the uploader, the upload date, the description.
      {"lindqvist 1993", "MAILRD12.ZIP"},
      {"crc sue zmodem", "ZMODEM92.ZIP"},
      // A word of the area's name with one of the row.
      {"viewer graphics", "GIFSHOW2.ZIP"},
      // Texts glued across two lines, and across the name and the date: no row.
      {"signaturesscans", ""},
      {"zip1992", ""},
      {"zmodem qqq", ""},
  };
  std::vector<std::string> typed;
  for (const Case& c : cases) typed.push_back(c.Typed);
  const auto states = Records(Drive(board, "filter-ax", "www/all.html", typed));
  ASSERT_EQ(states.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Typed);
    const auto& state = states[i + 1];
    EXPECT_EQ(state.at("rows"), cases[i].Rows);
    EXPECT_EQ(state.at("status"), cases[i].Rows.empty()
                                      ? "No file holds \u201C" + Trimmed(cases[i].Typed) +
                                            "\u201D: 0 of " + total + " files"
                                      : "1 of " + total + " files");
  }
}

// The search is in the address: a reload, the back button and a link show the same rows.
TEST(BrowserTest, TheSearchIsKeptInTheAddress) {
  SKIP_WITHOUT_BROWSER_TOOLS();
  BoardDirectory board;
  WriteBoardPages(board);
  const auto states = Records(Drive(board, "address", "www/all.html", {"zmodem terminal"}));
  ASSERT_EQ(states.size(), 4u);
  for (const auto& state : states) {
    SCOPED_TRACE(state.at("step"));
    EXPECT_EQ(state.at("search"), "?q=zmodem+terminal");
    EXPECT_EQ(state.at("value"), "zmodem terminal");
    EXPECT_EQ(state.at("rows"), "QTERM30.ZIP");
  }
  // Cleared, the address has no search left.
  const auto cleared = Records(Drive(board, "address", "www/all.html", {""}));
  EXPECT_EQ(cleared.front().at("search"), "");
  EXPECT_EQ(
      std::count(cleared.front().at("rows").begin(), cleared.front().at("rows").end(), '|') + 1,
      static_cast<long>(ShownFileCount()));
}

// Where the table's fixed columns would leave the description under about 20 characters, the
// rows are cards; the rows' estimated height follows the layout in use.
TEST(BrowserTest, TheDescriptionKeepsItsRoomAtEveryWidthAndRowsTheirEstimatedHeight) {
  SKIP_WITHOUT_BROWSER_TOOLS();
  BoardDirectory board;
  WriteBoardPages(board, "www3", "/L:3");
  WriteBoardPages(board, "www2", "/L:2");
  for (const char* pages : {"www2", "www3"}) {
    const auto states = Records(Drive(board, "widths", std::string(pages) + "/all.html",
                                      {"800", "820", "853", "960", "1024", "1280"}));
    std::set<std::string> layouts;
    for (const auto& state : states) {
      SCOPED_TRACE(std::string(pages) + " at " + state.at("width") + " px");
      layouts.insert(state.at("layout"));
      if (state.at("layout") == "grid") {
        EXPECT_GE(std::stoi(state.at("characters")), 20);
      }
      const double ratio = std::stod(state.at("estimate-ratio"));
      EXPECT_GT(ratio, 0.6);
      EXPECT_LT(ratio, 1.6);
    }
    // Both layouts are met on the way, so that each is checked.
    EXPECT_EQ(layouts, (std::set<std::string>{"cards", "grid"})) << pages;
  }
}

// The row a link lands on is marked and scrolled clear of the window's top edge.
TEST(BrowserTest, TheRowALinkLandsOnIsMarkedAndClearOfTheTop) {
  SKIP_WITHOUT_BROWSER_TOOLS();
  BoardDirectory board;
  WriteBoardPages(board);
  ASSERT_NE(board.Read("www/all.html").find("<tr id=\"area-M-CHECKBK.ZIP\">"), std::string::npos);
  EXPECT_EQ(
      Fields(Drive(board, "target", "www/all.html", {"area-M-CHECKBK.ZIP"})),
      (std::map<std::string, std::string>{
          {"target", "yes"}, {"marked", "yes"}, {"scrolled", "yes"}, {"clear-of-top", "yes"}}));
}

TEST(BrowserTest, OnPaperRowsStayTableRowsUnderAHeadOnEveryPageWithoutTheFilter) {
  SKIP_WITHOUT_BROWSER_TOOLS();
  BoardDirectory board;
  WriteBoardPages(board);
  EXPECT_EQ(Fields(Drive(board, "print", "www/all.html")),
            (std::map<std::string, std::string>{{"rows", "table-row"},
                                                {"heads", "table-header-group"},
                                                {"tables", "table"},
                                                {"cells", "table-cell"},
                                                {"content-visibility", "visible"},
                                                {"filter", "none"},
                                                {"broken", ""}}));
}

TEST(BrowserTest, WithoutScriptsEveryRowShowsAndNothingEmpty) {
  SKIP_WITHOUT_BROWSER_TOOLS();
  BoardDirectory board;
  WriteBoardPages(board);
  EXPECT_EQ(
      Fields(Drive(board, "noscript", "www/all.html")),
      (std::map<std::string, std::string>{
          {"rows", std::to_string(ShownFileCount())}, {"filter-room", "0"}, {"search", "0"}}));
  // With scripts the filter takes the room kept for it: nothing on the page moves.
  EXPECT_EQ(Drive(board, "shift", "www/all.html"), "layout-shift 0\n");
}

TEST(BrowserTest, AxeFindsNoViolationOnAnyPageInEitherColourScheme) {
  SKIP_WITHOUT_BROWSER_TOOLS();
  BoardDirectory board;
  WriteBoardPages(board);
  std::vector<std::string> pages(std::begin(PageNames), std::end(PageNames));
  // The first area's page: every area's page is made alike.
  for (const std::string& name : testing_support::DirectoryEntries(board.PathOf("www")))
    if (name.starts_with("area-") && name.ends_with(".html")) {
      pages.push_back(name);
      break;
    }
  ASSERT_GT(pages.size(), std::size(PageNames)) << "no area's page";
  for (const std::string& page : pages) {
    for (const char* scheme : {"light", "dark"}) {
      SCOPED_TRACE(page + " " + scheme);
      EXPECT_EQ(Drive(board, "axe", "www/" + page, {scheme}), "\n");
    }
  }
  // And with the filter's results shown.
  for (const char* scheme : {"light", "dark"}) {
    SCOPED_TRACE(std::string("all.html filtered ") + scheme);
    EXPECT_EQ(Drive(board, "axe", "www/all.html", {scheme, "viewer"}), "\n");
  }
}

}  // namespace
