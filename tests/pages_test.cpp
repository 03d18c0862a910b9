// The HTML pages of whole runs: each page against its list, as a browser and tidy see it, and what
// the pages' own failures leave. One page's text piece by piece belongs to page_text_test.cpp.
//
// Whole runs with /W: on the sample board: each page as headless Chromium shows it against the
// list of the same name from the same run, tidy on every page, pages only with /W:, a page
// directory that is missing or cannot be written, failures while the pages are written (both
// leaving lists and pages as they were), and a page name that is a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "page_tools.h"
#include "platform/faults.h"
#include "platform/memory.h"
#include "sample_board/board_table.h"
#include "sort/sort_engine.h"
#include "test_support.h"

namespace {

using testing_support::BoardDirectory;
using testing_support::DirectorySnapshot;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TakeSnapshot;

// In the order of their sizes on this board: this month, since 2000, every file.
const char* const Lists[] = {"monthly.lst", "since.lst", "all.lst"};
const char* const PageNames[] = {"monthly.html", "since.html", "all.html"};

// The options of the pages' runs: a UTF-8 heading and a code page 437 phone message from
// ROSTER.CFG, since.lst from 2000 on, area M left out, three lines per entry.
const std::vector<std::string> PageParameters = {"/W:www", "/N:01/01/2000", "/X:M", "/L:3"};

void WritePagesBoard(const BoardDirectory& board) {
  sample_board::WriteBoardFiles(testing_support::PageTextBoard(), board.Path());
  board.Write("ROSTER.CFG",
              "/H:The Caf\xC3\xA9 Board\r\n/P:Call \xAE"
              "24h\xAF\r\n");
  std::filesystem::create_directory(board.PathOf("www"));
}

// What a list holds: the areas that have an entry in it and the entries' file names, in order.
struct ListContents {
  std::vector<std::string> Areas;
  std::vector<std::string> Files;
};

ListContents ReadList(const std::string& bytes) {
  const std::string headerStart = "[-]  [-]  [-]  ";
  const std::string headerEnd = "  [-]  [-]  [-]";
  const std::string entryMark = "  U/L on ";
  ListContents contents;
  std::string area;
  bool areaTaken = false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    start = end + 2;
    if (line.rfind(headerStart, 0) == 0 && line.size() >= headerStart.size() + headerEnd.size()) {
      area = line.substr(headerStart.size(), line.size() - headerStart.size() - headerEnd.size());
      areaTaken = false;
      continue;
    }
    const std::size_t mark = line.find(entryMark);
    if (mark == std::string::npos) continue;
    contents.Files.push_back(line.substr(0, line.find_last_not_of(' ', mark) + 1));
    if (!areaTaken) contents.Areas.push_back(area);
    areaTaken = true;
  }
  return contents;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

TEST(PagesTest, ChromiumShowsEachPageWithTheAreasAndFilesOfItsList) {
  if (testing_support::ChromiumPath().empty()) GTEST_SKIP() << testing_support::NoChromium;
  BoardDirectory board;
  WritePagesBoard(board);
  RunResult run = RunBinary(board, PageParameters);
  ASSERT_EQ(run.ExitCode, 0) << run.Screen << run.Errors;
  std::set<std::string> boardFiles;
  for (const roster::FileInfoRecord& record : testing_support::PageTextBoard().Records)
    boardFiles.insert(record.FileName.Text());
  std::size_t previousFiles = 0;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(PageNames[i]);
    const ListContents list = ReadList(board.Read(Lists[i]));
    // The three lists differ, so each page is held to its own list.
    EXPECT_GT(list.Files.size(), previousFiles);
    previousFiles = list.Files.size();
    const testing_support::PageSeen seen =
        testing_support::LoadInChromium(board, std::string("www/") + PageNames[i]);
    ASSERT_EQ(seen.ExitCode, 0) << seen.Errors;
    // Exactly the list's entries, in its order, under exactly the areas that have one there.
    EXPECT_EQ(seen.Rows, Joined(list.Files));
    EXPECT_EQ(seen.Areas, Joined(list.Areas));
    // The counts at the top, tallied before the sort, are the rows that followed it.
    EXPECT_EQ(seen.Counts, "ok");
    const std::string areaCount = std::to_string(list.Areas.size());
    EXPECT_EQ(seen.Links, areaCount + " " + areaCount + " ");  // every link finds its section
    EXPECT_EQ(seen.Scripts, "2 0");  // the page's own two scripts, none made from a description
    for (const std::string& shown : list.Areas) EXPECT_NE(seen.Text.find(shown), std::string::npos);
    for (const std::string& shown : list.Files) EXPECT_NE(seen.Text.find(shown), std::string::npos);
    std::set<std::string> others = boardFiles;
    for (const std::string& file : list.Files) others.erase(file);
    EXPECT_FALSE(others.empty());
    for (const std::string& name : others)
      EXPECT_EQ(seen.Text.find(name), std::string::npos) << name;
    for (const char* shown : {"The Café Board", "Call «24h»", "╔══ Box art ══╗", "╚════╝"})
      EXPECT_NE(seen.Text.find(shown), std::string::npos) << shown << " not in:\n" << seen.Text;
    EXPECT_EQ(seen.Text.find("Business & Finance"), std::string::npos);  // area M is left out
    EXPECT_EQ(seen.Text.find("OLDPICS.ZIP"), std::string::npos);         // a hidden file
  }
  const testing_support::PageSeen all = testing_support::LoadInChromium(board, "www/all.html");
  EXPECT_NE(all.Text.find("<script>alert('caught')</script>"), std::string::npos);
  EXPECT_NE(all.Text.find("<b>bold</b> & \"quoted\""), std::string::npos);
}

