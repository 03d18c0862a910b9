// The console on a terminal: ANSI clear and cursor placement, text shown at once, and a running
// counter drawn for every eighth value and at least ten times a second, with the value not drawn
// held until the next screen output.
#include <chrono>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/console_mode.h"

namespace platform {
namespace {

// The counter's throttle: the first value is drawn, then every eighth after the last one drawn,
// and any value that comes 100 ms or more after the last draw (at least ten draws a second).
//
// The every-eighth rule also sets how much the counter writes: about 48 KB for 30,000 records.
// The Ctrl-C test in tests/reliability_test.cpp
// (ReliabilityTest.CtrlCPartWayThroughALargeBoardEndsWith255AndTouchesNothing) leaves the run 8 KB
// of room on a full terminal and counts on the run blocking part way through the counter. A rule
// that draws much less often (a limit by time alone, or by what a draw costs) writes too little
// for that: the run ends before it blocks, or, under load, blocks too late. Change the two
// together.
constexpr int DrawEvery = 8;
constexpr long long LongestDrawGap = 100'000'000;  // nanoseconds

int valuesSinceDraw = DrawEvery - 1;  // values held since the last draw (the first is drawn)
long long lastDrawAt = 0;             // the clock reading of the last draw
std::string heldDraw;                 // a counter value not drawn yet, with its cursor placement
bool drawHeld = false;
int heldColumn = 0;  // where the held value goes
int heldRow = 0;
ConsoleClock consoleClock = nullptr;

long long ClockNow() {
  if (consoleClock != nullptr) return consoleClock();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string CursorPlacement(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// A held counter value is drawn before anything else reaches the screen.
void WriteHeldDraw() {
  if (!drawHeld) return;
  drawHeld = false;
  WriteConsoleBytes(heldDraw);
}

void StartTerminal() {
  heldDraw.clear();
  drawHeld = false;
  valuesSinceDraw = DrawEvery - 1;
  lastDrawAt = 0;
}

void ClearTerminal() {
  WriteHeldDraw();
  WriteConsoleBytes("\x1b[H\x1b[2J");
}

void PlaceCursor(int column, int row) {
  WriteHeldDraw();
  WriteConsoleBytes(CursorPlacement(column, row));
}

void DrawText(std::string_view text) {
  WriteHeldDraw();
  WriteConsoleBytes(text);
}

void DrawLine(std::string_view text) {
  WriteHeldDraw();
  std::string line(text);
  line.append("\r\n");
  WriteConsoleBytes(line);
}

void DrawCounterAt(int column, int row, std::string_view text) {
  // A value held for another place is drawn first; one for this place is covered by this one.
  if (drawHeld && (heldColumn != column || heldRow != row)) WriteHeldDraw();
  std::string draw = OnTheScreen(column, row) ? CursorPlacement(column, row) : std::string();
  draw.append(text);
  const long long now = ClockNow();
  if (valuesSinceDraw + 1 < DrawEvery && now - lastDrawAt < LongestDrawGap) {
    heldDraw.swap(draw);
    drawHeld = true;
    heldColumn = column;
    heldRow = row;
    ++valuesSinceDraw;
    return;
  }
  drawHeld = false;
  valuesSinceDraw = 0;
  lastDrawAt = now;
  WriteConsoleBytes(draw);
}

}  // namespace

// In the order of ConsoleModeOperations.
const ConsoleModeOperations TerminalMode = {StartTerminal, ClearTerminal, PlaceCursor,  DrawText,
                                            DrawLine,      DrawCounterAt, WriteHeldDraw};

ScopedConsoleClock::ScopedConsoleClock(ConsoleClock clock) : saved_(consoleClock) {
  consoleClock = clock;
}
ScopedConsoleClock::~ScopedConsoleClock() { consoleClock = saved_; }

}  // namespace platform
