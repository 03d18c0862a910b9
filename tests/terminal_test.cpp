// The screen on a terminal, by what TERM says: on a real pseudo-terminal with TERM unset, empty or
// "dumb" a run writes plain lines and not one escape byte; with TERM naming a terminal it clears
// the screen and places the cursor. Stops on a terminal belong to reliability_test.cpp, a terminal
// that is set not to wait to publication_test.cpp.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "test_support.h"

namespace {

using testing_support::BoardDirectory;

TEST(TerminalTest, NoEscapeByteUnlessTermNamesATerminal) {
  BoardDirectory board;
  board.WriteBoard({testing_support::WorkedExampleRecord()}, roster::BoardConfig{});
  struct Case {
    const char* term;  // nullptr: not set
    bool escapes;
  } cases[] = {{nullptr, false}, {"", false}, {"dumb", false}, {"xterm", true}};
  for (const Case& c : cases) {
    const std::string name = c.term == nullptr ? "TERM unset" : "TERM=" + std::string(c.term);
    testing_support::TerminalResult run =
        testing_support::TerminalRun(board, {}, {.Term = c.term}).Finish();
    ASSERT_FALSE(run.TimedOut) << name;
    ASSERT_TRUE(WIFEXITED(run.Status)) << name;
    EXPECT_EQ(WEXITSTATUS(run.Status), 0) << name << ":\n" << run.Screen << run.Errors;
    EXPECT_NE(run.Screen.find("Finished!"), std::string::npos) << name;
    EXPECT_EQ(run.Screen.find('\x1b') != std::string::npos, c.escapes) << name << ":\n"
                                                                       << run.Screen;
  }
}

}  // namespace
