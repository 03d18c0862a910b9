// The console's shared part: the mode chosen once at the start, the writing to standard output
// and standard error (or to the captures for tests), and the stops. How each mode shows the screen
// is in console_terminal.cpp and console_plain_lines.cpp.
#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/console_mode.h"
#include "platform/faults.h"
#include "platform/io_result.h"
#include "platform/process.h"

namespace platform {
namespace {

constexpr int BreakExitCode = 255;

const ConsoleModeOperations* mode = &PlainLineMode;
bool captured = false;
std::string capture;
std::string errorCapture;
// The signal of the pending stop (SIGINT for the keyboard break), or 0. The first one stands.
volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) {
  if (stopSignal == 0) stopSignal = signal;
}

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A stop other than the keyboard break: it ends the run without a word on the screen, so it is
// acted on even while a screen write waits.
bool QuietStopPending() { return stopSignal != 0 && stopSignal != SIGINT; }

void ActOnQuietStop() {
  const int signal = stopSignal;
  stopSignal = 0;
  ExitRunOnSignal(128 + signal, signal);
}

// Waits until the descriptor can take bytes again (one that was set not to wait), acting on a
// quiet stop meanwhile.
void WaitUntilWritable(int descriptor) {
  pollfd ready{descriptor, POLLOUT, 0};
  while (::poll(&ready, 1, 100) == 0 || (ready.revents & POLLOUT) == 0) {
    if (QuietStopPending()) ActOnQuietStop();
    if ((ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
  }
}

// Writes all the bytes to the descriptor; returns 0, or the errno that stopped it (ENOSPC for a
// write that took nothing).
int WriteAllTo(int descriptor, std::string_view bytes, FaultOutcome& fault, bool actOnStops) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = SystemAnswer(
        fault, [&] { return ::write(descriptor, bytes.data() + done, bytes.size() - done); });
    if (put < 0) {
      if (errno == EINTR) {
        if (actOnStops && QuietStopPending()) ActOnQuietStop();
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        WaitUntilWritable(descriptor);
        continue;
      }
      return errno;
    }
    if (put == 0) return ENOSPC;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

const ConsoleModeOperations& OperationsOf(ConsoleMode chosen) {
  return chosen == ConsoleMode::Terminal ? TerminalMode : PlainLineMode;
}

// The mode for this process's standard output: a terminal that can place the cursor.
ConsoleMode ModeOfStandardOutput() {
  const char* terminal = std::getenv("TERM");
  const bool placesCursor =
      terminal != nullptr && terminal[0] != '\0' && std::string_view(terminal) != "dumb";
  return ::isatty(STDOUT_FILENO) && placesCursor ? ConsoleMode::Terminal : ConsoleMode::PlainLines;
}

// A standard descriptor that is closed gets /dev/null, so that no file the run opens takes its
// number (and the screen is never written into a list). Standard output is opened read-only:
// its writes still fail as they would on a closed descriptor.
void HoldClosedStandardDescriptors() {
  for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    const int flags = descriptor == STDERR_FILENO ? O_WRONLY : O_RDONLY;
    const int held = ::open("/dev/null", flags);
    if (held >= 0 && held != descriptor) {
      ::dup2(held, descriptor);
      ::close(held);
    }
  }
}

void Start(ConsoleMode chosen, bool toCapture) {
  mode = &OperationsOf(chosen);
  mode->Start();
  captured = toCapture;
  capture.clear();
  errorCapture.clear();
  stopSignal = 0;
}

}  // namespace

void WriteConsoleBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  FaultOutcome fault = ConsultFault(FaultOperation::Console, "");
  int error = 0;
  if (captured) {
    // The capture takes everything, unless a fault answers for it; one interrupted is made again.
    ssize_t put = 0;
    do {
      put = SystemAnswer(fault, [&] {
        capture.append(bytes);
        return static_cast<ssize_t>(bytes.size());
      });
    } while (put < 0 && errno == EINTR);
    if (put < 0) error = errno;
    if (put == 0) error = ENOSPC;
  } else {
    error = WriteAllTo(STDOUT_FILENO, bytes, fault, true);
  }
  // A write that takes nothing is a full disk (101), as ENOSPC is.
  if (error != 0) SetIoFailureForErrno(error, IoContext::Write, "write to standard output");
}

void StartConsole() {
  HoldClosedStandardDescriptors();
  Start(ModeOfStandardOutput(), false);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : StopSignals) sigaction(signal, &action, nullptr);
  // A closed pipe on standard output is a failed screen write, not a silent death; a file that
  // outgrows the size limit is a failed write (101), not a death either.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void StartConsoleCaptured(ConsoleMode chosen) { Start(chosen, true); }

const std::string& ConsoleCapture() { return capture; }

const std::string& StandardErrorCapture() { return errorCapture; }

void ReportOnStandardError(std::string_view text) {
  std::string line = "roster: ";
  line.append(text);
  line.push_back('\n');
  if (captured) {
    errorCapture.append(line);
    return;
  }
  FaultOutcome none;
  WriteAllTo(STDERR_FILENO, line, none, false);
}

void WriteStandardOutput(std::string_view text) {
  mode->WriteHeld();
  WriteConsoleBytes(text);
}

void ClearScreen() { mode->ClearScreen(); }

void GotoXY(int column, int row) {
  if (!OnTheScreen(column, row)) return;
  mode->GotoXY(column, row);
}

void WriteScreen(std::string_view text) {
  ActOnStop();
  mode->WriteText(text);
}

void WriteScreenLine(std::string_view text) {
  ActOnStop();
  mode->WriteLine(text);
}

void WriteScreenCounterAt(int column, int row, std::string_view text) {
  // With a break to act on, "^C" goes to the counter's place.
  if (stopSignal != 0) {
    if (QuietStopPending()) ActOnQuietStop();
    GotoXY(column, row);
    ActOnStop();
  }
  mode->WriteCounterAt(column, row, text);
}

void FinishConsole() { mode->WriteHeld(); }

void RaiseBreak() { OnStopSignal(SIGINT); }

void RaiseStopSignal(int signal) { OnStopSignal(signal); }

bool StopPending() { return stopSignal != 0; }

// A stop is acted on at the next screen write, or at a long loop's check. The break shows whatever
// is held, then "^C" and a line end.
void ActOnStop() {
  if (stopSignal == 0) return;
  if (QuietStopPending()) ActOnQuietStop();
  stopSignal = 0;
  mode->WriteHeld();
  mode->WriteLine("^C");
  ExitRunOnSignal(BreakExitCode, SIGINT);
}

}  // namespace platform
