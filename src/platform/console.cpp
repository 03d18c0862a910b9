// The console's shared part: the mode chosen once at the start, the writing to standard output
// and standard error (or to the captures for tests), and the stops. How each mode shows the screen
// is in console_terminal.cpp and console_plain_lines.cpp.
#include "platform/console.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/console_mode.h"
#include "platform/control_bytes.h"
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
// Set by every stop and kept once the stop has been acted on, until the console starts again:
// from then on, output that has to wait for room is given up (WaitForRoom).
volatile std::sig_atomic_t stopCame = 0;
// The monotonic clock's reading, in nanoseconds, when a write first found no room after a stop
// had come, or -1: the output waits at most StopGrace from then on, in all.
long long graceStart = -1;

constexpr long long StopGrace = 100'000'000;  // nanoseconds
constexpr int WaitSlice = 100;                // milliseconds

// A write to standard output or standard error goes out without a look first while no stop has
// come (a look costs a system call per write, and a terminal takes thousands of them in a run).
// So that such a write cannot wait for good when a stop comes just before it blocks, a stop that
// finds a write under way (writingNow) arms writeTimer: its signal, every WaitSlice, interrupts
// the write, and the loop then waits for room as after any stop. A write after a stop arms the
// timer itself. The timer is disarmed as soon as the write returns.
volatile std::sig_atomic_t writingNow = 0;
volatile std::sig_atomic_t writeTimerArmed = 0;
timer_t writeTimer{};
bool writeTimerMade = false;
const int WriteTimerSignal = SIGRTMIN;

void SetWriteTimer(long nanoseconds) {
  itimerspec every{};
  every.it_value.tv_nsec = nanoseconds;
  every.it_interval.tv_nsec = nanoseconds;
  timer_settime(writeTimer, 0, &every, nullptr);  // async-signal-safe
}

void ArmWriteTimer() {
  if (!writeTimerMade || writeTimerArmed != 0) return;
  writeTimerArmed = 1;
  SetWriteTimer(WaitSlice * 1'000'000L);
}

void DisarmWriteTimer() {
  if (writeTimerArmed == 0) return;
  SetWriteTimer(0);
  writeTimerArmed = 0;
}

void OnStopSignal(int signal) {
  if (stopSignal == 0) stopSignal = signal;
  stopCame = 1;
  if (writingNow != 0) ArmWriteTimer();
}

// The write timer's signal only interrupts the write that waits.
void OnWriteTimer(int) {}

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A stop other than the keyboard break: it ends the run without a word on the screen, so it is
// acted on even while a screen write waits.
bool QuietStopPending() { return stopSignal != 0 && stopSignal != SIGINT; }

void ActOnQuietStop() {
  const int signal = stopSignal;
  stopSignal = 0;
  ExitRunOnSignal(128 + signal, signal);
}

// The milliseconds left of the grace that output gets after a stop (0 once it is over); the grace
// starts at the first call.
int StopGraceLeft() {
  const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
  if (graceStart < 0) graceStart = now;
  const long long left = graceStart + StopGrace - now;
  return left <= 0 ? 0 : static_cast<int>((left + 999'999) / 1'000'000);
}

// Returns true once the descriptor can take a piece of PIPE_BUF bytes, or has a condition that
// the write will report (a closed reader, a bad descriptor); without a stop it waits as long as
// that takes. A descriptor with room is written whatever is pending. One without room is waited
// for: a quiet stop is then acted on at once when actOnStops (throws RunEnded), and after any
// stop, the break included and also one already acted on, the wait ends StopGrace after the first
// wait that saw it: then false, and the output is given up.
bool WaitForRoom(int descriptor, bool actOnStops) {
  int timeout = 0;  // first a look only
  for (;;) {
    pollfd ready{descriptor, POLLOUT, 0};
    const int answer = ::poll(&ready, 1, timeout);
    if (answer > 0 || (answer < 0 && errno != EINTR)) return true;
    // No room yet. The wait goes in slices, so that a stop that comes just before the poll, and
    // does not interrupt it, is still seen within one slice.
    timeout = WaitSlice;
    if (stopCame != 0) {
      if (actOnStops && QuietStopPending()) ActOnQuietStop();
      timeout = StopGraceLeft();
      if (timeout == 0) return false;
    }
  }
}

// Writes the bytes to the descriptor in pieces of at most PIPE_BUF. While no stop has come each
// piece is written at once (the write timer guards it); after a stop each waits for room first
// (WaitForRoom), so output that finds none is given up after the grace. Returns 0 when all were
// written, and also when the rest was given up after a stop; else the errno that stopped it
// (ENOSPC for a write that took nothing). A quiet stop that interrupts a write to standard output
// (actOnStops) ends the run at once: the interrupted write is not made again.
int WriteAllTo(int descriptor, std::string_view bytes, FaultOutcome& fault, bool actOnStops) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    writingNow = 1;
    if (stopCame != 0) {
      // After a stop every piece waits for room first, within the grace, and its write is
      // guarded by the timer from the start.
      writingNow = 0;
      DisarmWriteTimer();
      if (!WaitForRoom(descriptor, actOnStops)) return 0;
      ArmWriteTimer();
      writingNow = 1;
    }
    const std::size_t piece = std::min<std::size_t>(PIPE_BUF, bytes.size() - done);
    ssize_t put =
        SystemAnswer(fault, [&] { return ::write(descriptor, bytes.data() + done, piece); });
    const int writeError = errno;
    writingNow = 0;
    DisarmWriteTimer();
    errno = writeError;
    if (put < 0) {
      if (errno == EINTR) {
        if (actOnStops && QuietStopPending()) ActOnQuietStop();
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A descriptor set not to wait: it is waited for here until it has room.
        if (!WaitForRoom(descriptor, actOnStops)) return 0;
        continue;
      }
      return errno;
    }
    if (put == 0) return ENOSPC;
    done += static_cast<std::size_t>(put);
    // A piece cut short was interrupted (or the descriptor had less room than it said).
    if (static_cast<std::size_t>(put) < piece && actOnStops && QuietStopPending()) ActOnQuietStop();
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
  stopCame = 0;
  graceStart = -1;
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
  // No SA_RESTART: a stop interrupts a write or read that waits (EINTR or a short count), so
  // that the run gets back to act on it.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = 0;
  sigemptyset(&action.sa_mask);
  for (int signal : StopSignals) sigaction(signal, &action, nullptr);
  // The write timer and its signal, also without SA_RESTART.
  if (!writeTimerMade) {
    struct sigaction timerAction {};
    timerAction.sa_handler = OnWriteTimer;
    sigemptyset(&timerAction.sa_mask);
    sigaction(WriteTimerSignal, &timerAction, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = WriteTimerSignal;
    writeTimerMade = timer_create(CLOCK_MONOTONIC, &event, &writeTimer) == 0;
  }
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
  line.append(EscapeControlBytes(text));
  line.push_back('\n');
  if (captured) {
    errorCapture.append(line);
    return;
  }
  FaultOutcome none;
  WriteAllTo(STDERR_FILENO, line, none, false);
}

void WriteStandardError(std::string_view text) {
  if (captured) {
    errorCapture.append(text);
    return;
  }
  FaultOutcome none;
  WriteAllTo(STDERR_FILENO, text, none, false);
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
