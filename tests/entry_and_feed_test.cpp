// Whole runs with /W: and what they make beside the pages: the entry page index.html, each list in
// use as a second file in the page directory, and the Atom feed new-files.atom; none of them when
// the run fails, and no second list when the page directory is the board directory. The feed is
// read by a feed reader's parser (Debian's python3-feedparser), the entry page by tidy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "page_tools.h"
#include "platform/faults.h"
#include "roster_version.h"
#include "sample_board/board_table.h"
#include "test_support.h"

namespace {

using testing_support::BoardDirectory;
using testing_support::DirectorySnapshot;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TakeSnapshot;

// Matched by index with PageNames and with the labels array of the entry page test: entry i of
// each belongs to the same list, so a list added or moved in one must be added or moved in the
// others.
const char* const ListNames[] = {"since.lst", "monthly.lst", "all.lst"};
const char* const PageNames[] = {"since.html", "monthly.html", "all.html"};

// The sample board with two files of today: one whose descriptions are drawn in code page 437
// box characters, one whose description holds markup.
void WriteFeedBoard(const BoardDirectory& board) {
  sample_board::BoardTable table = testing_support::SampleBoard();
  // Taken from the local date at the time of the test, so that both added files belong to the
  // current month and reach monthly.html; the last test depends on that when it runs without /N:
  // and looks both up in the feed.
  const std::string today = sample_board::BoardDateText(sample_board::LocalToday());
  table.Records.push_back(
      sample_board::MakeRecord({.Area = "A",
                                .FileName = "BOXART.ZIP",
                                .UploadDate = today,
                                .Size = 2048,
                                .Description1 = "\xC9\xCD\xCD Box art \xCD\xCD\xBB",
                                .Description2 = "\xC8\xCD\xCD\xCD\xCD\xBC"}));
  table.Records.push_back(
      sample_board::MakeRecord({.Area = "B",
                                .FileName = "MARKUP.TXT",
                                .UploadDate = today,
                                .Size = 512,
                                .Description1 = "<script>alert('caught')</script> & more"}));
  sample_board::WriteBoardFiles(table, board.Path());
  std::filesystem::create_directory(board.PathOf("www"));
}

// The date given here as 01/01/2000 comes back as 2000-01-01 in the entry page's label, and the
// heading comes back in its title, so changing either means changing the expected texts.
const std::vector<std::string> RunParameters = {"/W:www", "/N:01/01/2000", "/H:The Board"};

// The rows of a page, in order: each row's id and its upload date as the page gives it, an ISO
// date (the text of the row's first <time>).
struct PageRow {
  // Also the fragment of a feed link: a row with the id x is reached by the page name, a hash sign
  // and x.
  std::string Id;
  // Kept as text, since ISO dates compare as strings in date order: "2000-01-31" sorts before
  // "2000-02-01".
  std::string Uploaded;
};

std::vector<PageRow> RowsOf(const std::string& page) {
  std::vector<PageRow> rows;
  const std::string start = "<tr id=\"";
  for (std::size_t at = page.find(start); at != std::string::npos; at = page.find(start, at)) {
    at += start.size();
    const std::size_t idEnd = page.find('"', at);
    const std::string time = "<time>";
    const std::size_t dateStart = page.find(time, idEnd) + time.size();
    const std::size_t dateEnd = page.find('<', dateStart);
    rows.push_back({page.substr(at, idEnd - at), page.substr(dateStart, dateEnd - dateStart)});
  }
  return rows;
}

// Counts matches that do not overlap, as each search resumes after the last match: "aa" is found
// twice in "aaaa". The piece must not be empty, or the search would never advance.
int Count(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + piece.size()))
    ++count;
  return count;
}

