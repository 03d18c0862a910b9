// The screen in both modes: escape sequences on a terminal, plain lines elsewhere with the
// counter written once, and the keyboard break.
#include "platform/console/console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/console/stops.h"
#include "platform/faults.h"
#include "platform/io_result.h"
#include "platform/process.h"

namespace platform {
namespace {

// Off a terminal there is no cursor to move, so clearing leaves no bytes and the text comes out as
// lines in the order it was written. The label stays open without a line end until the counter's
// value, which takes a line of its own; FinishConsole ends the last open line, which is why "no
// line end" is followed by "\n" in the capture.
TEST(ConsoleTest, PlainLinesInScreenOrderWithTheCounterOnce) {
  StartConsoleCaptured(ConsoleMode::PlainLines);
  ClearScreen();
  WriteScreenLine("Using the following parameters:");
  GotoXY(25, 13);
  WriteScreen("Writing record number:");
  for (int i = 1; i <= 500; ++i) WriteScreenCounterAt(48, 13, std::to_string(i));
  GotoXY(48, 13);
  WriteScreenLine("Finished!");
  GotoXY(25, 14);
  WriteScreen("no line end");
  FinishConsole();
  EXPECT_EQ(ConsoleCapture(),
            "Using the following parameters:\nWriting record number:\n500\nFinished!\n"
            "no line end\n");
}

// GotoXY takes column then row, while the escape sequence wants row then column: (48, 13) becomes
// "\x1b[13;48H". Column 81, row 26 and column 0 lie outside 80 by 25, so those calls write nothing
// and "Finished!" lands right behind the 7.
TEST(ConsoleTest, TerminalModePlacesTheCursorAndIgnoresPlacesOffTheScreen) {
  StartConsoleCaptured(ConsoleMode::Terminal);
  ClearScreen();
  WriteScreenCounterAt(48, 13, "7");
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
    // Raising the break only marks it as pending; the next screen write shows "^C" in place of its
    // own text and throws RunEnded, so the test can still read the capture.
    RaiseBreak();
    EXPECT_TRUE(StopPending());
    try {
      WriteScreenLine("never shown");
      FAIL() << "the break did not end the run";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.ExitCode, 255);
    }
    // The open line is ended before "^C" in plain mode, while on a terminal "^C" follows the text
    // directly.
    EXPECT_EQ(ConsoleCapture(), mode == ConsoleMode::Terminal ? "Reading data file...^C\r\n"
                                                              : "Reading data file...\n^C\n");
    // Acting on the break uses it up; otherwise the second mode would start with a stop still
    // pending.
    EXPECT_FALSE(StopPending());
  }
}

TEST(ConsoleTest, AFailedScreenWriteLeavesItsFailurePending) {
  StartConsoleCaptured(ConsoleMode::Terminal);
  {
    // Occurrence 2 lets "one" through and fails "two", whose EIO is reported as 160.
    ScopedFault fault({.Operation = FaultOperation::Console, .Occurrence = 2, .Error = EIO});
    WriteScreen("one");
    EXPECT_EQ(TakeIoResult(), 0);
    WriteScreen("two");
    EXPECT_EQ(TakeIoResult(), 160);
  }
  // A write that the screen does not take is a short write; one interrupted is made again.
  {
    ScopedFault fault({.Operation = FaultOperation::Console, .Effect = FaultEffect::NothingMoved});
    WriteScreen("three");
    EXPECT_EQ(TakeIoResult(), FailureShortWrite);
  }
  {
    ScopedFault fault({.Operation = FaultOperation::Console, .Error = EINTR});
    WriteScreen("four");
    EXPECT_EQ(TakeIoResult(), 0);
  }
  // The texts of the two failed writes are lost, while "four" appears once although its first
  // attempt was interrupted.
  EXPECT_EQ(ConsoleCapture(), "onefour");
}

TEST(ConsoleTest, APendingStopWaitsForAScreenWriteOrActOnStop) {
  // Clearing, placing the cursor, standard output and finishing leave a stop pending; ActOnStop
  // then acts on the first stop raised: the break with "^C" and 255, another stop silently with
  // 128 plus its signal.
  struct Case {
    ConsoleMode Mode;
    int Signal;
    int ExitCode;
    // Standard output keeps its bare "\n" even in terminal mode; only the console's own "^C" line
    // ends in "\r\n".
    std::string Capture;
  } cases[] = {
      {ConsoleMode::PlainLines, SIGINT, 255, "help\n^C\n"},
      {ConsoleMode::PlainLines, SIGTERM, 128 + SIGTERM, "help\n"},
      {ConsoleMode::Terminal, SIGINT, 255, "\x1b[H\x1b[2J\x1b[1;1Hhelp\n^C\r\n"},
      {ConsoleMode::Terminal, SIGTERM, 128 + SIGTERM, "\x1b[H\x1b[2J\x1b[1;1Hhelp\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Capture);
    StartConsoleCaptured(c.Mode);
    ActOnStop();  // none pending: nothing happens
    RaiseStopSignal(c.Signal);
    // If the later signal replaced the first, the exit code would be 128 plus SIGHUP, 129, instead
    // of 255 or 143.
    RaiseStopSignal(SIGHUP);  // the first stop stands
    ClearScreen();
    GotoXY(1, 1);
    WriteStandardOutput("help\n");
    FinishConsole();
    EXPECT_TRUE(StopPending());
    try {
      ActOnStop();
      FAIL() << "the stop did not end the run";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.ExitCode, c.ExitCode);
      EXPECT_EQ(ended.Signal, c.Signal);
    }
    EXPECT_EQ(ConsoleCapture(), c.Capture);
    EXPECT_FALSE(StopPending());
  }
}

