// The stops: the handlers of the stopping signals, the pending stop and the acting on it, the
// grace that output gets after a stop, and the write timer that keeps a write to the console from
// waiting for good once a stop has come.
#include "platform/console/stops.h"

#include <chrono>
#include <csignal>
#include <ctime>

#include "platform/console/console_stops.h"
#include "platform/process.h"

namespace platform {
namespace {

constexpr int BreakExitCode = 255;

// The signal of the pending stop (SIGINT for the keyboard break), or 0. The first one stands.
volatile std::sig_atomic_t stopSignal = 0;
// Set by every stop and kept once the stop has been acted on, until the console starts again:
// from then on, output that has to wait for room is given up (StopGraceLeft).
volatile std::sig_atomic_t stopCame = 0;
// The monotonic clock's reading, in nanoseconds, when a write first found no room after a stop
// had come, or -1: the output waits at most StopGrace from then on, in all.
long long graceStart = -1;

constexpr long long StopGrace = 100'000'000;   // nanoseconds
constexpr long WriteTimerSlice = 100'000'000;  // nanoseconds

// The write timer (console_stops.h): armed by a stop that finds a write under way (writingNow),
// or by a write after a stop, and disarmed as soon as the write returns.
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

}  // namespace

void ForgetStops() {
  stopSignal = 0;
  stopCame = 0;
  graceStart = -1;
}

void CatchStopSignals() {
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
}

bool StopCame() { return stopCame != 0; }

bool QuietStopPending() { return stopSignal != 0 && stopSignal != SIGINT; }

void ActOnQuietStop() {
  const int signal = stopSignal;
  stopSignal = 0;
  ExitRunOnSignal(128 + signal, signal);
}

int StopGraceLeft() {
  const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
  if (graceStart < 0) graceStart = now;
  const long long left = graceStart + StopGrace - now;
  return left <= 0 ? 0 : static_cast<int>((left + 999'999) / 1'000'000);
}

void BeginGuardedWrite() { writingNow = 1; }

void EndGuardedWrite() {
  writingNow = 0;
  DisarmWriteTimer();
}

void ArmWriteTimer() {
  if (!writeTimerMade || writeTimerArmed != 0) return;
  writeTimerArmed = 1;
  SetWriteTimer(WriteTimerSlice);
}

void RaiseBreak() { OnStopSignal(SIGINT); }

void RaiseStopSignal(int signal) { OnStopSignal(signal); }

bool StopPending() { return stopSignal != 0; }

// A stop is acted on at the next screen write, or at a long loop's check. The break shows whatever
// is held, then "^C" and a line end.
void ActOnStop() {
  if (stopSignal == 0) return;
  if (QuietStopPending()) ActOnQuietStop();
  stopSignal = 0;
  ShowBreak();
  ExitRunOnSignal(BreakExitCode, SIGINT);
}

}  // namespace platform