TEST(EntryAndFeedTest, ThePageDirectoryHoldsTheEntryPageTheListsThePagesAndTheFeed) {
  BoardDirectory board;
  WriteFeedBoard(board);
  const RunResult run = RunBinary(board, RunParameters);
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(testing_support::DirectoryEntries(board.PathOf("www")),
            (std::vector<std::string>{
                "all.html",       "all.html.gz",       "all.lst",         "area-A.html",
                "area-A.html.gz", "area-B.html",       "area-B.html.gz",  "area-C.html",
                "area-C.html.gz", "area-D.html",       "area-D.html.gz",  "area-G.html",
                "area-G.html.gz", "area-M.html",       "area-M.html.gz",  "index.html",
                "index.html.gz",  "monthly.html",      "monthly.html.gz", "monthly.lst",
                "new-files.atom", "new-files.atom.gz", "since.html",      "since.html.gz",
                "since.lst"}));
  EXPECT_FALSE(board.Exists("index.html"));
  EXPECT_FALSE(board.Exists("new-files.atom"));
  for (const char* list : ListNames) {
    ASSERT_TRUE(board.Exists(list));
    EXPECT_TRUE(board.Read(std::string("www/") + list) == board.Read(list))
        << list << " beside the pages is not the board's";
  }

  const std::string entry = board.Read("www/index.html");
  EXPECT_NE(entry.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(entry.find("<title>The Board: file lists</title>"), std::string::npos) << entry;
  EXPECT_NE(entry.find("<link rel=\"alternate\" type=\"application/atom+xml\" "
                       "href=\"new-files.atom\""),
            std::string::npos)
      << entry;
  EXPECT_NE(entry.find("<a href=\"new-files.atom\" type=\"application/atom+xml\">"),
            std::string::npos);
  // Each list's page with as many files as its page has rows, and its plain-text list.
  const char* const labels[] = {"New files since 2000-01-01", "Files of this month", "All files"};
  for (int i = 0; i < 3; ++i) {
    const std::size_t rows = RowsOf(board.Read(std::string("www/") + PageNames[i])).size();
    ASSERT_GT(rows, 1u) << PageNames[i];
    const std::string link = std::string("<a class=\"page\" href=\"") + PageNames[i] + "\">" +
                             labels[i] + "</a> <span class=\"count\">" + std::to_string(rows) +
                             " files, ";
    EXPECT_NE(entry.find(link), std::string::npos) << link << " not in:\n" << entry;
    EXPECT_EQ(Count(entry, std::string("<a href=\"") + ListNames[i] + "\" type=\"text/plain\""), 1)
        << ListNames[i];
  }
  const std::string tidy = testing_support::TidyPath();
  if (tidy.empty()) GTEST_SKIP() << "tidy is not installed (Debian package tidy)";
  const testing_support::ToolResult checked =
      testing_support::RunTool(board, {tidy, "-q", "-e", board.PathOf("www/index.html")});
  EXPECT_EQ(checked.ExitCode, 0) << checked.Errors;
  EXPECT_EQ(checked.Errors, "");
}

TEST(EntryAndFeedTest, PagesInTheBoardDirectoryLinkTheListsThereWithoutASecondCopy) {
  for (const std::string& directory : {std::string(""), std::string(".")}) {
    SCOPED_TRACE("/W:" + directory);
    BoardDirectory board;
    WriteFeedBoard(board);
    std::filesystem::remove(board.PathOf("www"));
    const RunResult check = RunBinary(board, {"--check", "/N:01/01/2000", "/W:" + directory});
    EXPECT_EQ(check.ExitCode, 0) << check.Errors;
    const std::string prefix = directory.empty() ? "" : directory + "/";
    std::string written = "Would write: since.lst monthly.lst all.lst";
    for (const char* name :
         {"since.html", "monthly.html", "all.html", "index.html", "new-files.atom"})
      written += " " + prefix + name + " " + prefix + name + ".gz";
    for (const char area : std::string("ABCDGM"))
      written += " " + prefix + "area-" + area + ".html " + prefix + "area-" + area + ".html.gz";
    written += "\n";
    EXPECT_NE(check.Screen.find(written), std::string::npos) << check.Screen;

    const RunResult run = RunBinary(board, {"/N:01/01/2000", "/W:" + directory});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(testing_support::DirectoryEntries(board.Path()),
              (std::vector<std::string>{
                  "all.html",        "all.html.gz",   "all.lst",        "area-A.html",
                  "area-A.html.gz",  "area-B.html",   "area-B.html.gz", "area-C.html",
                  "area-C.html.gz",  "area-D.html",   "area-D.html.gz", "area-G.html",
                  "area-G.html.gz",  "area-M.html",   "area-M.html.gz", "configwc.bbs",
                  "fileinfo.dat",    "index.html",    "index.html.gz",  "monthly.html",
                  "monthly.html.gz", "monthly.lst",   "new-files.atom", "new-files.atom.gz",
                  "since.html",      "since.html.gz", "since.lst"}));
    EXPECT_NE(board.Read("index.html").find("<a href=\"all.lst\" type=\"text/plain\""),
              std::string::npos);
  }
}

TEST(EntryAndFeedTest, ANameInThePageDirectoryThatCannotBeReplacedFailsTheCheckAndTheRun) {
  // One case for each kind of file made beside the pages. The check run reports the same location
  // for all three, while the real run reports the one of the step that meets the obstacle.
  const struct {
    const char* Name;
    const char* Location;  // where the run fails
  } cases[] = {
      {"all.lst", "0004:0040"}, {"index.html", "0004:0050"}, {"new-files.atom", "0004:0060"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    WriteFeedBoard(board);
    // A directory under the target's name is the obstacle: a file cannot be renamed over it,
    // whoever runs the test, which would not hold for a file made read-only.
    std::filesystem::create_directory(board.PathOf(std::string("www/") + c.Name));
    // Both snapshots come after the obstacle is made, so that it counts as part of the state that
    // must survive.
    const DirectorySnapshot boardBefore = TakeSnapshot(board);
    const DirectorySnapshot pagesBefore = TakeSnapshot(board.PathOf("www"));
    const std::string what = std::string("cannot replace www/") + c.Name + ": Is a directory";
    std::vector<std::string> check = RunParameters;
    check.insert(check.begin(), "--check");
    const RunResult checked = RunBinary(board, check);
    EXPECT_EQ(checked.ExitCode, 5) << checked.Screen;
    EXPECT_EQ(checked.Errors, testing_support::ErrorReportLine(what, 5, "0001:0008"));
    const RunResult run = RunBinary(board, RunParameters);
    EXPECT_EQ(run.ExitCode, 5);
    EXPECT_EQ(run.Errors, testing_support::ErrorReportLine(what, 5, c.Location));
    // Covers the lists in the board directory too: a failure in the page directory must not leave
    // new lists there.
    EXPECT_TRUE(TakeSnapshot(board) == boardBefore) << "the board directory changed";
    EXPECT_TRUE(TakeSnapshot(board.PathOf("www")) == pagesBefore) << "the page directory changed";
  }
}

TEST(EntryAndFeedTest, AFailureWhileTheyAreWrittenLeavesEveryFileAsItWas) {
  using platform::FaultOperation;
  struct Case {
    const char* Name;
    platform::Fault Fault;
    int ExitCode;
    const char* Location;
  } cases[] = {
      {"the list beside the pages cannot be made",
       {.Operation = FaultOperation::Create, .FileName = "www/monthly.lst", .Error = EACCES},
       5,
       "0004:0040"},
      {"a full disk under the list beside the pages",
       {.Operation = FaultOperation::Write, .FileName = "www/all.lst", .Error = ENOSPC},
       101,
       "0004:0042"},
      {"the link that stands for the list beside the pages fails with EIO",
       {.Operation = FaultOperation::Write, .FileName = "www/since.lst", .Error = EIO},
       160,
       "0004:0042"},
      {"the entry page cannot be made",
       {.Operation = FaultOperation::Create, .FileName = "www/index.html", .Error = EACCES},
       5,
       "0004:0050"},
      {"a full disk under the entry page",
       {.Operation = FaultOperation::Write, .FileName = "www/index.html", .Error = ENOSPC},
       101,
       "0004:0052"},
      {"the feed cannot be made",
       {.Operation = FaultOperation::Create, .FileName = "www/new-files.atom", .Error = EACCES},
       5,
       "0004:0060"},
      {"a full disk under the feed",
       {.Operation = FaultOperation::Write, .FileName = "www/new-files.atom", .Error = ENOSPC},
       101,
       "0004:0062"},
      {"the rename of the feed, the last file published",
       {.Operation = FaultOperation::Rename, .FileName = "www/new-files.atom", .Error = EIO},
       160,
       "0001:0076"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    WriteFeedBoard(board);
    // The files of an earlier run with other options, so that every new file differs from its
    // old one.
    std::vector<std::string> earlier = testing_support::EarlierOptions;
    earlier.push_back("/W:www");
    ASSERT_EQ(RunBinary(board, earlier).ExitCode, 0);
    const DirectorySnapshot boardBefore = TakeSnapshot(board);
    const DirectorySnapshot pagesBefore = TakeSnapshot(board.PathOf("www"));
    ASSERT_EQ(pagesBefore.size(), 25u);  // 5 documents, 6 areas' pages, their copies, 3 lists
    RunResult run;
    {
      platform::ScopedFault fault(c.Fault);
      run = testing_support::RunInProcess(board, RunParameters);
    }
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Screen << run.Errors;
    EXPECT_NE(run.Screen.find(testing_support::ReportLine(c.ExitCode, c.Location)),
              std::string::npos)
        << run.Screen;
    EXPECT_TRUE(TakeSnapshot(board) == boardBefore) << "the board directory changed";
    EXPECT_TRUE(TakeSnapshot(board.PathOf("www")) == pagesBefore) << "the page directory changed";
  }
}

// What the feed reader made of the feed: the feed's own fields, then one line per entry.
struct FeedEntrySeen {
  std::string Id;
  std::string Updated;
  std::string Link;
  std::string Title;
  std::string Content;
};

struct FeedSeen {
  std::string Bozo;  // "0" for a well-formed feed, else "1" and the parser's complaint
  std::string Version;
  std::string Id;
  std::string Updated;
  std::string Link;
  std::string Author;
  std::string Title;
  std::string Generator;  // the generator's name, then a blank and its version
  std::vector<FeedEntrySeen> Entries;
};

// The feed parsed from its bytes (so that its relative links stay as they are written).
constexpr const char* FeedReader = R"py(
import sys, feedparser
d = feedparser.parse(open(sys.argv[1], "rb").read())
out = lambda *fields: print("\t".join(str(f).replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t") for f in fields))
out("bozo", "1 " + str(d.get("bozo_exception")) if d.bozo else "0")
out("feed", d.version, d.feed.get("id", ""), d.feed.get("updated", ""), d.feed.get("link", ""), d.feed.get("author", ""), d.feed.get("title", ""),
    d.feed.get("generator", "") + " " + d.feed.get("generator_detail", {}).get("version", ""))
for e in d.entries:
    content = e.content[0].value if e.get("content") else ""
    out("entry", e.get("id", ""), e.get("updated", ""), e.get("link", ""), e.get("title", ""), content)
)py";

// A full path, because the Debian package installs feedparser for the system's interpreter and
// another python3 found first on the path might lack it.
constexpr const char* FeedParserPython = "/usr/bin/python3";

// Tries the import itself: Python exits with a nonzero code when the module is absent. The scratch
// board is there only because RunTool takes one.
bool FeedParserInstalled() {
  BoardDirectory scratch;
  return testing_support::RunTool(scratch, {FeedParserPython, "-c", "import feedparser"})
             .ExitCode == 0;
}

// Undoes the escaping of the script's out function. There the backslash is doubled first, so a
// backslash followed by the letter n travels as two backslashes and n, and is read back here as
// those two characters, not as a line break.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\t') {
      fields.push_back(field);
      field.clear();
    } else if (line[i] == '\\' && i + 1 < line.size()) {
      // Steps onto the escaped character, so the loop does not read it a second time. A lone
      // backslash at the end of the line has no such character and is kept as it is.
      const char next = line[++i];
      field.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : next);
    } else {
      field.push_back(line[i]);
    }
  }
  // The last field has no tab after it. Pushing it unconditionally also means that even an empty
  // line gives one field, so f[0] exists for the caller.
  fields.push_back(field);
  return fields;
}

