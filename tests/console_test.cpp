// The screen in both modes: escape sequences on a terminal, plain lines elsewhere with the
// counter written once, and the keyboard break.
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/faults.h"
#include "platform/files.h"
#include "platform/process.h"

namespace platform {
namespace {

TEST(ConsoleTest, PlainLinesInScreenOrderWithTheCounterOnce) {
  StartConsoleCaptured(ConsoleMode::PlainLines);
  ClearScreen();
  WriteScreenLine("Using the following parameters:");
  GotoXY(25, 13);
  WriteScreen("Writing record number:");
  for (int i = 1; i <= 500; ++i) {
    GotoXY(48, 13);
    WriteScreenCounter(std::to_string(i));
  }
  GotoXY(48, 13);
  WriteScreenLine("Finished!");
  GotoXY(25, 14);
  WriteScreen("no line end");
  FinishConsole();
  EXPECT_EQ(ConsoleCapture(),
            "Using the following parameters:\nWriting record number:\n500\nFinished!\n"
            "no line end\n");
}

TEST(ConsoleTest, TerminalModePlacesTheCursorAndIgnoresPlacesOffTheScreen) {
  StartConsoleCaptured(ConsoleMode::Terminal);
  ClearScreen();
  GotoXY(48, 13);
  WriteScreenCounter("7");
  GotoXY(81, 1);
  GotoXY(1, 26);
  GotoXY(0, 5);
  WriteScreenLine("Finished!");
  EXPECT_EQ(ConsoleCapture(), "\x1b[H\x1b[2J\x1b[13;48H7Finished!\r\n");
}

TEST(ConsoleTest, BreakShowsCaretCAtTheNextWriteAndEndsWith255) {
  for (ConsoleMode mode : {ConsoleMode::PlainLines, ConsoleMode::Terminal}) {
    StartConsoleCaptured(mode);
    WriteScreen("Reading data file...");
    RaiseBreak();
    EXPECT_TRUE(BreakPending());
    try {
      WriteScreenLine("never shown");
      FAIL() << "the break did not end the run";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.ExitCode, 255);
    }
    EXPECT_EQ(ConsoleCapture(), mode == ConsoleMode::Terminal ? "Reading data file...^C\r\n"
                                                              : "Reading data file...\n^C\n");
    EXPECT_FALSE(BreakPending());
  }
}

TEST(ConsoleTest, AFailedScreenWriteLeavesItsFailurePending) {
  StartConsoleCaptured(ConsoleMode::Terminal);
  ArmFault({FaultOperation::Console, "", 2, FaultEffect::Failure, 160, false});
  WriteScreen("one");
  EXPECT_EQ(IoResult(), 0);
  WriteScreen("two");
  EXPECT_EQ(IoResult(), 160);
  DisarmFaults();
  EXPECT_EQ(ConsoleCapture(), "one");
}

}  // namespace
}  // namespace platform
