// roster's mark on what it writes in the page directory, in whole runs: a page, entry page or feed
// name that holds a file roster did not write is refused, by a run and by --check, with nothing
// changed; pages of earlier versions, which carry no generator mark, are replaced; and the page of
// a list no longer in use goes, with the list beside it, only where roster wrote it. What a removal
// that fails part way leaves belongs to put_back_test.cpp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "page_tools.h"
#include "roster_version.h"
#include "test_support.h"

namespace {

using testing_support::BoardDirectory;
using testing_support::DirectoryEntries;
using testing_support::DirectorySnapshot;
using testing_support::ErrorReportLine;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TakeSnapshot;

const std::vector<std::string> WithSince = {"/W:www", "/N:01/01/85"};
const std::vector<std::string> WithoutSince = {"/W:www"};

const std::string Refusal =
    "it was not written by roster; move it away, or give the pages a directory of their own";

std::string GeneratorLine() {
  return std::string("<meta name=\"generator\" content=\"roster ") + roster::RosterVersion +
         "\">\n";
}

void PrepareBoard(const BoardDirectory& board) {
  testing_support::WriteGeneratedBoard(board, 300);
  std::filesystem::create_directory(board.PathOf("www"));
}

// A page's bytes with the minute of its run masked, so that pages of two runs compare.
std::string Masked(const std::string& page) {
  const std::string start = "<p class=\"run\">";
  const std::size_t from = page.find(start);
  const std::size_t to = page.find("</p>", from);
  if (from == std::string::npos || to == std::string::npos) return page;
  return page.substr(0, from) + "<run>" + page.substr(to);
}

// Every file of the directory with its bytes, pages masked.
std::map<std::string, std::string> MaskedFiles(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& [name, bytes] : TakeSnapshot(directory))
    // A gzip copy compared by what it holds (TakeSnapshot's "file:" and the bytes).
    files[name] = name.ends_with(".gz") && bytes.starts_with("file:")
                      ? "gzip:" + Masked(testing_support::Gunzip(bytes.substr(5)))
                      : Masked(bytes);
  return files;
}

TEST(PageMarkTest, AFileRosterDidNotWriteUnderAPageNameIsRefusedAndNothingChanges) {
  struct Case {
    const char* Name;
    const char* Bytes;
    bool EarlierPages;     // roster's pages of an earlier run stand beside it
    const char* Location;  // where the run fails
  } cases[] = {
      {"index.html",
       "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
       "<title>Our site</title>\n</head>\n<body><h1>Welcome</h1></body>\n</html>\n",
       false, "0004:0050"},
      {"all.html", "", true, "0004:0011"},
      {"new-files.atom",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
       "<generator>another program</generator>\n</feed>\n",
       true, "0004:0060"},
      // A compressed copy of the operator's own, and an area's page of the operator's own, which
      // a run meets only when the area's first row comes out of the sort.
      {"all.html.gz", "\x1f\x8b\x08 the operator's own copy", true, "0004:0011"},
      {"area-A.html", "<html><body>Our archivers</body></html>\n", true, "0004:0011"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    PrepareBoard(board);
    if (c.EarlierPages) {
      ASSERT_EQ(RunBinary(board, WithSince).ExitCode, 0);
    }
    board.Write(std::string("www/") + c.Name, c.Bytes);
    const DirectorySnapshot boardBefore = TakeSnapshot(board);
    const DirectorySnapshot pagesBefore = TakeSnapshot(board.PathOf("www"));
    const std::string what = std::string("cannot replace www/") + c.Name + ": " + Refusal;

    const RunResult run = RunBinary(board, WithSince);
    EXPECT_EQ(run.ExitCode, 5) << run.Errors;
    EXPECT_EQ(run.Errors, ErrorReportLine(what, 5, c.Location));
    EXPECT_TRUE(TakeSnapshot(board) == boardBefore) << "the board directory changed";
    EXPECT_TRUE(TakeSnapshot(board.PathOf("www")) == pagesBefore) << "the page directory changed";

    const RunResult check = RunBinary(board, {"--check", "/W:www", "/N:01/01/85"});
    EXPECT_EQ(check.ExitCode, 5) << check.Screen;
    EXPECT_EQ(check.Errors, ErrorReportLine(what, 5, "0001:0008"));
    EXPECT_EQ(check.Screen.find("Would write:"), std::string::npos) << check.Screen;
    EXPECT_TRUE(TakeSnapshot(board) == boardBefore) << "the check changed the board directory";
    EXPECT_TRUE(TakeSnapshot(board.PathOf("www")) == pagesBefore)
        << "the check changed the page directory";
  }
}

TEST(PageMarkTest, PagesOfEarlierVersionsWithoutTheGeneratorMarkAreReplaced) {
  const std::string generator = GeneratorLine();
  const std::string feedGenerator =
      std::string("<generator version=\"") + roster::RosterVersion + "\">roster</generator>\n";
  // The head of a page of roster 1.1.0 as first released: its own style sheet, the first thing
  // after the title.
  const std::string releasedHead =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Earlier lists</title>\n<style>\n"
      ":root{color-scheme:light dark;--bg:#fff;--fg:#1a1a1a;--muted:#595959;--rule:#d0d0d0;"
      "--band:#f0f0f0;--link:#0645ad}\n</style>\n</head>\n<body>\n</body>\n</html>\n";
  BoardDirectory board;
  PrepareBoard(board);
  ASSERT_EQ(RunBinary(board, WithSince).ExitCode, 0);
  // The pages of the run before as a version without the mark wrote them.
  for (const char* page : {"since.html", "monthly.html", "index.html"}) {
    std::string bytes = board.Read(std::string("www/") + page);
    const std::size_t at = bytes.find(generator);
    ASSERT_NE(at, std::string::npos) << page;
    board.Write(std::string("www/") + page, bytes.erase(at, generator.size()));
  }
  board.Write("www/all.html", releasedHead);
  std::string feed = board.Read("www/new-files.atom");
  const std::size_t at = feed.find(feedGenerator);
  ASSERT_NE(at, std::string::npos);
  board.Write("www/new-files.atom",
              feed.replace(at, feedGenerator.size(), "<generator>roster</generator>\n"));

  const RunResult run = RunBinary(board, WithSince);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Errors, "");
  for (const char* page : {"since.html", "monthly.html", "all.html", "index.html"}) {
    const std::string bytes = board.Read(std::string("www/") + page);
    const std::size_t head = bytes.find("</head>");
    EXPECT_LT(bytes.find(generator), head) << page << " has no generator mark in its head";
  }
  EXPECT_NE(board.Read("www/new-files.atom").find(feedGenerator), std::string::npos);
}

