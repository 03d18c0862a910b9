// Usage errors: a parameter that begins with "-" and is no word of the program, and a directory
// parameter out of its place, end the run with exit code 64 and two lines on standard error
// before anything is read, locked, moved to or written; every other parameter keeps its meaning.
#include "options/usage_errors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::BoardDirectory;
using testing_support::DirectorySnapshot;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TakeSnapshot;

const std::string UsageLine = "Usage: roster [-C DIR] [option ...]\n";

// The board directory the runs start in holds a board with the lists of an earlier run and a
// ROSTER.CFG whose reading would warn; its subdirectory other/ holds a second such board, without
// ROSTER.CFG. The test holds the lock of the board directory, so a run that tried to take it
// would fail.
TEST(UsageErrorTest, EachSlipEndsWith64BeforeAnythingIsReadOrWritten) {
  BoardDirectory board;
  testing_support::WriteSampleBoard(board);
  ASSERT_EQ(RunBinary(board, testing_support::EarlierOptions).ExitCode, 0);
  const std::string other = board.PathOf("other");
  std::filesystem::create_directory(other);
  for (const char* name : {"fileinfo.dat", "configwc.bbs", "since.lst", "monthly.lst", "all.lst"})
    std::filesystem::copy(board.PathOf(name), other + "/" + name);
  board.Write("ROSTER.CFG", "/H:Read\r\nShow new files\r\n");
  const DirectorySnapshot boardBefore = TakeSnapshot(board);
  const DirectorySnapshot otherBefore = TakeSnapshot(other);
  const int lock = ::open(board.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

  const std::string misplaced =
      ": the board directory goes at the start of the command line, before any option";
  struct Case {
    std::vector<std::string> parameters;
    std::string error;  // the first line on standard error, after "roster: "
  } cases[] = {
      {{"--chek"}, "--chek: unknown option; did you mean --check?"},
      {{"--dry-run"}, "--dry-run: unknown option"},
      {{"-n"}, "-n: unknown option"},
      {{"--check=yes"}, "--check=yes: unknown option; did you mean --check?"},
      {{"/N:-7", "-C", "other"}, "-C" + misplaced},
      {{"/L:3", "--directory=other"}, "--directory=other" + misplaced},
      {{"-c", "other"}, "-c: unknown option; did you mean -C?"},
      {{"--directory", "other"},
       "--directory: the directory goes in the same parameter: --directory=DIR (or -C DIR)"},
      {{"-C", "other", "--hepl"}, "--hepl: unknown option; did you mean --help?"},
      {{"--directory=other", "/L:3", "-C", "."}, "-C" + misplaced},
      {{"-W:www"}, "-W:www: unknown option; did you mean /W:www?"},
      {{"-help"}, "-help: unknown option; did you mean --help?"},
      {{"--HELP"}, "--HELP: unknown option; did you mean --help?"},
      {{"--helpx"}, "--helpx: unknown option; did you mean --help?"},
      {{"-H"}, "-H: unknown option; did you mean -h?"},
      {{"-v"}, "-v: unknown option; did you mean -V?"},
      {{"--version=1"}, "--version=1: unknown option; did you mean --version?"},
      {{"-h "}, "-h : unknown option"},
      {{"-"}, "-: unknown option"},
      // The first slip is told, and before any option is acted on, the usage request included.
      {{"/X:A", "-n", "--chek", "/?"}, "-n: unknown option"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const RunResult run = RunBinary(board, c.parameters);
    EXPECT_EQ(run.ExitCode, 64);
    EXPECT_EQ(run.Errors, "roster: " + c.error + "\n" + UsageLine);
    EXPECT_EQ(run.Screen, "");
    EXPECT_TRUE(TakeSnapshot(board) == boardBefore) << "the board directory changed";
    EXPECT_TRUE(TakeSnapshot(other) == otherBefore) << "other/ changed";
  }
  ::close(lock);
}

// Parameters that hold an option prefix keep their meaning, "-" before it or not, and one without
// a leading "-" keeps its warning.
TEST(UsageErrorTest, ParametersWithAPrefixOrWithoutADashAreNoUsageErrors) {
  struct Case {
    std::vector<std::string> parameters;
    int exitCode;
    std::string errors;
  } cases[] = {
      {{"-/H:Files"}, 0, ""},
      {{"-/?"}, 1, ""},
      {{"x-n"},
       0,
       "roster: warning: parameter 1: \"x-n\" holds no option; it is ignored (an option begins "
       "/X: /P: /H: /L: /N: or /W:)\n"},
      {{" -h"},
       0,
       "roster: warning: parameter 1: \" -h\" holds no option; it is ignored (an option begins "
       "/X: /P: /H: /L: /N: or /W:)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters[0]);
    BoardDirectory board;
    testing_support::WriteSampleBoard(board);
    const RunResult run = RunBinary(board, c.parameters);
    EXPECT_EQ(run.ExitCode, c.exitCode) << run.Errors;
    EXPECT_EQ(run.Errors, c.errors);
  }
  BoardDirectory board;
  testing_support::WriteSampleBoard(board);
  ASSERT_EQ(RunBinary(board, {"-/H:Files"}).ExitCode, 0);
  EXPECT_NE(board.Read("all.lst").find("\r\n" + std::string(37, ' ') + ":Files\r\n"),
            std::string::npos);
}

}  // namespace
