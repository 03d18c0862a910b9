// The console's shared part: the mode chosen once at the start, and the writing to standard output
// and standard error (or to the captures for tests), which consults the stops (stops.cpp). How
// each mode shows the screen is in console_terminal.cpp and console_plain_lines.cpp.
#include "platform/console/console.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/console/console_mode.h"
#include "platform/console/console_stops.h"
#include "platform/console/control_bytes.h"
#include "platform/console/stops.h"
#include "platform/faults.h"
#include "platform/io_result.h"

namespace platform {
namespace {

const ConsoleModeOperations* mode = &PlainLineMode;
bool captured = false;
std::string capture;
std::string errorCapture;
constexpr int WaitSlice = 100;  // milliseconds

// Returns true once the descriptor can take a piece of PIPE_BUF bytes, or has a condition that
// the write will report (a closed reader, a bad descriptor); without a stop it waits as long as
// that takes. A descriptor with room is written whatever is pending. One without room is waited
// for: a quiet stop is then acted on at once when actOnStops (throws RunEnded), and after any
// stop, the break included and also one already acted on, the wait ends with the grace that
// output gets after a stop (StopGraceLeft, console_stops.h): then false, and the output is given
// up.
bool WaitForRoom(int descriptor, bool actOnStops) {
  int timeout = 0;  // first a look only
  for (;;) {
    pollfd ready{descriptor, POLLOUT, 0};
    const int answer = ::poll(&ready, 1, timeout);
    if (answer > 0 || (answer < 0 && errno != EINTR)) return true;
    // No room yet. The wait goes in slices, so that a stop that comes just before the poll, and
    // does not interrupt it, is still seen within one slice.
    timeout = WaitSlice;
    if (StopCame()) {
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
    BeginGuardedWrite();
    if (StopCame()) {
      // After a stop every piece waits for room first, within the grace, and its write is
      // guarded by the timer from the start.
      EndGuardedWrite();
      if (!WaitForRoom(descriptor, actOnStops)) return 0;
      ArmWriteTimer();
      BeginGuardedWrite();
    }
    const std::size_t piece = std::min<std::size_t>(PIPE_BUF, bytes.size() - done);
    ssize_t put =
        SystemAnswer(fault, [&] { return ::write(descriptor, bytes.data() + done, piece); });
    const int writeError = errno;
    EndGuardedWrite();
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
  ForgetStops();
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
  CatchStopSignals();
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
  WriteStandardError(line);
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
  if (StopPending()) {
    if (QuietStopPending()) ActOnQuietStop();
    GotoXY(column, row);
    ActOnStop();
  }
  mode->WriteCounterAt(column, row, text);
}

void FinishConsole() { mode->WriteHeld(); }

void ShowBreak() {
  mode->WriteHeld();
  mode->WriteLine("^C");
}

}  // namespace platform
