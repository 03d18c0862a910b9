// --help, -h, --version and -V: answered by the real binary before anything is read or written,
// only as whole command-line parameters; near misses are usage errors, or parameters like any
// other.
#include "options/help.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "roster_version.h"
#include "test_support.h"

namespace {

using testing_support::BoardDirectory;
using testing_support::RunResult;

// The whole expected screen for a version request. Its closing newline counts, because the tests
// compare the screen for equality rather than searching in it.
const std::string VersionLine = std::string("roster ") + roster::RosterVersion + "\n";

// Each row runs in a fresh, empty directory. Status 0, an empty error output and no directory
// entries together show that the request was answered before a board was needed or a list begun.
TEST(HelpTest, EachRequestIsAnsweredInAnEmptyDirectoryAndNothingIsMade) {
  struct Case {
    std::vector<std::string> parameters;
    bool help;  // else the version
  } cases[] = {
      {{"--help"}, true},
      {{"-h"}, true},
      {{"--version"}, false},
      {{"-V"}, false},
      {{"/X:A", "-V", "--help"}, false},  // the first request decides
      {{"/?", "-h"}, true},               // no option is read: not even the usage request
      {{"/N:13/45/26", "--help"}, true},  // nor a new-since date that would warn
  };
  for (const Case& c : cases) {
    BoardDirectory empty;
    RunResult run = testing_support::RunBinary(empty, c.parameters);
    // The label is the last parameter, not the deciding one: the row with -V before --help is
    // reported as "--help" although it expects the version.
    const std::string name = c.parameters.back();
    EXPECT_EQ(run.ExitCode, 0) << name;
    EXPECT_EQ(run.Screen, c.help ? std::string(roster::HelpText()) : VersionLine) << name;
    EXPECT_EQ(run.Errors, "") << name;
    EXPECT_TRUE(testing_support::DirectoryEntries(empty.Path()).empty()) << name;
  }
}

TEST(HelpTest, ABoardDirectoryIsLeftExactlyAsItWas) {
  BoardDirectory board;
  board.WriteBoard({testing_support::WorkedExampleRecord()}, roster::BoardConfig{});
  board.Write("all.lst", "the lists of the run before\r\n");
  // A ROSTER.CFG that fails the run with 005 as soon as it is read.
  ASSERT_EQ(::mkdir(board.PathOf("ROSTER.CFG").c_str(), 0755), 0);
  // The snapshot comes after the old list and the ROSTER.CFG directory are in place, so these are
  // part of the state that must survive. Both requests use the same board, so a trace left by the
  // first would also fail the second.
  const testing_support::DirectorySnapshot before = testing_support::TakeSnapshot(board);
  for (const char* request : {"--help", "-V"}) {
    RunResult run = testing_support::RunBinary(board, {"/N:12/01/26", request});
    EXPECT_EQ(run.ExitCode, 0) << request;
    EXPECT_EQ(run.Errors, "") << request;
    EXPECT_EQ(testing_support::TakeSnapshot(board), before) << request;
  }
}

TEST(HelpTest, NearMissesAndTheOptionFileFollowTheOptionRules) {
  struct Case {
    std::vector<std::string> parameters;
    std::string optionFile;  // empty: none
    std::string heading;
  } cases[] = {
      // Near misses that begin with "-" are usage errors (usage_errors_test.cpp).
      {{" -h"}, "", ""},
      {{"/H:--help"}, "", "--help"},
      {{"/h:-V"}, "", "-V"},
      {{}, "--help\r\n-V\r\n-h\r\n--version\r\n", ""},
  };
  for (const Case& c : cases) {
    BoardDirectory board;  // no fileinfo.dat: a run goes as far as opening it
    if (!c.optionFile.empty()) board.Write("ROSTER.CFG", c.optionFile);
    RunResult run = testing_support::RunInProcess(board, c.parameters);
    const std::string name = c.parameters.empty() ? "ROSTER.CFG" : c.parameters[0];
    EXPECT_EQ(run.ExitCode, 2) << name;
    EXPECT_EQ(run.Screen.rfind("Using the following parameters:\n", 0), 0u) << name;
    EXPECT_NE(run.Screen.find("\nHeading: " + c.heading + "\n"), std::string::npos) << name;
  }
}

TEST(HelpTest, TheHelpTextNamesEveryOptionTheFilesAndTheManualWithinEightyColumns) {
  const std::string help(roster::HelpText());
  for (const char* named : {"/X:",
                            "/H:",
                            "/P:",
                            "/L:3",
                            "/N:",
                            "MM/DD/YY",
                            "MM/DD/YYYY",
                            "YYYY-MM-DD",
                            "-DAYS",
                            "1969 to 2068",
                            "/W:DIR",
                            "/?",
                            "-h, --help",
                            "-V, --version",
                            "fileinfo.dat",
                            "configwc.bbs",
                            "ROSTER.CFG",
                            "since.lst",
                            "monthly.lst",
                            "all.lst",
                            "SOWRK.$$$",
                            "code page 437",
                            "iconv -f CP437 -t UTF-8",
                            "Exit status",
                            "64",
                            "man roster"})
    EXPECT_NE(help.find(named), std::string::npos) << named;
  EXPECT_EQ(help.rfind("Usage: roster ", 0), 0u);
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help.back(), '\n');
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

}  // namespace
