// The screen: ANSI cursor placement on a terminal (where the running counter is drawn for every
// eighth value and at least ten times a second), plain lines elsewhere, and the keyboard break.
#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>

#include "platform/faults.h"
#include "platform/files.h"
#include "platform/process.h"

namespace platform {
namespace {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
constexpr int BreakExitCode = 255;

ConsoleMode mode = ConsoleMode::PlainLines;
bool captured = false;
std::string capture;
std::string heldLine;     // plain-line mode: text of the line not yet ended
std::string heldCounter;  // plain-line mode: the counter's last value, not yet written
bool counterHeld = false;
volatile std::sig_atomic_t breakFlag = 0;

// Terminal mode: the counter's drawing (WriteScreenCounterAt).
// Every eighth value is drawn, and any value that comes 100 ms or more after the last draw.
constexpr int DrawEvery = 8;
constexpr long long LongestDrawGap = 100'000'000;  // nanoseconds: at least ten draws a second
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

void OnInterrupt(int) { breakFlag = 1; }

// Sends bytes to standard output (or the capture); a failure becomes the pending I/O result.
void Emit(std::string_view bytes) {
  if (bytes.empty()) return;
  const Fault* fault = ConsultFault(FaultOperation::Console, "");
  if (fault != nullptr) {
    SetIoResult(fault->Effect == FaultEffect::Failure ? fault->FailureNumber : FailureShortWrite);
    return;
  }
  if (captured) {
    capture.append(bytes);
    return;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      SetIoResult(WriteFailureNumber(errno));
      return;
    }
    if (put == 0) {
      SetIoResult(FailureShortWrite);
      return;
    }
    done += static_cast<std::size_t>(put);
  }
}

void EmitPlainLine(std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  Emit(line);
}

void ReleaseHeldCounter() {
  if (!counterHeld) return;
  counterHeld = false;
  EmitPlainLine(heldCounter);
}

void ReleaseHeldLine() {
  if (heldLine.empty()) return;
  std::string line;
  line.swap(heldLine);
  EmitPlainLine(line);
}

void ReleaseHeld() {
  ReleaseHeldCounter();
  ReleaseHeldLine();
}

// Terminal mode: a held counter value is drawn before anything else reaches the screen.
void ReleaseHeldDraw() {
  if (!drawHeld) return;
  drawHeld = false;
  Emit(heldDraw);
}

bool OnTheScreen(int column, int row) {
  return column >= 1 && column <= ScreenColumns && row >= 1 && row <= ScreenRows;
}

std::string CursorPlacement(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The break is acted on at the next screen write: "^C", a line end, and exit code 255.
void ActOnBreak() {
  if (breakFlag == 0) return;
  breakFlag = 0;
  if (mode == ConsoleMode::Terminal) {
    ReleaseHeldDraw();
    Emit("^C\r\n");
  } else {
    ReleaseHeld();
    EmitPlainLine("^C");
  }
  ExitRun(BreakExitCode);
}

void Reset(ConsoleMode chosen, bool toCapture) {
  mode = chosen;
  captured = toCapture;
  capture.clear();
  heldLine.clear();
  heldCounter.clear();
  counterHeld = false;
  heldDraw.clear();
  drawHeld = false;
  valuesSinceDraw = DrawEvery - 1;
  lastDrawAt = 0;
  breakFlag = 0;
}

// Writes a running counter at the cursor; off a terminal it is held until other text comes.
void WriteScreenCounter(std::string_view text) {
  ActOnBreak();
  if (mode == ConsoleMode::Terminal) {
    ReleaseHeldDraw();
    Emit(text);
  } else {
    ReleaseHeldLine();
    heldCounter.assign(text);
    counterHeld = true;
  }
}

}  // namespace

void StartConsole() {
  Reset(::isatty(STDOUT_FILENO) ? ConsoleMode::Terminal : ConsoleMode::PlainLines, false);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  // A closed pipe on standard output is a failed screen write, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
}

void StartConsoleCaptured(ConsoleMode chosen) { Reset(chosen, true); }

const std::string& ConsoleCapture() { return capture; }

void ClearScreen() {
  if (mode == ConsoleMode::Terminal) {
    ReleaseHeldDraw();
    Emit("\x1b[H\x1b[2J");
  } else {
    ReleaseHeld();
  }
}

void GotoXY(int column, int row) {
  if (!OnTheScreen(column, row)) return;
  if (mode == ConsoleMode::Terminal) {
    ReleaseHeldDraw();
    Emit(CursorPlacement(column, row));
  } else {
    ReleaseHeldLine();
  }
}

void WriteScreen(std::string_view text) {
  ActOnBreak();
  if (mode == ConsoleMode::Terminal) {
    ReleaseHeldDraw();
    Emit(text);
  } else {
    ReleaseHeldCounter();
    heldLine.append(text);
  }
}

void WriteScreenLine(std::string_view text) {
  ActOnBreak();
  if (mode == ConsoleMode::Terminal) {
    ReleaseHeldDraw();
    std::string line(text);
    line.append("\r\n");
    Emit(line);
  } else {
    ReleaseHeldCounter();
    heldLine.append(text);
    std::string line;
    line.swap(heldLine);
    EmitPlainLine(line);
  }
}

void WriteScreenCounterAt(int column, int row, std::string_view text) {
  // Off a terminal, and with a break to act on, exactly the two steps.
  if (mode != ConsoleMode::Terminal || breakFlag != 0) {
    GotoXY(column, row);
    WriteScreenCounter(text);
    return;
  }
  // A value held for another place is drawn first; one for this place is covered by this one.
  if (drawHeld && (heldColumn != column || heldRow != row)) ReleaseHeldDraw();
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
  Emit(draw);
}

void FinishConsole() {
  if (mode == ConsoleMode::PlainLines) {
    ReleaseHeld();
  } else {
    ReleaseHeldDraw();
  }
}

void SetConsoleClock(ConsoleClock clock) { consoleClock = clock; }

void RaiseBreak() { breakFlag = 1; }

bool BreakPending() { return breakFlag != 0; }

}  // namespace platform
