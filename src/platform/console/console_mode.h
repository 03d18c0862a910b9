// What the shared part of the console (console.cpp) and its two modes (console_terminal.cpp,
// console_plain_lines.cpp) say to each other: the operations of one mode, chosen once when the
// console starts, and the shared writing that both modes send their bytes through.
#pragma once

#include <string_view>

namespace platform {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

// True when column, row (from 1) lies on the 80 x 25 screen.
inline bool OnTheScreen(int column, int row) {
  return column >= 1 && column <= ScreenColumns && row >= 1 && row <= ScreenRows;
}

// How one mode shows each screen operation. The shared part has already acted on a pending break
// when it calls WriteText, WriteLine or WriteCounterAt, and calls GotoXY only for a place on the
// screen.
struct ConsoleModeOperations {
  void (*Start)();  // forgets whatever the mode holds and its counter's state
  void (*ClearScreen)();
  void (*GotoXY)(int column, int row);
  void (*WriteText)(std::string_view text);
  void (*WriteLine)(std::string_view text);  // text and a line end
  void (*WriteCounterAt)(int column, int row, std::string_view text);
  void (*WriteHeld)();  // writes out whatever text the mode still holds
};

extern const ConsoleModeOperations TerminalMode;
extern const ConsoleModeOperations PlainLineMode;

// Sends bytes to standard output, or to the capture of a console started for tests. A failed
// write, or one that takes nothing, becomes the pending I/O result ("write to standard output":
// 101 for a write that takes nothing, else the table's number for writes). A stop other than the
// keyboard break that interrupts a write to standard output, or comes while it waits, ends the
// run (throws RunEnded); after a break the bytes are given up once standard output has had no room
// for 100 ms (console.h).
void WriteConsoleBytes(std::string_view bytes);

}  // namespace platform