FeedSeen ReadFeed(const BoardDirectory& board, const std::string& feed) {
  const testing_support::ToolResult read =
      testing_support::RunTool(board, {FeedParserPython, "-c", FeedReader, board.PathOf(feed)});
  EXPECT_EQ(read.ExitCode, 0) << read.Errors;
  FeedSeen seen;
  std::istringstream lines(read.Output);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> f = Fields(line);
    if (f[0] == "bozo" && f.size() == 2) seen.Bozo = f[1];
    if (f[0] == "feed" && f.size() == 8) {
      seen.Version = f[1];
      seen.Id = f[2];
      seen.Updated = f[3];
      seen.Link = f[4];
      seen.Author = f[5];
      seen.Title = f[6];
      seen.Generator = f[7];
    }
    if (f[0] == "entry" && f.size() == 6) seen.Entries.push_back({f[1], f[2], f[3], f[4], f[5]});
  }
  return seen;
}

// The feed against the rows of its page: well-formed, its entries the newest rows (at most 200),
// newest first and in the page's order within a day, each linked to its row and dated by it, each
// id its own.
void ExpectTheNewestRowsOf(const FeedSeen& feed, const std::vector<PageRow>& rows,
                           const std::string& page) {
  EXPECT_EQ(feed.Bozo, "0");
  EXPECT_EQ(feed.Version, "atom10");
  EXPECT_EQ(feed.Generator, std::string("roster ") + roster::RosterVersion);
  EXPECT_EQ(feed.Link, page);
  EXPECT_EQ(feed.Entries.size(), std::min<std::size_t>(rows.size(), 200));
  std::map<std::string, std::size_t> rowOf;
  for (std::size_t i = 0; i < rows.size(); ++i) rowOf[rows[i].Id] = i;
  std::set<std::string> ids;
  std::set<std::size_t> inFeed;
  std::string lastDate = "9999";
  std::size_t lastRow = 0;
  for (const FeedEntrySeen& entry : feed.Entries) {
    SCOPED_TRACE(entry.Title);
    EXPECT_TRUE(ids.insert(entry.Id).second) << "a second entry with the id " << entry.Id;
    EXPECT_EQ(entry.Id.rfind("urn:uuid:", 0), 0u) << entry.Id;
    EXPECT_EQ(entry.Id.size(), 9u + 36u) << entry.Id;
    const std::string prefix = page + "#";
    ASSERT_EQ(entry.Link.rfind(prefix, 0), 0u) << entry.Link;
    const auto row = rowOf.find(entry.Link.substr(prefix.size()));
    ASSERT_NE(row, rowOf.end()) << entry.Link << " leads to no row of " << page;
    inFeed.insert(row->second);
    const std::string date = rows[row->second].Uploaded;
    EXPECT_EQ(entry.Updated.substr(0, 19), date + "T00:00:00") << entry.Updated;
    EXPECT_LE(date, lastDate) << "not newest first";
    if (date == lastDate) {
      EXPECT_GT(row->second, lastRow) << "a day's files out of list order";
    }
    lastDate = date;
    lastRow = row->second;
  }
  if (!feed.Entries.empty()) {
    EXPECT_EQ(feed.Updated, feed.Entries.front().Updated);
  }
  // Every row left out is older than the oldest entry, or of its day and after it on the page.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (inFeed.count(i) != 0) continue;
    const std::string date = rows[i].Uploaded;
    EXPECT_LE(date, lastDate) << rows[i].Id << " is newer than the feed's oldest entry";
    if (date == lastDate) {
      EXPECT_GT(i, lastRow) << rows[i].Id;
    }
  }
}

