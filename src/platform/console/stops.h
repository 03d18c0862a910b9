// The stops. Ctrl-C (SIGINT) is the keyboard break: the next screen write shows "^C" and a line
// end and ends the run with exit code 255. SIGTERM, SIGHUP and SIGQUIT end the run at the next
// check without a word on the screen, with exit code 128 plus the signal's number. Either way the
// run ends through ExitRunOnSignal (process.h), so the caller can say so on standard error. The
// signals are caught from StartConsole on (console.h), and a stop sets a flag that the next
// screen write, or the next check of a long loop, acts on.
#pragma once

namespace platform {

// For tests: makes a stop pending as Ctrl-C, or the handler of that signal, does; a stop already
// pending stands.
void RaiseBreak();
void RaiseStopSignal(int signal);
// True while a stop of any kind is pending.
bool StopPending();
// Acts on a pending stop; does nothing when none is. The break writes out held text, "^C" and a
// line end, then ends the run (throws RunEnded, exit code 255); any other stop ends it at once
// (128 plus the signal). For loops that write nothing to the screen for a while (the input and the
// sort), so that a stop takes effect within a tenth of a second.
void ActOnStop();

}  // namespace platform
