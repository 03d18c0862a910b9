// The end of the publication, where a real fault can only be made by strace: a put-back that fails
// part way (the file system turned read-only while the lists were renamed into place), a stop that
// comes before, during or after the renames, and the screen's "Finished!", which comes only once
// the lists are published. How a list is replaced, and every failure that leaves all as it was,
// belong to publication_test.cpp; the reports of the other faults to reliability_test.cpp.
//
// strace counts the program's renameat2 calls: an existing list takes two (the rename that will not
// replace, which finds the list, then the exchange), a put-back one (the exchange back); a fsync
// syncs each list or page as it is closed, then each directory after the renames. An injected
// EROFS from the Nth renameat2 on fails the rename of the list whose call it is and every put-back
// after it, as a file system that has just been remounted read-only would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "page_tools.h"
#include "platform/faults.h"
#include "test_support.h"

namespace {

using testing_support::BoardDirectory;
using testing_support::DirectoryEntries;
using testing_support::DirectorySnapshot;
using testing_support::EarlierOptions;
using testing_support::ErrorReportLine;
using testing_support::ReadWholeFile;
using testing_support::ReportLine;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TakeSnapshot;

// The run's own: all three lists in use.
const std::vector<std::string> RunOptions = {"/N:01/01/85"};

const std::vector<std::string> ListNames = {"since.lst", "monthly.lst", "all.lst"};
// What a run with /W:pages makes in the page directory, in the order it publishes them: the
// lists' pages and the lists, the entry page and the feed, each page with its gzip copy, then the
// areas' pages as their areas come out of the sort (the board's areas: PrepareBoard).
const std::vector<std::string> PageNames = [] {
  std::vector<std::string> names;
  auto add = [&names](const std::string& name, bool copy) {
    names.push_back("pages/" + name);
    if (copy) names.push_back("pages/" + name + ".gz");
  };
  for (const char* page : {"since.html", "monthly.html", "all.html"}) add(page, true);
  for (const char* list : {"since.lst", "monthly.lst", "all.lst"}) add(list, false);
  add("index.html", true);
  add("new-files.atom", true);
  for (const char area : std::string("ABCDGMS")) add(std::string("area-") + area + ".html", true);
  return names;
}();

// The names of the page directory, as DirectoryEntries gives them.
std::vector<std::string> PageDirectoryEntries() {
  std::vector<std::string> entries;
  for (const std::string& name : PageNames) entries.push_back(name.substr(6));
  std::sort(entries.begin(), entries.end());
  return entries;
}

#define SKIP_WITHOUT_STRACE()                  \
  if (testing_support::UsableStrace().empty()) \
  GTEST_SKIP() << "strace is not installed or may not trace here"

std::vector<std::string> Inject(const std::string& what) { return {"-e", "inject=" + what}; }

std::vector<std::string> With(std::vector<std::string> options, bool pages) {
  if (pages) options.push_back("/W:pages");
  return options;
}

// A page's bytes with the minute of its run masked, so that pages of two runs compare; a gzip
// copy's by what it holds.
std::string Masked(const std::string& bytes) {
  const bool compressed = bytes.starts_with("\x1f\x8b");
  const std::string page = compressed ? testing_support::Gunzip(bytes) : bytes;
  const std::string start = "<p class=\"run\">";
  const std::size_t from = page.find(start);
  const std::size_t to = page.find("</p>", from);
  if (from == std::string::npos || to == std::string::npos) return page;
  return (compressed ? "gzip:" : "") + page.substr(0, from) + "<run>" + page.substr(to);
}

// Each output file of a run (the lists, and with pages the pages) and its bytes, pages masked.
std::map<std::string, std::string> Outputs(const BoardDirectory& board, bool pages) {
  std::map<std::string, std::string> bytes;
  for (const std::string& name : ListNames) bytes[name] = board.Read(name);
  if (pages)
    for (const std::string& name : PageNames) bytes[name] = Masked(board.Read(name));
  return bytes;
}

// A generated board with the lists (and pages) of an earlier run in place.
void PrepareBoard(const BoardDirectory& board, bool pages) {
  testing_support::WriteGeneratedBoard(board, 300);
  if (pages) std::filesystem::create_directory(board.PathOf("pages"));
  ASSERT_EQ(RunBinary(board, With(EarlierOptions, pages)).ExitCode, 0);
}

// What a good run with the run's options makes of the same board, in a directory of its own.
std::map<std::string, std::string> NewOutputs(const BoardDirectory& board, bool pages) {
  BoardDirectory reference;
  for (const char* file : {"fileinfo.dat", "configwc.bbs"}) reference.Write(file, board.Read(file));
  if (pages) std::filesystem::create_directory(reference.PathOf("pages"));
  EXPECT_EQ(RunBinary(reference, With(RunOptions, pages)).ExitCode, 0);
  return Outputs(reference, pages);
}

// The temporary files in the board directory and in pages, by path from the board directory.
std::vector<std::string> TemporaryFiles(const BoardDirectory& board) {
  std::vector<std::string> found;
  for (const std::string& directory : {std::string(), std::string("pages/")})
    for (const std::string& entry :
         DirectoryEntries(board.PathOf(directory.empty() ? "." : "pages")))
      if (entry.rfind(".roster-tmp.", 0) == 0) found.push_back(directory + entry);
  return found;
}

// The temporary file that stands for the output file (".roster-tmp.since.lst.XXXXXX" beside
// since.lst), or "".
std::string TemporaryFileOf(const BoardDirectory& board, const std::string& output) {
  const std::size_t slash = output.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : output.substr(0, slash + 1);
  const std::string prefix = directory + ".roster-tmp." + output.substr(directory.size()) + ".";
  for (const std::string& temporary : TemporaryFiles(board))
    // The name and six letters or digits: since.html's is not since.html.gz's.
    if (temporary.rfind(prefix, 0) == 0 && temporary.size() == prefix.size() + 6) return temporary;
  return "";
}

// The line on standard error that says where an old file is and how to put it back.
std::string OldFileLine(const std::string& name, const std::string& temporary) {
  return "roster: the old " + name + " is " + temporary +
         "; to put it back, run in the board directory: mv " + temporary + " " + name +
         "; the next run that publishes there removes it\n";
}

// After a failed put-back: the next run that fails keeps each old file where it is, and the next
// one that publishes removes them; then each directory holds exactly its files.
void ExpectTheNextRunsKeepThenRemoveTheOldFiles(const BoardDirectory& board, bool pages,
                                                const std::map<std::string, std::string>& fresh) {
  const DirectorySnapshot boardBefore = TakeSnapshot(board);
  const DirectorySnapshot pagesBefore =
      pages ? TakeSnapshot(board.PathOf("pages")) : DirectorySnapshot{};
  RunResult failed = testing_support::RunUnderStrace(board, With(RunOptions, pages),
                                                     Inject("renameat2:error=EROFS"));
  EXPECT_EQ(failed.ExitCode, 150) << failed.Errors;
  EXPECT_EQ(failed.Errors,
            ErrorReportLine("cannot replace since.lst: Read-only file system", 150, "0001:0076"));
  EXPECT_TRUE(TakeSnapshot(board) == boardBefore) << "a run that failed changed the board";
  if (pages) {
    EXPECT_TRUE(TakeSnapshot(board.PathOf("pages")) == pagesBefore)
        << "a run that failed changed the pages";
  }

  RunResult good = RunBinary(board, With(RunOptions, pages));
  EXPECT_EQ(good.ExitCode, 0) << good.Errors;
  EXPECT_EQ(good.Errors, "");
  std::vector<std::string> expected = {"all.lst", "configwc.bbs", "fileinfo.dat", "monthly.lst",
                                       "since.lst"};
  if (pages) expected.insert(expected.begin() + 4, "pages");
  EXPECT_EQ(DirectoryEntries(board.Path()), expected);
  if (pages) {
    EXPECT_EQ(DirectoryEntries(board.PathOf("pages")), PageDirectoryEntries());
  }
  EXPECT_TRUE(Outputs(board, pages) == fresh) << "the good run's outputs are not the new ones";
}

// Names as a report gives them: "a", "a and b", "a, b and c".
std::string InWords(const std::vector<std::string>& names) {
  std::string words;
  for (std::size_t i = 0; i < names.size(); ++i)
    words += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return words;
}

// What a report says when the first replaced outputs of a run with pages stay replaced and the
// rest were left as they were.
std::string PagesAccount(std::size_t replaced) {
  std::vector<std::string> outputs = ListNames;
  outputs.insert(outputs.end(), PageNames.begin(), PageNames.end());
  const std::vector<std::string> first(outputs.begin(),
                                       outputs.begin() + static_cast<std::ptrdiff_t>(replaced));
  const std::vector<std::string> rest(outputs.begin() + static_cast<std::ptrdiff_t>(replaced),
                                      outputs.end());
  return InWords(first) + (replaced == 1 ? " was" : " were") +
         " replaced and could not be put back; " + InWords(rest) +
         (rest.size() == 1 ? " was left as it was" : " were left as they were");
}

TEST(PutBackTest, APutBackThatFailsSaysWhatStayedReplacedAndWhereEachOldFileIs) {
  SKIP_WITHOUT_STRACE();
  struct Case {
    bool Pages;
    int When;             // renameat2 fails with EROFS from this call on
    const char* Failing;  // the output whose rename fails; nullptr: all are published
    int Replaced;         // how many outputs, from the first, stay replaced
    std::string Account;  // the line that tells what stayed replaced; "" when nothing did
  } cases[] = {
      {false, 1, "since.lst", 0, ""},
      {false, 2, "since.lst", 0, ""},
      {false, 3, "monthly.lst", 1,
       "since.lst was replaced and could not be put back; monthly.lst and all.lst were left as "
       "they were"},
      {false, 4, "monthly.lst", 1,
       "since.lst was replaced and could not be put back; monthly.lst and all.lst were left as "
       "they were"},
      {false, 5, "all.lst", 2,
       "since.lst and monthly.lst were replaced and could not be put back; all.lst was left as it "
       "was"},
      {false, 6, "all.lst", 2,
       "since.lst and monthly.lst were replaced and could not be put back; all.lst was left as it "
       "was"},
      {false, 7, nullptr, 3, ""},
      {true, 2, "since.lst", 0, ""},
      // With pages each output takes two calls (their order: PageNames): the exchange of
      // all.lst, of since.html, monthly.html, all.html, new-files.atom, and all published.
      {true, 6, "all.lst", 2, PagesAccount(2)},
      {true, 7, "pages/since.html", 3, PagesAccount(3)},
      {true, 12, "pages/monthly.html", 5, PagesAccount(5)},
      {true, 16, "pages/all.html", 7, PagesAccount(7)},
      {true, 30, "pages/new-files.atom", 14, PagesAccount(14)},
      {true, 61, nullptr, 30, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Pages ? "with pages, " : "") + "EROFS from renameat2 call " +
                 std::to_string(c.When));
    BoardDirectory board;
    PrepareBoard(board, c.Pages);
    const std::map<std::string, std::string> old = Outputs(board, c.Pages);
    const std::map<std::string, std::string> fresh = NewOutputs(board, c.Pages);
    const DirectorySnapshot before = TakeSnapshot(board);
    RunResult run = testing_support::RunUnderStrace(
        board, With(RunOptions, c.Pages),
        Inject("renameat2:error=EROFS:when=" + std::to_string(c.When) + "+"));
    if (c.Failing == nullptr) {
      // Every rename went through before the first failing call.
      EXPECT_EQ(run.ExitCode, 0) << run.Errors;
      EXPECT_EQ(run.Errors, "");
      EXPECT_NE(run.Screen.find("\nFinished!\n"), std::string::npos) << run.Screen;
      EXPECT_TRUE(Outputs(board, c.Pages) == fresh);
      EXPECT_EQ(TemporaryFiles(board), std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(run.ExitCode, 150) << run.Errors;
    // The screen ends with the report; it never said "Finished!".
    EXPECT_EQ(run.Screen.find("Finished!"), std::string::npos) << run.Screen;
    const std::string report = ReportLine(150, "0001:0076");
    ASSERT_GE(run.Screen.size(), report.size());
    EXPECT_EQ(run.Screen.substr(run.Screen.size() - report.size()), report);

    std::vector<std::string> outputs = ListNames;
    if (c.Pages) outputs.insert(outputs.end(), PageNames.begin(), PageNames.end());
    std::string errors = ErrorReportLine(
        std::string("cannot replace ") + c.Failing + ": Read-only file system", 150, "0001:0076");
    if (c.Replaced > 0) errors += "roster: " + c.Account + "\n";
    std::vector<std::string> stranded;
    for (int i = 0; i < static_cast<int>(outputs.size()); ++i) {
      const std::string& name = outputs[static_cast<std::size_t>(i)];
      const std::string now = name.find(".html") != std::string::npos || name.ends_with(".gz")
                                  ? Masked(board.Read(name))
                                  : board.Read(name);
      if (i >= c.Replaced) {
        EXPECT_TRUE(now == old.at(name)) << name << " is not the old one";
        continue;
      }
      EXPECT_TRUE(now == fresh.at(name)) << name << " is not the new one";
      // Its old file stands under the temporary name that the line names, whole.
      const std::string temporary = TemporaryFileOf(board, name);
      ASSERT_NE(temporary, "") << "no old file of " << name;
      const std::string kept = name.find(".html") != std::string::npos || name.ends_with(".gz")
                                   ? Masked(board.Read(temporary))
                                   : board.Read(temporary);
      EXPECT_TRUE(kept == old.at(name)) << temporary << " is not the old " << name;
      errors += OldFileLine(name, temporary);
      stranded.push_back(temporary);
    }
    EXPECT_EQ(run.Errors, errors);
    // Only the old files are left under temporary names; the new files that were not published
    // are gone.
    std::sort(stranded.begin(), stranded.end());
    EXPECT_EQ(TemporaryFiles(board), stranded);
    if (c.Replaced == 0) {
      EXPECT_TRUE(TakeSnapshot(board) == before) << "the board directory changed";
      continue;
    }
    ExpectTheNextRunsKeepThenRemoveTheOldFiles(board, c.Pages, fresh);
  }
}

TEST(PutBackTest, ANewListThatCannotBeRemovedAgainIsToldAsMade) {
  SKIP_WITHOUT_STRACE();
  // No list stood before: since.lst and monthly.lst are renamed into place, all.lst's rename
  // fails, and no file can be removed, so the two new lists stay, and so does all.lst's new file.
  BoardDirectory board;
  testing_support::WriteGeneratedBoard(board, 300);
  const std::map<std::string, std::string> fresh = NewOutputs(board, false);
  std::vector<std::string> injections = Inject("renameat2:error=EROFS:when=3");
  for (const std::string& more : Inject("unlinkat:error=EROFS")) injections.push_back(more);
  RunResult run = testing_support::RunUnderStrace(board, RunOptions, injections);
  EXPECT_EQ(run.ExitCode, 150) << run.Errors;
  EXPECT_TRUE(board.Read("since.lst") == fresh.at("since.lst"));
  EXPECT_TRUE(board.Read("monthly.lst") == fresh.at("monthly.lst"));
  EXPECT_FALSE(board.Exists("all.lst"));
  const std::string leftover = TemporaryFileOf(board, "all.lst");
  ASSERT_NE(leftover, "");
  EXPECT_TRUE(board.Read(leftover) == fresh.at("all.lst"));
  // The temporary file that stays is named last, after what became of the lists.
  EXPECT_EQ(run.Errors,
            ErrorReportLine("cannot replace all.lst: Read-only file system", 150, "0001:0076") +
                "roster: since.lst and monthly.lst were made and could not be removed; all.lst "
                "was left as it was\nroster: cannot remove the temporary file " +
                leftover + ": Read-only file system\n");
  // A new file under a temporary name, with no list beside it, is what a killed run leaves: the
  // next run removes it at once, also when it fails.
  RunResult next =
      testing_support::RunUnderStrace(board, RunOptions, Inject("renameat2:error=EROFS"));
  EXPECT_EQ(next.ExitCode, 150) << next.Errors;
  EXPECT_EQ(TemporaryFiles(board), std::vector<std::string>{});
  EXPECT_FALSE(board.Exists("all.lst"));
}

TEST(PutBackTest, AnOldFileThatCannotBeRemovedAfterAGoodRunIsNamed) {
  SKIP_WITHOUT_STRACE();
  // Every list and page is published, but no old file that the exchanges pushed aside can be
  // removed: the run goes ahead, and standard error names each one left, after the screen's end.
  BoardDirectory board;
  PrepareBoard(board, true);
  const std::map<std::string, std::string> fresh = NewOutputs(board, true);
  RunResult run = testing_support::RunUnderStrace(board, With(RunOptions, true),
                                                  Inject("unlinkat:error=EPERM"));
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_TRUE(Outputs(board, true) == fresh);
  const std::vector<std::string> left = TemporaryFiles(board);
  EXPECT_EQ(left.size(), ListNames.size() + PageNames.size());
  std::vector<std::string> named;
  for (std::size_t at = 0;
       (at = run.Errors.find("cannot remove the temporary file ", at)) != std::string::npos;) {
    at += std::string("cannot remove the temporary file ").size();
    const std::size_t end = run.Errors.find(": Operation not permitted\n", at);
    ASSERT_NE(end, std::string::npos) << run.Errors;
    named.push_back(run.Errors.substr(at, end - at));
  }
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, left) << run.Errors;
  // The next run that publishes removes them.
  ASSERT_EQ(RunBinary(board, With(RunOptions, true)).ExitCode, 0);
  EXPECT_EQ(TemporaryFiles(board), std::vector<std::string>{});
}

TEST(PutBackTest, AListReplacedWhereNamesCannotBeExchangedIsToldAsGoneForGood) {
  SKIP_WITHOUT_STRACE();
  // A file system that cannot exchange two names (renameat2 refuses its flags): the plain rename
  // of since.lst replaces it for good, then that of monthly.lst fails.
  BoardDirectory board;
  PrepareBoard(board, false);
  const std::map<std::string, std::string> old = Outputs(board, false);
  const std::map<std::string, std::string> fresh = NewOutputs(board, false);
  std::vector<std::string> injections = Inject("renameat2:error=EINVAL");
  for (const std::string& more : Inject("renameat:error=EROFS:when=2")) injections.push_back(more);
  RunResult run = testing_support::RunUnderStrace(board, RunOptions, injections);
  EXPECT_EQ(run.ExitCode, 150) << run.Errors;
  EXPECT_EQ(run.Errors,
            ErrorReportLine("cannot replace monthly.lst: Read-only file system", 150, "0001:0076") +
                "roster: since.lst was replaced and could not be put back; monthly.lst and all.lst "
                "were left as they were\n"
                "roster: the old since.lst is gone: its file system cannot exchange two names, so "
                "the rename replaced it for good\n");
  EXPECT_TRUE(board.Read("since.lst") == fresh.at("since.lst"));
  EXPECT_TRUE(board.Read("monthly.lst") == old.at("monthly.lst"));
  EXPECT_TRUE(board.Read("all.lst") == old.at("all.lst"));
  EXPECT_EQ(TemporaryFiles(board), std::vector<std::string>{});
}

TEST(PutBackTest, AnOldPageIsNamedWithTheCommandAShellTakes) {
  SKIP_WITHOUT_STRACE();
  // A page directory whose name holds a blank: the mv to put an old page back quotes its paths.
  BoardDirectory board;
  testing_support::WriteGeneratedBoard(board, 300);
  std::filesystem::create_directory(board.PathOf("web pages"));
  std::vector<std::string> earlier = EarlierOptions;
  earlier.push_back("/W:web pages");
  ASSERT_EQ(RunBinary(board, earlier).ExitCode, 0);
  const std::string old = board.Read("web pages/since.html");
  // The lists' six calls and since.html's two go through; monthly.html's exchange fails.
  RunResult run = testing_support::RunUnderStrace(board, {"/N:01/01/85", "/W:web pages"},
                                                  Inject("renameat2:error=EROFS:when=10+"));
  EXPECT_EQ(run.ExitCode, 150) << run.Errors;
  std::string temporary;
  for (const std::string& entry : DirectoryEntries(board.PathOf("web pages")))
    if (entry.rfind(".roster-tmp.since.html.", 0) == 0) temporary = "web pages/" + entry;
  ASSERT_NE(temporary, "");
  EXPECT_EQ(board.Read(temporary), old);
  const std::string line = "roster: the old web pages/since.html is " + temporary +
                           "; to put it back, run in the board directory: mv '" + temporary +
                           "' 'web pages/since.html'; the next run that publishes there removes "
                           "it\n";
  EXPECT_NE(run.Errors.find(line), std::string::npos) << run.Errors;
  // The command does what it says.
  const std::string command =
      "cd '" + board.Path() + "' && mv '" + temporary + "' 'web pages/since.html'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(board.Read("web pages/since.html"), old);
}

TEST(PutBackTest, ANewFileOfAKilledRunGoesAtOnceAndAnOldFileWaitsUntilARunPublishes) {
  // What stands under a temporary name is told apart by its time against the list beside it: a
  // newer file is a new list that a killed run did not publish, one that is not newer an old list
  // that an exchange pushed aside (a kill or a failed put-back then left it there).
  BoardDirectory board;
  PrepareBoard(board, false);
  struct Leftover {
    const char* List;
    const char* Name;
    long Seconds;  // its time against the list's
    bool KeptByARunThatFails;
  } leftovers[] = {
      {"all.lst", ".roster-tmp.all.lst.Newer1", 10, false},
      {"since.lst", ".roster-tmp.since.lst.Older1", -10, true},
      {"monthly.lst", ".roster-tmp.monthly.lst.Same11", 0, true},
  };
  for (const Leftover& leftover : leftovers) {
    board.Write(leftover.Name, "a list of a run before\r\n");
    struct stat status {};
    ASSERT_EQ(::stat(board.PathOf(leftover.List).c_str(), &status), 0) << leftover.List;
    timespec times[2] = {status.st_mtim, status.st_mtim};
    times[1].tv_sec += leftover.Seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, board.PathOf(leftover.Name).c_str(), times, 0), 0);
  }
  {
    // A run that fails at its first rename, after it has cleared the board directory.
    platform::ScopedFault fault(
        {.Operation = platform::FaultOperation::Rename, .FileName = "since.lst", .Error = EIO});
    EXPECT_EQ(testing_support::RunInProcess(board, RunOptions).ExitCode, 160);
  }
  for (const Leftover& leftover : leftovers) {
    EXPECT_EQ(board.Exists(leftover.Name), leftover.KeptByARunThatFails) << leftover.Name;
    if (leftover.KeptByARunThatFails) {
      EXPECT_EQ(board.Read(leftover.Name), "a list of a run before\r\n") << leftover.Name;
    }
  }
  EXPECT_EQ(RunBinary(board, RunOptions).ExitCode, 0);
  EXPECT_EQ(TemporaryFiles(board), std::vector<std::string>{});
}