TEST(EntryAndFeedTest, AFeedReaderReadsTheNewestFilesFirstWithStableIdsLinkedToTheirRows) {
  if (!FeedParserInstalled())
    GTEST_SKIP() << "feedparser is not installed (Debian package python3-feedparser)";
  // A board of more files than the feed holds, and since.lst taking all of them.
  BoardDirectory board;
  testing_support::WriteGeneratedBoard(board, 700);
  std::filesystem::create_directory(board.PathOf("www"));
  const std::vector<std::string> parameters = {"/W:www", "/N:01/01/80", "/H:The Board"};
  ASSERT_EQ(RunBinary(board, parameters).ExitCode, 0);
  const std::vector<PageRow> rows = RowsOf(board.Read("www/since.html"));
  // Without more rows than the limit of 200, the checks on rows left out of the feed would have
  // nothing to look at.
  ASSERT_GT(rows.size(), 200u);
  const FeedSeen first = ReadFeed(board, "www/new-files.atom");
  ExpectTheNewestRowsOf(first, rows, "since.html");
  EXPECT_EQ(first.Author, "The Board");

  // The next run gives every entry, and the feed, the ids they had.
  ASSERT_EQ(RunBinary(board, parameters).ExitCode, 0);
  const FeedSeen second = ReadFeed(board, "www/new-files.atom");
  EXPECT_EQ(second.Id, first.Id);
  ASSERT_EQ(second.Entries.size(), first.Entries.size());
  for (std::size_t i = 0; i < first.Entries.size(); ++i) {
    // Links are compared along with ids, so a pair at the same index is known to be the same file
    // before its ids are held against each other.
    EXPECT_EQ(second.Entries[i].Link, first.Entries[i].Link);
    EXPECT_EQ(second.Entries[i].Id, first.Entries[i].Id) << first.Entries[i].Link;
  }

  // Without a new-since date the feed is monthly.lst's; the texts are decoded and unescaped.
  BoardDirectory small;
  WriteFeedBoard(small);
  ASSERT_EQ(RunBinary(small, {"/W:www"}).ExitCode, 0);
  const FeedSeen monthly = ReadFeed(small, "www/new-files.atom");
  ExpectTheNewestRowsOf(monthly, RowsOf(small.Read("www/monthly.html")), "monthly.html");
  EXPECT_EQ(monthly.Author, "roster");  // a board without a heading
  std::map<std::string, std::string> contents;
  // The title is the file's name, which makes it the key for finding the two added files.
  for (const FeedEntrySeen& entry : monthly.Entries) contents[entry.Title] = entry.Content;
  // Checked before the lookups below, because operator[] would quietly add an empty text for a
  // name that is absent.
  ASSERT_EQ(contents.count("BOXART.ZIP"), 1u);
  // The area's letter A has become its name, and 2048 bytes are shown as 2048 / 1024 = 2.0 KB.
  EXPECT_NE(contents["BOXART.ZIP"].find("Area: General Utilities\nSize: 2.0 KB (2,048 bytes)\n"),
            std::string::npos)
      << contents["BOXART.ZIP"];
  // The code page 437 bytes of WriteFeedBoard in UTF-8: C9 becomes E2 95 94, CD becomes E2 95 90,
  // BB becomes E2 95 97, C8 becomes E2 95 9A and BC becomes E2 95 9D. The two descriptions stay on
  // separate lines.
  EXPECT_NE(contents["BOXART.ZIP"].find("\n\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90 Box art "
                                        "\xE2\x95\x90\xE2\x95\x90\xE2\x95\x97\n"
                                        "\xE2\x95\x9A\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95"
                                        "\x90\xE2\x95\x9D"),
            std::string::npos)
      << contents["BOXART.ZIP"];
  ASSERT_EQ(contents.count("MARKUP.TXT"), 1u);
  // The description must come out of the parser exactly as it was stored, tags, quotes and
  // ampersand included: text to be shown, not markup to be acted on.
  EXPECT_NE(contents["MARKUP.TXT"].find("\n<script>alert('caught')</script> & more"),
            std::string::npos)
      << contents["MARKUP.TXT"];
}