// A UTF-8 heading and phone message longer than the options hold are cut inside a character:
// the pages leave out the piece and show the rest as UTF-8, while the lists keep the bytes.
TEST(PagesTest, AUtf8TextCutInsideACharacterLosesThePieceOnThePagesOnly) {
  if (testing_support::ChromiumPath().empty()) GTEST_SKIP() << testing_support::NoChromium;
  BoardDirectory board;
  WritePagesBoard(board);
  std::string euros;
  for (int i = 0; i < 11; ++i) euros += "\xE2\x82\xAC";
  const std::string heading = std::string(29, 'x') + euros;  // 62 bytes; 60 are kept
  const std::string phone = std::string(28, 'p') + euros;    // 61 bytes; 60 are kept
  const std::string shownHeading = std::string(29, 'x') + euros.substr(0, 30);
  const std::string shownPhone = std::string(28, 'p') + euros.substr(0, 30);
  RunResult run = RunBinary(board, {"/W:www", "/H:" + heading, "/P:" + phone});
  ASSERT_EQ(run.ExitCode, 0) << run.Screen << run.Errors;
  const testing_support::PageSeen seen = testing_support::LoadInChromium(board, "www/all.html");
  ASSERT_EQ(seen.ExitCode, 0) << seen.Errors;
  EXPECT_NE(seen.Text.find(shownHeading + "\n"), std::string::npos) << seen.Text;
  EXPECT_NE(seen.Text.find(shownPhone + "\n"), std::string::npos) << seen.Text;
  const std::string list = board.Read("all.lst");
  EXPECT_NE(list.find(shownHeading + "\xE2\r\n"), std::string::npos);
  EXPECT_NE(list.find(shownPhone + "\xE2\x82\r\n"), std::string::npos);
}

TEST(PagesTest, TidyFindsNothingToReportOnAnyPage) {
  const std::string tidy = testing_support::TidyPath();
  if (tidy.empty()) GTEST_SKIP() << "tidy is not installed (Debian package tidy)";
  BoardDirectory board;
  WritePagesBoard(board);
  ASSERT_EQ(RunBinary(board, PageParameters).ExitCode, 0);
  for (const char* page : PageNames)
    EXPECT_EQ(testing_support::TidyFindings(board, std::string("www/") + page), "") << page;
}

std::vector<std::string> PagesIn(const std::string& directory) {
  std::vector<std::string> pages;
  for (const std::string& name : testing_support::DirectoryEntries(directory))
    if (name.size() > 5 && name.substr(name.size() - 5) == ".html") pages.push_back(name);
  return pages;
}

TEST(PagesTest, PagesOnlyWithTheOptionAndAnEmptyValueIsTheBoardDirectory) {
  BoardDirectory board;
  WritePagesBoard(board);
  ASSERT_EQ(RunBinary(board, {}).ExitCode, 0);
  EXPECT_EQ(PagesIn(board.Path()), std::vector<std::string>{});
  EXPECT_EQ(PagesIn(board.PathOf("www")), std::vector<std::string>{});
  ASSERT_EQ(RunBinary(board, {"/W:"}).ExitCode, 0);
  EXPECT_EQ(PagesIn(board.Path()),
            (std::vector<std::string>{"all.html", "area-A.html", "area-B.html", "area-C.html",
                                      "area-D.html", "area-G.html", "area-M.html", "index.html",
                                      "monthly.html"}));
  EXPECT_NE(board.Read("all.html").find("BOXART.ZIP"), std::string::npos);
}

// The user that runs the program where the test must not be root: with root the child runs as
// nobody, owning the board, so that permission bits count.
constexpr int Nobody = 65534;

void HandBoardToNobody(const BoardDirectory& board) {
  ASSERT_EQ(::chown(board.Path().c_str(), Nobody, Nobody), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(board.Path()))
    ASSERT_EQ(::lchown(entry.path().c_str(), Nobody, Nobody), 0) << entry.path();
}

