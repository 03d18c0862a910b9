// What the console (console.cpp) and the stops (stops.cpp) say to each other: the console starts
// and consults the stops around each write to standard output or standard error, and shows the
// keyboard break when the stops act on it.
#pragma once

namespace platform {

// Forgets a pending stop, and that any stop came, and the grace that output after a stop has had.
// Cannot fail.
void ForgetStops();
// Catches the stopping signals (without SA_RESTART, so that a write or read that waits returns
// when one comes) and makes the write timer once. Cannot fail: what the system refuses is left.
void CatchStopSignals();

// True once any stop has come since the console started, also one already acted on.
bool StopCame();
// True while a stop other than the keyboard break is pending: it ends the run without a word on
// the screen, so it is acted on even while a screen write waits.
bool QuietStopPending();
// Ends the run on the pending quiet stop (throws RunEnded, exit code 128 plus the signal).
[[noreturn]] void ActOnQuietStop();
// Returns the milliseconds left of the 100 ms grace that output gets after a stop, 0 once it is
// over; the grace starts at the first call after the console started.
int StopGraceLeft();

// A write to standard output or standard error goes out without a look first while no stop has
// come. So that such a write cannot wait for good when a stop comes just before it blocks, a stop
// that finds a write under way (between BeginGuardedWrite and EndGuardedWrite) arms the write
// timer: its signal, every 100 ms, interrupts the write, which then returns EINTR or a short
// count. ArmWriteTimer arms it at once, for a write after a stop; EndGuardedWrite disarms it.
// None of these can fail.
void BeginGuardedWrite();
void EndGuardedWrite();
void ArmWriteTimer();

// Shows the keyboard break on the console: writes out held text, then "^C" and a line end.
// Defined by the console; failures as any screen write.
void ShowBreak();

}  // namespace platform