// Each character of the files that XML 1.0 leaves out, or that HTML takes for a control (a C0
// control but tab, line feed and carriage return, DEL, a C1 control, U+FFFE, U+FFFF), each byte
// that is no UTF-8, and for the feed whether ElementTree reads it as XML: a line per finding,
// none for files that hold only allowed characters.
constexpr const char* StrictCharacterCheck = R"py(
import re, sys, xml.etree.ElementTree as ET
left_out = re.compile("[^\t\n\r\x20-\x7e\xa0-\ud7ff\ue000-\ufffd\U00010000-\U0010ffff]")
for path in sys.argv[1:]:
    data = open(path, "rb").read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        print(path, "is not UTF-8:", e)
        continue
    for m in left_out.finditer(text):
        print(path, "holds U+%04X at %d" % (ord(m.group()), m.start()))
    if path.endswith(".atom"):
        try:
            ET.fromstring(data)
        except ET.ParseError as e:
            print(path, "is not well-formed:", e)
)py";

// The sample board with files of today whose texts hold control bytes and the rest of code page
// 437, in an area whose name holds them too, and a file whose upload date is of control bytes.
void WriteControlByteBoard(const BoardDirectory& board) {
  sample_board::BoardTable table = testing_support::SampleBoard();
  const std::string today = sample_board::BoardDateText(sample_board::LocalToday());
  sample_board::SetAreaName(table.Config, 'F', std::string("Esc\x1B[2J\x07\0\x7F area", 15));
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) everyByte.push_back(static_cast<char>(byte));
  for (int part = 0; part < 8; ++part) {
    table.Records.push_back(sample_board::MakeRecord(
        {.Area = "F",
         .FileName = "\x01\x1B\x7F" + std::to_string(part) + ".ZIP",
         .UploadDate = today,
         .Size = 100,
         .Description1 = everyByte.substr(static_cast<std::size_t>(part) * 32, 32),
         .Description2 = std::string("\x1B]0;title\x07\r\n\t\0", 13),
         .UploadedBy = "\x1B[31mred\x9B"}));
  }
  table.Records.push_back(sample_board::MakeRecord(
      {.Area = "F", .FileName = "ODD.DAT", .UploadDate = "\x1B\x01/\x7F"}));
  sample_board::WriteBoardFiles(table, board.Path());
  std::filesystem::create_directory(board.PathOf("www"));
}