TEST(PageMarkTest, ThePageOfAListNoLongerInUseGoesWithTheListBesideIt) {
  struct Case {
    const char* PageOption;
    const char* PageDirectory;  // from the board directory; "" for the board directory
    const char* WouldRemove;
    std::vector<std::string> Gone;  // from the page directory
  } cases[] = {
      {"/W:www",
       "www",
       "Would remove: www/since.html www/since.html.gz www/since.lst\n",
       {"since.html", "since.html.gz", "since.lst"}},
      // The board directory's since.lst is the board's list, not the page's: it stays.
      {"/W:", "", "Would remove: since.html since.html.gz\n", {"since.html", "since.html.gz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.PageOption);
    const std::string pages = c.PageDirectory[0] == 0 ? "." : c.PageDirectory;
    BoardDirectory board;
    PrepareBoard(board);
    ASSERT_EQ(RunBinary(board, {c.PageOption, "/N:01/01/85"}).ExitCode, 0);
    ASSERT_TRUE(board.Exists(pages + "/since.html"));
    const std::string boardSince = board.Read("since.lst");
    // What a run without /N: makes, in a board of its own.
    BoardDirectory reference;
    for (const char* file : {"fileinfo.dat", "configwc.bbs"})
      reference.Write(file, board.Read(file));
    std::filesystem::create_directory(reference.PathOf("www"));
    ASSERT_EQ(RunBinary(reference, {c.PageOption}).ExitCode, 0);

    const RunResult check = RunBinary(board, {"--check", c.PageOption});
    EXPECT_EQ(check.ExitCode, 0) << check.Errors;
    EXPECT_NE(check.Screen.find(c.WouldRemove), std::string::npos) << check.Screen;
    ASSERT_TRUE(board.Exists(pages + "/since.html")) << "the check removed the page";

    const RunResult run = RunBinary(board, {c.PageOption});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(run.Errors, "");
    for (const std::string& name : c.Gone)
      EXPECT_FALSE(board.Exists(pages + "/" + name)) << name << " is still there";
    std::map<std::string, std::string> expected = MaskedFiles(reference.PathOf(pages));
    if (pages == ".") expected["since.lst"] = "file:" + boardSince;  // left as it was
    EXPECT_TRUE(MaskedFiles(board.PathOf(pages)) == expected)
        << "the page directory is not what a run without /N: makes";
    EXPECT_EQ(board.Read("since.lst"), boardSince);
    const RunResult again = RunBinary(board, {"--check", c.PageOption});
    EXPECT_EQ(again.Screen.find("Would remove:"), std::string::npos) << again.Screen;
  }
}

TEST(PageMarkTest, AStaleNameRosterDidNotWriteIsLeftAloneAndNotRefused) {
  struct Case {
    const char* Name;
    const char* SinceHtml;  // what stands under www/since.html; nullptr: nothing
  } cases[] = {
      {"the operator's own since.html", "<html><body>Our newest files</body></html>\n"},
      {"a list beside no page", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    PrepareBoard(board);
    ASSERT_EQ(RunBinary(board, WithSince).ExitCode, 0);
    ASSERT_EQ(::unlink(board.PathOf("www/since.html").c_str()), 0);
    if (c.SinceHtml != nullptr) board.Write("www/since.html", c.SinceHtml);
    const DirectorySnapshot before = TakeSnapshot(board.PathOf("www"));

    const RunResult check = RunBinary(board, {"--check", "/W:www"});
    EXPECT_EQ(check.ExitCode, 0) << check.Errors;
    EXPECT_EQ(check.Screen.find("Would remove:"), std::string::npos) << check.Screen;
    const RunResult run = RunBinary(board, WithoutSince);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    const DirectorySnapshot after = TakeSnapshot(board.PathOf("www"));
    EXPECT_EQ(after.count("since.lst"), 1u);
    EXPECT_TRUE(after.at("since.lst") == before.at("since.lst")) << "since.lst changed";
    if (c.SinceHtml != nullptr) {
      EXPECT_EQ(board.Read("www/since.html"), c.SinceHtml);
    } else {
      EXPECT_FALSE(board.Exists("www/since.html"));
    }
  }
}

}  // namespace
