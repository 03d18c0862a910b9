// The run from start to end as its user sees it: the screen line by line, the options taken and
// shown, and each step of the driver failing in its turn. What the lists hold belongs to
// lists_test.cpp, how they are replaced to publication_test.cpp, the machine's faults to
// reliability_test.cpp.
//
// The whole run of the real binary in a temporary board: the screen and the lists byte for byte,
// the failures of the driver's steps with their numbers, and the host files left untouched.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "lists/run_state.h"
#include "platform/clock.h"
#include "test_support.h"

namespace {

using testing_support::BoardDirectory;
using testing_support::CrLfLines;
using testing_support::ListClosing;
using testing_support::ListHeading;
using testing_support::MaskProcessingTime;
using testing_support::PlainLines;
using testing_support::RunBinary;
using testing_support::RunInProcess;
using testing_support::RunResult;

const char* const TitleLine =
    "     ROSTER2.00 * Compiled 01 JUN 88 * File lists for callers of the board";
const char* const ContactLine =
    "           roster for Linux - see \"man roster\" for options and files";

std::vector<std::string> ParameterBlock(const std::string& lines, const std::string& noList,
                                        const std::string& heading, const std::string& phone,
                                        const std::string& newSince) {
  return {"Using the following parameters:",
          " ",
          "Number of Lines: " + lines,
          "NoList Areas: " + noList,
          "Heading: " + heading,
          "Phone Message: " + phone,
          "New Since: " + newSince};
}

std::vector<std::string> Banner() { return {TitleLine, std::string(40, ' '), ContactLine}; }

void MakeBoard(const BoardDirectory& board, int records) {
  std::vector<roster::FileInfoRecord> none;
  roster::BoardConfig config;
  board.WriteBoard(none, config);
  board.Write("fileinfo.dat", std::string(static_cast<std::size_t>(records) * 162, '\0'));
}

TEST(DriverTest, EmptyBoardWithOptionsFromBothSources) {
  BoardDirectory board;
  MakeBoard(board, 0);
  board.Write("ROSTER.CFG", "/H:The Dragon's Lair BBS\r\n/P:Call (555) 010-4477, 24 hours\r\n");
  RunResult run = RunBinary(board, {"/N:06/15/1988", "/x:Q"});
  EXPECT_EQ(run.ExitCode, 0);
  std::vector<std::string> screen = ParameterBlock("2", "Q", "The Dragon's Lair BBS",
                                                   "Call (555) 010-4477, 24 hours", "88/06/15");
  screen.push_back("# of Records: 0");
  for (const std::string& line : Banner()) screen.push_back(line);
  for (const char* line : {"Reading data file...", "Sorting records...  ",
                           "Writing record number:", "Finished!", "Processing time: <time>"})
    screen.emplace_back(line);
  EXPECT_EQ(MaskProcessingTime(run.Screen), PlainLines(screen));
  std::string list =
      ListHeading("The Dragon's Lair BBS", "Call (555) 010-4477, 24 hours") + ListClosing();
  EXPECT_EQ(board.Read("since.lst"), list);
  EXPECT_EQ(board.Read("monthly.lst"), list);
  EXPECT_EQ(board.Read("all.lst"), list);
}

TEST(DriverTest, WithoutNewSinceDateTheOldSinceListStaysAsItWas) {
  BoardDirectory board;
  MakeBoard(board, 0);
  board.Write("since.lst", "an old list\r\n");
  board.Write("all.lst", std::string(5000, 'x'));  // replaced completely, nothing appended
  RunResult run = RunBinary(board, {});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_NE(run.Screen.find("\nNew Since:         \n"), std::string::npos);
  EXPECT_EQ(board.Read("since.lst"), "an old list\r\n");
  EXPECT_EQ(board.Read("all.lst"), ListHeading("", "") + ListClosing());
  EXPECT_TRUE(board.Exists("monthly.lst"));
}

TEST(DriverTest, HeadingsAreCentredByTheirOwnLength) {
  struct Case {
    std::string heading;
    std::size_t spaces;
  } cases[] = {{"", 40}, {std::string(60, 'H'), 10}, {std::string(59, 'H'), 10}, {"ab", 39}};
  for (const Case& c : cases) {
    BoardDirectory board;
    MakeBoard(board, 0);
    ASSERT_EQ(RunBinary(board, {"/H:" + c.heading}).ExitCode, 0);
    std::string all = board.Read("all.lst");
    std::string expected = " \r\n" + std::string(c.spaces, ' ') + c.heading + "\r\n";
    EXPECT_EQ(all.substr(0, expected.size()), expected) << c.heading.size();
  }
}

TEST(DriverTest, QuotedArgumentIsOneParameter) {
  BoardDirectory board;
  MakeBoard(board, 0);
  RunResult run = RunBinary(board, {"/H:New Files", "Files"});
  EXPECT_NE(run.Screen.find("\nHeading: New Files\n"), std::string::npos);
}

TEST(DriverTest, RecordCountIsWholeRecordsOnly) {
  BoardDirectory board;
  MakeBoard(board, 0);
  board.Write("fileinfo.dat", std::string(485, '\0'));
  RunResult run = RunBinary(board, {});
  EXPECT_NE(run.Screen.find("\n# of Records: 2\n"), std::string::npos);
}

// Fails one step of the run and checks the report, the exit code and what was left on disk.
TEST(DriverTest, FailuresOfTheHostFilesAndLists) {
  std::vector<std::string> parameters = ParameterBlock("2", "", "", "", "        ");
  {
    BoardDirectory board;
    board.Write("configwc.bbs", std::string(5319, '\0'));
    RunResult run = RunBinary(board, {});
    EXPECT_EQ(run.ExitCode, 2);
    std::vector<std::string> screen = parameters;
    screen.push_back("Runtime error 002 at 0001:0020.");
    EXPECT_EQ(run.Screen, PlainLines(screen));
    EXPECT_FALSE(board.Exists("all.lst"));
    EXPECT_FALSE(board.Exists("monthly.lst"));
  }
  {
    BoardDirectory board;
    board.Write("fileinfo.dat", std::string(162, '\0'));
    RunResult run = RunBinary(board, {});
    EXPECT_EQ(run.ExitCode, 2);
    std::vector<std::string> screen = parameters;
    screen.push_back("# of Records: 1");
    screen.push_back("Runtime error 002 at 0001:0023.");
    EXPECT_EQ(run.Screen, PlainLines(screen));
    EXPECT_FALSE(board.Exists("all.lst"));
  }
  {
    BoardDirectory board;
    MakeBoard(board, 1);
    board.Write("configwc.bbs", std::string(5318, '\0'));
    RunResult run = RunBinary(board, {});
    EXPECT_EQ(run.ExitCode, 100);
    EXPECT_NE(run.Screen.find("# of Records: 1\nRuntime error 100 at 0001:0024.\n"),
              std::string::npos);
  }
  {
    BoardDirectory board;
    MakeBoard(board, 0);
    board.Write("configwc.bbs", std::string(6000, '\0'));  // the extra bytes are ignored
    EXPECT_EQ(RunBinary(board, {}).ExitCode, 0);
  }
  {
    BoardDirectory board;
    MakeBoard(board, 0);
    ASSERT_EQ(::mkdir(board.PathOf("all.lst").c_str(), 0755), 0);
    RunResult run = RunBinary(board, {});
    EXPECT_EQ(run.ExitCode, 5);
    std::vector<std::string> screen = parameters;
    screen.push_back("# of Records: 0");
    for (const std::string& line : Banner()) screen.push_back(line);
    screen.push_back("Runtime error 005 at 0001:0040.");
    EXPECT_EQ(run.Screen, PlainLines(screen));
    EXPECT_EQ(run.Errors,
              "roster: warning: fileinfo.dat holds no record: every list will be empty\n"
              "roster: cannot replace all.lst: Is a directory (Runtime error 005 at 0001:0040)\n");
    // The list made before it was never published, and its temporary file is gone.
    EXPECT_EQ(testing_support::DirectoryEntries(board.Path()),
              (std::vector<std::string>{"all.lst", "configwc.bbs", "fileinfo.dat"}));
  }
}

// The board directory's real path, as the reports name it.
std::string RealPath(const BoardDirectory& directory) {
  return std::filesystem::canonical(directory.Path()).string();
}

// -C DIR and --directory=DIR at the start of the command line: the run works in DIR, as if it had
// been started there; a DIR that cannot be entered ends the run with its failure and a line that
// names it. Reports about the board's files name the board directory by its full path.
TEST(DriverTest, MinusCWorksInTheBoardDirectoryNamedAndSaysWhereAFileIsMissing) {
  BoardDirectory reference;
  testing_support::WriteSampleBoard(reference);
  ASSERT_EQ(RunBinary(reference, {"/L:3", "/N:-7"}).ExitCode, 0);
  const std::string lists[] = {"since.lst", "monthly.lst", "all.lst"};

  // The runs start in a directory that holds the board in board/ and an empty empty/.
  BoardDirectory board;
  std::filesystem::create_directory(board.PathOf("board"));
  std::filesystem::create_directory(board.PathOf("empty"));
  std::filesystem::copy(reference.PathOf("fileinfo.dat"), board.PathOf("board/fileinfo.dat"));
  std::filesystem::copy(reference.PathOf("configwc.bbs"), board.PathOf("board/configwc.bbs"));
  for (const std::vector<std::string>& parameters :
       {std::vector<std::string>{"-C", RealPath(board) + "/board", "/L:3", "/N:-7"},
        std::vector<std::string>{"--directory=board", "/L:3", "/N:-7"},
        std::vector<std::string>{"-C", ".", "-C", "board", "/L:3", "/N:-7"}}) {
    SCOPED_TRACE(parameters[0] + " " + parameters[1]);
    const RunResult run = RunBinary(board, parameters);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(run.Errors, "");  // the directory parameters are no options that went unused
    for (const std::string& list : lists)
      EXPECT_EQ(board.Read("board/" + list), reference.Read(list)) << list;
    EXPECT_FALSE(board.Exists("all.lst"));
  }

  struct Failing {
    std::vector<std::string> parameters;
    int failure;
    std::string location, what;
  } failing[] = {
      {{"-C", "nowhere"},
       3,
       "0001:0004",
       "cannot change to the directory nowhere of -C: No such file or directory"},
      {{"-C", "board/fileinfo.dat"},
       3,
       "0001:0004",
       "cannot change to the directory board/fileinfo.dat of -C: Not a directory"},
      {{"-C"}, 3, "0001:0004", "cannot change to the directory of -C: no directory follows -C"},
      {{"-C", "empty"},
       2,
       "0001:0020",
       "cannot open fileinfo.dat in " + RealPath(board) + "/empty: No such file or directory"},
      {{"-C", "board", "/W:www"},
       3,
       "0004:0010",
       "cannot open the page directory www (/W:): No such file or directory"},
  };
  for (const Failing& f : failing) {
    SCOPED_TRACE(f.what);
    const RunResult run = RunBinary(board, f.parameters);
    EXPECT_EQ(run.ExitCode, f.failure);
    EXPECT_EQ(run.Errors, testing_support::ErrorReportLine(f.what, f.failure, f.location));
  }
}

// The entries of a list: its lines that hold an upload date.
int EntriesOf(const std::string& list) {
  int entries = 0;
  for (std::size_t at = 0; (at = list.find("  U/L on ", at)) != std::string::npos; ++at) ++entries;
  return entries;
}

// --check shows what a run would do and changes nothing, takes no lock (it goes ahead while a run
// holds the board directory), and ends as a run would: 0, 1 with warnings, or the failure.
TEST(DriverTest, CheckShowsWhatARunWouldDoAndChangesNothing) {
  BoardDirectory board;
  testing_support::WriteGeneratedBoard(board, 30000);
  board.Write("ROSTER.CFG", "/H:The Board\r\n");
  std::filesystem::create_directory(board.PathOf("www"));
  ASSERT_EQ(RunBinary(board, {"/N:-400", "/W:www"}).ExitCode, 0);
  const int entries[] = {EntriesOf(board.Read("since.lst")), EntriesOf(board.Read("monthly.lst")),
                         EntriesOf(board.Read("all.lst"))};
  testing_support::BackgroundRun holder(board, {"/L:3"});
  ASSERT_TRUE(holder.ReadUntil("# of Records: 30000"));  // it holds the lock now
  holder.Kill(SIGSTOP);
  const testing_support::DirectorySnapshot before = testing_support::TakeSnapshot(board);

  const RunResult check = RunBinary(board, {"--check", "/N:-400", "/W:www"});
  EXPECT_EQ(check.ExitCode, 0) << check.Screen << check.Errors;
  EXPECT_EQ(check.Errors, "");
  // Right after the first line, who the run is: the tests' own user, the board being theirs.
  const passwd* user = ::getpwuid(::geteuid());
  const std::string runAs =
      "Run as: " + (user != nullptr ? std::string(user->pw_name) : std::to_string(::geteuid()));
  EXPECT_EQ(check.Screen.substr(0, check.Screen.find('\n', check.Screen.find('\n') + 1) + 1),
            "roster --check in " + RealPath(board) + ": nothing is written\n" + runAs + "\n");
  for (const std::string& shown :
       {std::string("Heading: The Board\n"), std::string("Option file: ROSTER.CFG\n"),
        std::string("Page directory: www (/W:)\n"),
        std::string("Board files: fileinfo.dat with 30000 records, configwc.bbs\n"),
        "since.lst: " + std::to_string(entries[0]) + " entries\n",
        "monthly.lst: " + std::to_string(entries[1]) + " entries\n",
        "all.lst: " + std::to_string(entries[2]) + " entries\n",
        // The areas' pages follow (EntryAndFeedTest names them).
        std::string("Would write: since.lst monthly.lst all.lst www/since.html "
                    "www/since.html.gz www/monthly.html www/monthly.html.gz www/all.html "
                    "www/all.html.gz www/since.lst www/monthly.lst www/all.lst www/index.html "
                    "www/index.html.gz www/new-files.atom www/new-files.atom.gz www/area-"),
        std::string("A run would go ahead.\n")})
    EXPECT_NE(check.Screen.find(shown), std::string::npos) << shown << " not in:\n" << check.Screen;

  const RunResult warned = RunBinary(board, {"--check", "/L3"});
  EXPECT_EQ(warned.ExitCode, 1);
  EXPECT_NE(warned.Errors.find("\"/L3\" holds no option"), std::string::npos) << warned.Errors;
  EXPECT_NE(warned.Screen.find("A run would go ahead, with 1 warning on standard error.\n"),
            std::string::npos);
  EXPECT_TRUE(testing_support::TakeSnapshot(board) == before) << "the checks changed something";
  holder.Kill(SIGCONT);
  EXPECT_EQ(holder.Finish().ExitCode, 0);

  BoardDirectory empty;
  const RunResult missing = RunBinary(empty, {"--check"});
  EXPECT_EQ(missing.ExitCode, 2);
  EXPECT_EQ(missing.Errors,
            testing_support::ErrorReportLine(
                "cannot open fileinfo.dat in " + RealPath(empty) + ": No such file or directory", 2,
                "0001:0020"));
  EXPECT_TRUE(std::filesystem::is_empty(empty.Path()));

  // A list that a run could not replace fails the check as it would fail the run.
  BoardDirectory blocked;
  testing_support::WriteSampleBoard(blocked);
  std::filesystem::create_directory(blocked.PathOf("all.lst"));
  const RunResult refused = RunBinary(blocked, {"--check"});
  EXPECT_EQ(refused.ExitCode, 5);
  EXPECT_EQ(refused.Errors, testing_support::ErrorReportLine(
                                "cannot replace all.lst: Is a directory", 5, "0001:0008"));

  // So does a page directory that a run could not use, at the check of the page directory (with
  // the lists replaceable, as a run meets them first).
  std::filesystem::remove(blocked.PathOf("all.lst"));
  std::filesystem::create_directory(blocked.PathOf("open"));
  ASSERT_EQ(::chmod(blocked.PathOf("open").c_str(), 0777), 0);
  const struct {
    const char* Directory;
    int ExitCode;
    const char* Errors;
  } pageCases[] = {
      {"nowhere", 3, "cannot open the page directory nowhere (/W:): No such file or directory"},
      {"open", 5,
       "cannot use the page directory open: others may write to it (mode 0777); make it safe "
       "with chmod o-w open"},
  };
  for (const auto& c : pageCases) {
    SCOPED_TRACE(c.Directory);
    const testing_support::DirectorySnapshot unchanged = testing_support::TakeSnapshot(blocked);
    const RunResult unusable = RunBinary(blocked, {"--check", std::string("/W:") + c.Directory});
    EXPECT_EQ(unusable.ExitCode, c.ExitCode);
    EXPECT_EQ(unusable.Errors, testing_support::ErrorReportLine(c.Errors, c.ExitCode, "0001:0007"));
    EXPECT_TRUE(unusable.Screen.ends_with(testing_support::ReportLine(c.ExitCode, "0001:0007")))
        << unusable.Screen;
    EXPECT_TRUE(testing_support::TakeSnapshot(blocked) == unchanged)
        << "the check changed something";
  }
}

TEST(DriverTest, ReadOnlyHostFilesInAnyLetterCaseAreListedAndNeverChanged) {
  BoardDirectory board;
  roster::BoardConfig config;
  config.AreaNames[0].Assign("Utilities");
  board.Write("FILEINFO.DAT", std::string(162 * 3, '\0'));
  board.Write("ConfigWC.BBS", testing_support::ConfigBytes(config));
  ASSERT_EQ(::chmod(board.PathOf("FILEINFO.DAT").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(board.PathOf("ConfigWC.BBS").c_str(), 0444), 0);
  std::string fileinfo = board.Read("FILEINFO.DAT");
  std::string configwc = board.Read("ConfigWC.BBS");
  struct stat before {};
  ASSERT_EQ(::stat(board.PathOf("FILEINFO.DAT").c_str(), &before), 0);
  RunResult run = RunBinary(board, {});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_NE(run.Screen.find("\n# of Records: 3\n"), std::string::npos);
  EXPECT_EQ(board.Read("FILEINFO.DAT"), fileinfo);
  EXPECT_EQ(board.Read("ConfigWC.BBS"), configwc);
  struct stat after {};
  ASSERT_EQ(::stat(board.PathOf("FILEINFO.DAT").c_str(), &after), 0);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_FALSE(board.Exists("fileinfo.dat"));
}

TEST(DriverTest, MonthlyBoundIsTheFirstOfTheCurrentMonth) {
  struct Case {
    int year, month;
    const char* bound;
  } cases[] = {
      {1988, 6, "88/06/01"}, {2005, 11, "05/11/01"}, {2026, 12, "26/12/01"}, {2000, 1, "00/01/01"}};
  for (const Case& c : cases) {
    BoardDirectory board;
    MakeBoard(board, 0);
    platform::ScopedCalendar calendar({c.year, c.month});
    ASSERT_EQ(RunInProcess(board, {}).ExitCode, 0);
    EXPECT_EQ(roster::SinceDates[roster::MonthlyList].View(), c.bound);
    EXPECT_EQ(roster::FirstList, roster::MonthlyList);
  }
}

TEST(DriverTest, BareNewSinceSelectsTheSinceList) {
  BoardDirectory board;
  MakeBoard(board, 0);
  ASSERT_EQ(RunInProcess(board, {"/N:"}).ExitCode, 0);
  EXPECT_EQ(roster::FirstList, roster::SinceList);
  EXPECT_EQ(roster::SinceDates[roster::SinceList].View(), "/");
  EXPECT_TRUE(board.Exists("since.lst"));
}

}  // namespace