// Whatever the options and the records hold, the pages and the feed hold only characters that
// XML 1.0 allows: in an option taken as UTF-8, U+FFFE, U+FFFF and a control character stand as
// U+FFFD where they were (in a text of code page 437 every byte is a graphic character), and a
// feed reader reads the feed as well-formed.
TEST(EntryAndFeedTest, PagesAndFeedHoldOnlyCharactersThatXmlAllows) {
  if (!FeedParserInstalled())
    GTEST_SKIP() << "feedparser is not installed (Debian package python3-feedparser)";
  const std::string fffe = "\xEF\xBF\xBE";
  const std::string ffff = "\xEF\xBF\xBF";
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string option;
    std::string shown;  // in every page, and with inFeed in the feed's title
    bool inFeed;
  } cases[] = {
      {"/H:Board" + fffe, "Board" + fffd, true},
      {"/H:Board" + ffff, "Board" + fffd, true},
      {"/P:Call" + fffe + " us", "Call" + fffd + " us", false},
      {"/P:Call" + ffff, "Call" + fffd, false},
      // A /N: of no accepted form, kept as it stands: the list's title shows it.
      {"/N:" + fffe + "xx", "New files since /" + fffd + "xx", true},
      {"/N:" + ffff + "xx", "New files since /" + fffd + "xx", true},
      // Control characters in text that is UTF-8.
      {"/H:Caf\xC3\xA9\x01", "Caf\xC3\xA9" + fffd, true},
      {"/P:\xC3\xA9\x1B[2J\x7F", "\xC3\xA9" + fffd + "[2J" + fffd, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    BoardDirectory board;
    WriteControlByteBoard(board);
    const RunResult run = RunBinary(board, {"/W:www", c.option});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    std::vector<std::string> check = {FeedParserPython, "-c", StrictCharacterCheck,
                                      board.PathOf("www/new-files.atom")};
    const bool tidyInstalled = !testing_support::TidyPath().empty();
    for (const std::string& page : testing_support::DirectoryEntries(board.PathOf("www"))) {
      if (page.ends_with(".html")) {
        check.push_back(board.PathOf("www/" + page));
        EXPECT_NE(board.Read("www/" + page).find(c.shown), std::string::npos) << page;
        // tidy too finds nothing to say of the page (it calls U+FFFE invalid UTF-8).
        if (tidyInstalled) {
          EXPECT_EQ(testing_support::TidyFindings(board, "www/" + page), "") << page;
        }
      }
    }
    ASSERT_GE(check.size(), 7u);  // the feed, the entry page and at least two list pages
    const testing_support::ToolResult checked = testing_support::RunTool(board, check);
    EXPECT_EQ(checked.ExitCode, 0) << checked.Errors;
    EXPECT_EQ(checked.Output, "");
    const FeedSeen feed = ReadFeed(board, "www/new-files.atom");
    EXPECT_EQ(feed.Bozo, "0");
    EXPECT_FALSE(feed.Entries.empty());
    if (c.inFeed) {
      EXPECT_NE(feed.Title.find(c.shown), std::string::npos) << feed.Title;
    }
  }
}

}  // namespace
