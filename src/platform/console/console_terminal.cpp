// The console on a terminal: ANSI clear and cursor placement, text shown at once, and a running
// counter drawn for every eighth value and at least ten times a second, with the value not drawn
// held until the next screen output.
#include <cassert>
#include <chrono>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/console_mode.h"

namespace platform {
namespace {

// The counter's throttle: the first value is drawn, then every eighth after the last one drawn,
// and any value that comes 100 ms or more after the last draw (at least ten draws a second).
//
// The every-eighth rule also sets how much the counter writes: about 48 KB for 30,000 records, so
// a large run on a terminal that is not read blocks part way through its counter, where a stop
// then finds it. A rule that draws much less often (a limit by time alone, or by what a draw
// costs) writes too little for that: such a run would end before it blocks. The tests of a stop
// on a full terminal rely on this amount.
constexpr int DrawEvery = 8;
constexpr long long LongestDrawGap = 100'000'000;  // nanoseconds

// Values held since the last draw by the throttle (the first is drawn): 0 to DrawEvery - 1, and
// 1 or more while a value is held.
int valuesSinceDraw = DrawEvery - 1;
long long lastDrawAt = 0;  // the clock reading of the last draw
std::string heldDraw;      // a counter value not drawn yet, with its cursor placement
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
  assert(OnTheScreen(column, row));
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
  assert(valuesSinceDraw >= 0 && valuesSinceDraw < DrawEvery);
  assert(!drawHeld || valuesSinceDraw >= 1);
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