TEST(PagesTest, APageDirectoryMissingOrNotWritableFailsAndLeavesListsAndPagesAsTheyWere) {
  struct Case {
    const char* Name;
    std::vector<std::string> Parameters;
    std::function<void(const BoardDirectory&)> Setup;
    int Failure;
    const char* Location;
  } cases[] = {
      {"missing", {"/W:nowhere"}, nullptr, 3, "0004:0010"},
      {"missing below the page directory", {"/W:www/new"}, nullptr, 3, "0004:0010"},
      {"not writable",
       {"/W:www"},
       [](const BoardDirectory& board) {
         ASSERT_EQ(::chmod(board.PathOf("www").c_str(), 0555), 0);
       },
       5,
       "0004:0011"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    WritePagesBoard(board);
    ASSERT_EQ(RunBinary(board, PageParameters).ExitCode, 0);  // the old lists and pages
    testing_support::Confinement confinement;
    if (::geteuid() == 0) {
      HandBoardToNobody(board);
      confinement.User = Nobody;
    }
    if (c.Setup) c.Setup(board);
    const DirectorySnapshot boardBefore = TakeSnapshot(board);
    const DirectorySnapshot pagesBefore = TakeSnapshot(board.PathOf("www"));
    std::vector<std::string> parameters = PageParameters;
    parameters.insert(parameters.end(), c.Parameters.begin(), c.Parameters.end());
    RunResult run = RunBinary(board, parameters, confinement);
    EXPECT_EQ(run.ExitCode, c.Failure) << run.Screen << run.Errors;
    const std::string report = testing_support::ReportLine(c.Failure, c.Location);
    ASSERT_GE(run.Screen.size(), report.size());
    EXPECT_EQ(run.Screen.substr(run.Screen.size() - report.size()), report);
    EXPECT_NE(run.Errors.find(testing_support::RuntimeError(c.Failure, c.Location)),
              std::string::npos)
        << run.Errors;
    EXPECT_TRUE(TakeSnapshot(board) == boardBefore) << "the board directory changed";
    EXPECT_TRUE(TakeSnapshot(board.PathOf("www")) == pagesBefore) << "the pages changed";
  }
}

TEST(PagesTest, AFailureWhileThePagesAreWrittenLeavesListsAndPagesAsTheyWere) {
  using platform::FaultOperation;
  // A budget so small that the sort reads its work file back while the pages are written.
  platform::ScopedMemoryBudget memory(2416);
  struct Case {
    const char* Name;
    platform::Fault Fault;  // Occurrence 0: the last work-file read of a good run
    int ExitCode;
    std::string Report;
  } cases[] = {
      {"a full disk under all.html",
       {.Operation = FaultOperation::Write, .FileName = "www/all.html", .Error = ENOSPC},
       101,
       "Runtime error 101 at 0004:0031."},
      {"a full disk under all.html's gzip copy",
       {.Operation = FaultOperation::Write, .FileName = "www/all.html.gz", .Error = ENOSPC},
       101,
       "Runtime error 101 at 0004:0031."},
      {"a failed sync of monthly.html",
       {.Operation = FaultOperation::Sync, .FileName = "www/monthly.html", .Error = EIO},
       160,
       "Runtime error 160 at 0004:0031."},
      {"the rename of all.html",
       {.Operation = FaultOperation::Rename, .FileName = "www/all.html", .Error = EIO},
       160,
       "Runtime error 160 at 0001:0076."},
      {"a work-file read while the rows are written",
       {.Operation = FaultOperation::Read,
        .FileName = "SOWRK.$$$",
        .Occurrence = 0,
        .Effect = platform::FaultEffect::NothingMoved},
       99,
       "Sort failed: could not read the work file SOWRK.$$$"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    WritePagesBoard(board);
    ASSERT_EQ(testing_support::RunInProcess(board, PageParameters).ExitCode, 0);
    ASSERT_TRUE(sortengine::LastSortStatistics().WorkFileCreated);
    if (c.Fault.Occurrence == 0)
      c.Fault.Occurrence = static_cast<int>(sortengine::LastSortStatistics().PageReads);
    const DirectorySnapshot boardBefore = TakeSnapshot(board);
    const DirectorySnapshot pagesBefore = TakeSnapshot(board.PathOf("www"));
    RunResult run;
    {
      platform::ScopedFault fault(c.Fault);
      run = testing_support::RunInProcess(board, PageParameters);
    }
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Screen;
    EXPECT_NE(run.Screen.find(c.Report + "\n"), std::string::npos) << run.Screen;
    EXPECT_NE(run.Screen.find("Writing record number:"), std::string::npos);
    EXPECT_TRUE(TakeSnapshot(board) == boardBefore) << "the board directory changed";
    EXPECT_TRUE(TakeSnapshot(board.PathOf("www")) == pagesBefore) << "the pages changed";
  }
}

TEST(PagesTest, APageNamedByALinkIsReplacedNotWrittenThrough) {
  BoardDirectory board;
  WritePagesBoard(board);
  board.Write("target.html", "the link's target\n");
  ASSERT_EQ(::symlink("../target.html", board.PathOf("www/all.html").c_str()), 0);
  ASSERT_EQ(RunBinary(board, PageParameters).ExitCode, 0);
  struct stat status {};
  ASSERT_EQ(::lstat(board.PathOf("www/all.html").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(board.Read("www/all.html").rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_EQ(board.Read("target.html"), "the link's target\n");
}

}  // namespace