TEST(PutBackTest, AStopIsActedOnBeforeTheFirstRenameOrAfterTheLast) {
  SKIP_WITHOUT_STRACE();
  enum class Lists { AsTheyWere, New, NewWithOldFilesLeft };
  struct Case {
    const char* Name;
    bool Pages;
    std::vector<std::string> Injections;
    int ExitCode;
    const char* Errors;  // standard error in full, but the lines of the old files left
    Lists After;
  };
  const std::vector<Case> cases = {
      {"SIGTERM while the last list is synced", false, Inject("fsync:signal=SIGTERM:when=3"), 143,
       "roster: interrupted by SIGTERM; the lists were left as they were\n", Lists::AsTheyWere},
      // With pages the areas' pages are synced as they are finished, the first six before the
      // lists; all.html is the 22nd file synced, the page directory the 29th sync (the lists
      // beside the pages are links of the lists, synced as the lists are).
      {"Ctrl-C while the last page is synced", true, Inject("fsync:signal=SIGINT:when=22"), 255,
       "roster: interrupted by SIGINT; the lists were left as they were\n", Lists::AsTheyWere},
      {"SIGTERM during the first exchange", false, Inject("renameat2:signal=SIGTERM:when=2"), 143,
       "roster: interrupted by SIGTERM; the lists were published\n", Lists::New},
      {"SIGHUP during the last exchange", false, Inject("renameat2:signal=SIGHUP:when=6"), 129,
       "roster: interrupted by SIGHUP; the lists were published\n", Lists::New},
      {"Ctrl-C during an exchange of a page", true, Inject("renameat2:signal=SIGINT:when=9"), 255,
       "roster: interrupted by SIGINT; the lists were published\n", Lists::New},
      {"SIGTERM while the page directory is synced", true, Inject("fsync:signal=SIGTERM:when=29"),
       143, "roster: interrupted by SIGTERM; the lists were published\n", Lists::New},
      {"SIGTERM during a put-back that works",
       false,
       {"-e", "inject=fsync:error=EIO:when=4", "-e", "inject=renameat2:signal=SIGTERM:when=7"},
       143,
       "roster: cannot sync the board directory: Input/output error\n"
       "roster: interrupted by SIGTERM; the lists were left as they were\n",
       Lists::AsTheyWere},
      {"SIGTERM during a put-back that fails",
       false,
       {"-e", "inject=fsync:error=EIO:when=4", "-e",
        "inject=renameat2:signal=SIGTERM:error=EROFS:when=7+"},
       143,
       "roster: cannot sync the board directory: Input/output error\n"
       "roster: interrupted by SIGTERM; since.lst, monthly.lst and all.lst were replaced and "
       "could not be put back\n",
       Lists::NewWithOldFilesLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    PrepareBoard(board, c.Pages);
    const std::map<std::string, std::string> old = Outputs(board, c.Pages);
    const std::map<std::string, std::string> fresh = NewOutputs(board, c.Pages);
    RunResult run = testing_support::RunUnderStrace(board, With(RunOptions, c.Pages), c.Injections);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Errors;
    // A stopped run never says "Finished!"; the keyboard break shows "^C" as its last line.
    EXPECT_EQ(run.Screen.find("Finished!"), std::string::npos) << run.Screen;
    if (c.ExitCode == 255) {
      EXPECT_EQ(run.Screen.substr(run.Screen.size() - 4), "\n^C\n") << run.Screen;
    } else {
      EXPECT_EQ(run.Screen.find("^C"), std::string::npos) << run.Screen;
    }
    std::string errors = c.Errors;
    std::vector<std::string> stranded;
    if (c.After == Lists::NewWithOldFilesLeft) {
      for (const std::string& list : ListNames) {
        const std::string temporary = TemporaryFileOf(board, list);
        ASSERT_NE(temporary, "") << list;
        EXPECT_TRUE(board.Read(temporary) == old.at(list)) << temporary;
        errors += OldFileLine(list, temporary);
        stranded.push_back(temporary);
      }
      std::sort(stranded.begin(), stranded.end());
    }
    EXPECT_EQ(run.Errors, errors);
    EXPECT_EQ(TemporaryFiles(board), stranded);
    EXPECT_TRUE(Outputs(board, c.Pages) == (c.After == Lists::AsTheyWere ? old : fresh))
        << (c.After == Lists::AsTheyWere ? "the lists are not the old ones"
                                         : "the lists are not the new ones");
  }
}

TEST(PutBackTest, FinishedAndTheTimeComeOnlyAfterThePublication) {
  // The screen lines of a good run are counted; a failing write of its "Finished!" line comes
  // after the publication: the run fails, and standard error says that the lists were published.
  BoardDirectory reference;
  PrepareBoard(reference, false);
  RunResult good = RunBinary(reference, RunOptions);
  ASSERT_EQ(good.ExitCode, 0);
  const std::size_t finished = good.Screen.find("\nFinished!\n");
  ASSERT_NE(finished, std::string::npos) << good.Screen;
  const int line =
      static_cast<int>(std::count(good.Screen.begin(), good.Screen.begin() + finished + 1, '\n')) +
      1;
  BoardDirectory board;
  PrepareBoard(board, false);
  const std::map<std::string, std::string> fresh = NewOutputs(board, false);
  RunResult run;
  {
    platform::ScopedFault fault(
        {.Operation = platform::FaultOperation::Console, .Occurrence = line, .Error = EIO});
    run = testing_support::RunInProcess(board, RunOptions);
  }
  EXPECT_EQ(run.ExitCode, 160) << run.Screen;
  EXPECT_EQ(run.Errors, ErrorReportLine("cannot write to standard output: Input/output error", 160,
                                        "0001:0071") +
                            "roster: the lists were published\n");
  EXPECT_TRUE(Outputs(board, false) == fresh);
  EXPECT_EQ(TemporaryFiles(board), std::vector<std::string>{});
}

TEST(PutBackTest, ARemovalThatFailsPartWayPutsBackWhatItMovedAndEveryReplacedFile) {
  SKIP_WITHOUT_STRACE();
  // The run before wrote since.lst's page and the list beside it; this one, without /N:, retires
  // both, with the page's gzip copy. Its renameat2 calls: the two lists' four, two for each of
  // the page directory's other files, then since.html moved aside, since.html.gz and since.lst.
  struct Case {
    int After;            // the call that fails with EROFS, counted after the publication's
    bool AndOn;           // and every one after it
    const char* Failing;  // the name whose removal fails
    bool PutBack;         // the put-backs go through
  } cases[] = {
      {1, false, "pages/since.html", true},
      {3, false, "pages/since.lst", true},
      {3, true, "pages/since.lst", false},
  };
  for (const Case& c : cases) {
    BoardDirectory board;
    testing_support::WriteGeneratedBoard(board, 300);
    std::filesystem::create_directory(board.PathOf("pages"));
    ASSERT_EQ(RunBinary(board, {"/W:pages", "/N:01/01/85"}).ExitCode, 0);
    const DirectorySnapshot boardBefore = TakeSnapshot(board);
    const DirectorySnapshot pagesBefore = TakeSnapshot(board.PathOf("pages"));
    const std::size_t published = pagesBefore.size() - 3;  // all but since's three
    const std::string when = std::to_string(4 + 2 * published + static_cast<std::size_t>(c.After)) +
                             (c.AndOn ? "+" : "");
    SCOPED_TRACE("EROFS from renameat2 call " + when);
    RunResult run = testing_support::RunUnderStrace(board, {"/W:pages"},
                                                    Inject("renameat2:error=EROFS:when=" + when));
    EXPECT_EQ(run.ExitCode, 150) << run.Errors;
    const std::string failure = ErrorReportLine(
        std::string("cannot remove ") + c.Failing + ": Read-only file system", 150, "0001:0076");
    if (c.PutBack) {
      EXPECT_EQ(run.Errors, failure);
      EXPECT_TRUE(TakeSnapshot(board) == boardBefore) << "the board directory changed";
      EXPECT_TRUE(TakeSnapshot(board.PathOf("pages")) == pagesBefore) << "the pages changed";
      continue;
    }
    // Nothing could be put back: since.html stays moved aside, whole, and the report says where.
    const std::string temporary = TemporaryFileOf(board, "pages/since.html");
    ASSERT_NE(temporary, "");
    EXPECT_FALSE(board.Exists("pages/since.html"));
    EXPECT_EQ("file:" + board.Read(temporary), pagesBefore.at("since.html"));
    EXPECT_EQ(run.Errors.rfind(failure, 0), 0u) << run.Errors;
    EXPECT_NE(run.Errors.find("; pages/since.html and pages/since.html.gz were removed and could "
                              "not be put back; pages/since.lst was left as it was\n"),
              std::string::npos)
        << run.Errors;
    // A file moved aside with no file under its name is what a killed run leaves: the next run
    // that writes there removes it, whether it publishes or not.
    const std::string line = "roster: the old pages/since.html is " + temporary +
                             "; to put it back, run in the board directory: mv " + temporary +
                             " pages/since.html; the next run that writes there removes it\n";
    EXPECT_NE(run.Errors.find(line), std::string::npos) << run.Errors;
    EXPECT_EQ("file:" + board.Read("pages/since.lst"), pagesBefore.at("since.lst"));
    RunResult next =
        testing_support::RunUnderStrace(board, {"/W:pages"}, Inject("renameat2:error=EROFS"));
    EXPECT_EQ(next.ExitCode, 150) << next.Errors;
    EXPECT_FALSE(board.Exists(temporary)) << "a run that failed left " << temporary;
  }
}

}  // namespace