// A clock that moves on by a fixed step at every reading (the counter reads it once a value).
long long clockReading = 0;
// In nanoseconds. At 0 time stands still, so only the number of values can cause a draw.
long long clockStep = 0;
long long SteppingClock() { return clockReading += clockStep; }

class TerminalCounterTest : public ::testing::Test {
 protected:
  // The clock variables are shared by the whole file, so each test resets them before the console
  // starts; clock_ is already in place then, as members are built before SetUp runs.
  void SetUp() override {
    clockReading = 0;
    clockStep = 0;
    StartConsoleCaptured(ConsoleMode::Terminal);
  }
  ScopedConsoleClock clock_{SteppingClock};
};

std::string CounterDraw(int value) { return "\x1b[13;48H" + std::to_string(value); }

// With the clock still, 1, 9, 17 and so on up to 97 are drawn. 98 to 100 are held back, and only
// the last of them is drawn, before the cursor is placed for "Finished!".
TEST_F(TerminalCounterTest, EveryEighthValueIsDrawnAndTheLastBeforeTheNextText) {
  for (int i = 1; i <= 100; ++i) WriteScreenCounterAt(48, 13, std::to_string(i));
  std::string expected;
  for (int i = 1; i <= 97; i += 8) expected += CounterDraw(i);
  EXPECT_EQ(ConsoleCapture(), expected);
  GotoXY(48, 13);
  WriteScreenLine("Finished!");
  EXPECT_EQ(ConsoleCapture(), expected + CounterDraw(100) + "\x1b[13;48HFinished!\r\n");
}

TEST_F(TerminalCounterTest, AtLeastTenDrawsASecond) {
  // Value 1 is drawn at 60 ms; 2 comes 60 ms later and is held; 3 comes 120 ms after the last draw
  // and is drawn. So the odd values appear, and 10 waits for FinishConsole.
  clockStep = 60'000'000;  // a value every 60 ms: drawn once 100 ms have passed since the last
  for (int i = 1; i <= 10; ++i) WriteScreenCounterAt(48, 13, std::to_string(i));
  FinishConsole();
  EXPECT_EQ(ConsoleCapture(), CounterDraw(1) + CounterDraw(3) + CounterDraw(5) + CounterDraw(7) +
                                  CounterDraw(9) + CounterDraw(10));
}

TEST_F(TerminalCounterTest, TheHeldValueIsDrawnOnceWhenTheConsoleIsFinished) {
  for (int i = 1; i <= 3; ++i) WriteScreenCounterAt(48, 13, std::to_string(i));
  EXPECT_EQ(ConsoleCapture(), CounterDraw(1));
  FinishConsole();
  FinishConsole();
  EXPECT_EQ(ConsoleCapture(), CounterDraw(1) + CounterDraw(3));
}

// The held 2 must reach its old place before the counter moves, or that place would keep showing
// 1. The first value at the new place is drawn at once, and "!" follows it without a new
// placement.
TEST_F(TerminalCounterTest, AValueHeldForAnotherPlaceIsDrawnFirst) {
  WriteScreenCounterAt(48, 13, "1");
  WriteScreenCounterAt(48, 13, "2");
  WriteScreenCounterAt(10, 5, "7");
  WriteScreen("!");
  EXPECT_EQ(ConsoleCapture(), CounterDraw(1) + CounterDraw(2) + "\x1b[5;10H7!");
}

// The 3 is never drawn: the write that meets the break first brings the held 2 to the screen, then
// puts "^C" at the place the 3 was meant for.
TEST_F(TerminalCounterTest, TheBreakComesAfterTheHeldValueAtTheCountersPlace) {
  WriteScreenCounterAt(48, 13, "1");
  WriteScreenCounterAt(48, 13, "2");
  RaiseBreak();
  try {
    WriteScreenCounterAt(48, 13, "3");
    FAIL() << "the break did not end the run";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ended.ExitCode, 255);
  }
  EXPECT_EQ(ConsoleCapture(), CounterDraw(1) + CounterDraw(2) + "\x1b[13;48H^C\r\n");
}

// Here no GotoXY comes before the label, so the line break ahead of 500 comes from the counter
// call itself, and "Finished!" starts a new line though it is placed where the counter stood.
TEST(ConsoleTest, OffATerminalTheCounterAtItsPlaceIsWrittenOnceWithItsLastValue) {
  StartConsoleCaptured(ConsoleMode::PlainLines);
  WriteScreen("Writing record number:");
  for (int i = 1; i <= 500; ++i) WriteScreenCounterAt(48, 13, std::to_string(i));
  GotoXY(48, 13);
  WriteScreenLine("Finished!");
  EXPECT_EQ(ConsoleCapture(), "Writing record number:\n500\nFinished!\n");
}

}  // namespace
}  // namespace platform
