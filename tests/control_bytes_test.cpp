// Control bytes from the operator's options and paths: escaped in every line on standard error and
// in --check's lines, never sent to the terminal as they are (the parameters on the screen of a run
// stay as they were), and refused with 003 in the directory of /W: or -C before anything is read
// or written.
#include "platform/console/control_bytes.h"

#include <gtest/gtest.h>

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

TEST(ControlBytesTest, ControlBytesButTabAreEscapedInLowerCaseHex) {
  struct Case {
    std::string text, escaped;
    bool holdsControl;
  } cases[] = {
      {"plain text", "plain text", false},
      {"\x1b[2J", "\\x1b[2J", true},
      {std::string("www\0/site-b", 11), "www\\x00/site-b", true},
      {"a\tb", "a\tb", true},  // tab stays in a line, but no directory may hold one
      {"\r\n\x7f\x1f", "\\x0d\\x0a\\x7f\\x1f", true},
      {"C:\\x1b\\", "C:\\x1b\\", false},  // a backslash stays as it is
      {"caf\xc3\xa9 \x9b \xff", "caf\xc3\xa9 \x9b \xff", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::EscapeControlBytes(c.text), c.escaped) << c.escaped;
    EXPECT_EQ(platform::HoldsControlByte(c.text), c.holdsControl) << c.escaped;
  }
}

// True when the text holds a byte that drives a terminal (below 0x20 but tab and line feed, or
// 0x7F).
bool HoldsRawControlByte(const std::string& text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7F) return true;
  }
  return false;
}

// A ROSTER.CFG line and parameters with escape sequences in them: the warnings on standard error
// and --check's lines show them escaped, and only the screen of a run shows the parameters as
// they are, as it always has.
TEST(ControlBytesTest, WarningsAndTheCheckShowControlBytesEscaped) {
  BoardDirectory board;
  testing_support::WriteSampleBoard(board);
  board.Write("ROSTER.CFG", "\x1b[2J\x1b]0;owned\x07\r\n/H:\x1b[31mRed\r\n");
  const std::vector<std::string> parameters = {"\x1b[5mblink", "/N:\x1b[1m"};
  const std::string warnings =
      "roster: warning: ROSTER.CFG line 1: \"\\x1b[2J\\x1b]0;owned\\x07\" holds no option; it is "
      "ignored (an option begins /X: /P: /H: /L: /N: or /W:, a comment with ; or #)\n"
      "roster: warning: parameter 1: \"\\x1b[5mblink\" holds no option; it is ignored (an option "
      "begins /X: /P: /H: /L: /N: or /W:)\n"
      "roster: warning: parameter 2: \"/N:\\x1b[1m\" is not a real date in one of the forms "
      "MM/DD/YY, MM/DD/YYYY, YYYY-MM-DD or -DAYS (1 to 4 digits); the new-since date is "
      "\"/\\x1b[1m\", taken as it stands; write the date in one of those forms\n";

  std::vector<std::string> check = parameters;
  check.push_back("--check");
  const RunResult checked = RunBinary(board, check);
  EXPECT_EQ(checked.ExitCode, 1) << checked.Screen;
  EXPECT_EQ(checked.Errors, warnings);
  EXPECT_FALSE(HoldsRawControlByte(checked.Screen)) << checked.Screen;
  EXPECT_NE(checked.Screen.find("\nHeading: \\x1b[31mRed\n"), std::string::npos) << checked.Screen;
  EXPECT_NE(checked.Screen.find("\nNew Since: /\\x1b[1m\n"), std::string::npos) << checked.Screen;

  const RunResult run = RunBinary(board, parameters);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Errors, warnings);
  EXPECT_NE(run.Screen.find("\nHeading: \x1b[31mRed\n"), std::string::npos) << run.Screen;
}

// A directory of pages or a board directory whose name holds a control byte ends the run with 003
// and its report, the name escaped, before anything is read or written: a NUL in a ROSTER.CFG line
// would otherwise cut the path, and the pages would be published into the directory before it.
TEST(ControlBytesTest, ADirectoryNamedWithAControlByteEndsTheRunWith003) {
  struct Case {
    std::string file;
    std::vector<std::string> parameters;
    std::string location, what;
  } cases[] = {
      {std::string("/L:3\r\n/W:www\0/site-b\r\n", 22),
       {},
       "0002:0024",
       "cannot use the page directory of /W: in ROSTER.CFG line 2: the value "
       "\"www\\x00/site-b\" holds a control character"},
      {"",
       {"/L:3", "/W:www\x1b[2J"},
       "0002:0024",
       "cannot use the page directory of /W: in parameter 2: the value \"www\\x1b[2J\" holds a "
       "control character"},
      {"",
       {"--check", "/W:w\tw"},
       "0002:0024",
       "cannot use the page directory of /W: in parameter 2: the value \"w\tw\" holds a control "
       "character"},
      {"",
       {"-C", ".", "-C", "board\x1b[2J"},
       "0001:0004",
       "cannot change to the directory \"board\\x1b[2J\" of -C: the name holds a control "
       "character"},
      {"",
       {"--directory=board\x7f", "--check"},
       "0001:0004",
       "cannot change to the directory \"board\\x7f\" of -C: the name holds a control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The runs start in a directory that holds the board, its lists of an earlier run in it and
    // in www, a directory of each name given, and the same board in each board directory named:
    // each run would go ahead in them.
    BoardDirectory board;
    testing_support::WriteSampleBoard(board);
    std::filesystem::create_directory(board.PathOf("www"));
    ASSERT_EQ(RunBinary(board, {"/W:www"}).ExitCode, 0);
    if (!c.file.empty()) board.Write("ROSTER.CFG", c.file);
    for (const char* pages : {"www/site-b", "www\x1b[2J", "w\tw"})
      std::filesystem::create_directory(board.PathOf(pages));
    for (const char* copy : {"board", "board\x1b[2J", "board\x7f"}) {
      std::filesystem::create_directory(board.PathOf(copy));
      for (const char* name : {"fileinfo.dat", "configwc.bbs"})
        std::filesystem::copy(board.PathOf(name), board.PathOf(std::string(copy) + "/" + name));
    }
    const DirectorySnapshot before = TakeSnapshot(board);
    const RunResult run = RunBinary(board, c.parameters);
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Errors, testing_support::ErrorReportLine(c.what, 3, c.location));
    EXPECT_NE(run.Screen.find(testing_support::ReportLine(3, c.location)), std::string::npos)
        << run.Screen;
    EXPECT_TRUE(TakeSnapshot(board) == before) << "the run changed something";
  }
}

}  // namespace
