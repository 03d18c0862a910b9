// The console's shared part: the mode chosen once at the start, the writing to standard output
// (or to the capture for tests), and the keyboard break. How each mode shows the screen is in
// console_terminal.cpp and console_plain_lines.cpp.
#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/console_mode.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/process.h"

namespace platform {
namespace {

constexpr int BreakExitCode = 255;

const ConsoleModeOperations* mode = &PlainLineMode;
bool captured = false;
std::string capture;
volatile std::sig_atomic_t breakFlag = 0;

void OnInterrupt(int) { breakFlag = 1; }

const ConsoleModeOperations& OperationsOf(ConsoleMode chosen) {
  return chosen == ConsoleMode::Terminal ? TerminalMode : PlainLineMode;
}

// The mode for this process's standard output.
ConsoleMode ModeOfStandardOutput() {
  return ::isatty(STDOUT_FILENO) ? ConsoleMode::Terminal : ConsoleMode::PlainLines;
}

void Start(ConsoleMode chosen, bool toCapture) {
  mode = &OperationsOf(chosen);
  mode->Start();
  captured = toCapture;
  capture.clear();
  breakFlag = 0;
}

// Writes to standard output, or to the capture of a console started for tests; answers as write.
ssize_t WriteOut(std::string_view bytes) {
  if (!captured) return ::write(STDOUT_FILENO, bytes.data(), bytes.size());
  capture.append(bytes);
  return static_cast<ssize_t>(bytes.size());
}

// The break is acted on at the next screen write: whatever is held, then "^C" and a line end, and
// exit code 255.
void ActOnBreak() {
  if (breakFlag == 0) return;
  breakFlag = 0;
  mode->WriteHeld();
  mode->WriteLine("^C");
  ExitRun(BreakExitCode);
}

}  // namespace

void WriteToScreen(std::string_view bytes) {
  if (bytes.empty()) return;
  FaultOutcome fault = ConsultFault(FaultOperation::Console, "");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = SystemAnswer(fault, [&] { return WriteOut(bytes.substr(done)); });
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

void StartConsole() {
  Start(ModeOfStandardOutput(), false);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  // A closed pipe on standard output is a failed screen write, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
}

void StartConsoleCaptured(ConsoleMode chosen) { Start(chosen, true); }

const std::string& ConsoleCapture() { return capture; }

void ClearScreen() { mode->ClearScreen(); }

void GotoXY(int column, int row) {
  if (!OnTheScreen(column, row)) return;
  mode->GotoXY(column, row);
}

void WriteScreen(std::string_view text) {
  ActOnBreak();
  mode->WriteText(text);
}

void WriteScreenLine(std::string_view text) {
  ActOnBreak();
  mode->WriteLine(text);
}

void WriteScreenCounterAt(int column, int row, std::string_view text) {
  // With a break to act on, "^C" goes to the counter's place.
  if (breakFlag != 0) {
    GotoXY(column, row);
    ActOnBreak();
  }
  mode->WriteCounterAt(column, row, text);
}

void FinishConsole() { mode->WriteHeld(); }

void RaiseBreak() { breakFlag = 1; }

bool BreakPending() { return breakFlag != 0; }

}  // namespace platform
