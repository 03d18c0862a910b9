// The 80 x 25 text screen. On a terminal: clear, cursor placement and text shown at once, and a
// running counter drawn for every eighth value and at least ten times a second. When standard
// output is not a terminal, no escape sequence is written: every screen text becomes a plain line
// in the order it appears, and a running counter is written once, with its last value. Also the
// line on standard error that every failure gets. The stops (stops.h) are caught from StartConsole
// on: Ctrl-C and the signals SIGTERM, SIGHUP and SIGQUIT set a flag that the next screen write, or
// the next check of a long loop, acts on.
//
// A screen write that fails becomes the pending I/O result (io_result.h: 101 for a write that
// takes nothing or a full disk, 103 for a closed standard output, 160 for EIO or a closed pipe)
// and the run goes on; screen writes go ahead also while a result is pending. A stop other than the
// keyboard break that arrives while a write waits on a full terminal ends the run there (RunEnded,
// process.h). Once any stop has come, also one already acted on, output to standard output or
// standard error that has to wait for room (a pipe that no one reads, a terminal stopped with
// Ctrl-S) waits 100 ms at most, counted from the first such wait, and is then given up, so that a
// stopped run always gets to its end. Without a stop, output waits as long as it must.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class ConsoleMode { Terminal, PlainLines };

// Chooses the mode (a terminal only when standard output is one and TERM names a terminal that
// is not "dumb"), forgets held text and a pending stop, catches the stopping signals (without
// SA_RESTART, so that a write or read that waits returns when one comes), ignores
// SIGPIPE and SIGXFSZ (so that they fail a write instead), and makes a closed standard descriptor
// stay closed in effect: it is held by /dev/null (standard output read-only, so that its writes
// still fail), and no file the run opens can take its number. Cannot fail: what the system
// refuses here is left as it was.
void StartConsole();
// For tests: as StartConsole in the chosen mode, but with no signal or descriptor touched and the
// output gathered in memory instead of written to the descriptors; the captures start empty.
void StartConsoleCaptured(ConsoleMode mode);
// What a console started captured has taken for standard output and for standard error.
const std::string& ConsoleCapture();
const std::string& StandardErrorCapture();

// Writes "roster: " and the text as one line on standard error, its control bytes escaped
// (EscapeControlBytes, control_bytes.h: "\x1b" for ESC), so that no text can drive the terminal.
// Standard output plays no part, so the line gets through also when standard output is closed,
// full or a pipe that no one reads. A failure to write it is ignored and sets no result: there is
// nowhere left to say so. Never acts on a stop; after one it is given up when standard error has
// no room for 100 ms (see above).
void ReportOnStandardError(std::string_view text);
// Writes the text to standard error as it stands, with no "roster: " and no line end added, as
// ReportOnStandardError writes its line (a failure is ignored likewise): for a line that quotes
// another text, such as the usage line of the help text.
void WriteStandardError(std::string_view text);

// Writes out held text, then the text to standard output as it stands, with no screen work around
// it (no clearing, no cursor, no line ends added): for a text that is read as a whole, such as the
// help text. Does not act on a pending stop.
void WriteStandardOutput(std::string_view text);

// Clears the screen (off a terminal: writes out what is held). Does not act on a pending stop.
void ClearScreen();
// Places the cursor at column, row (from 1); a place outside 80 x 25 is ignored. Does not act on
// a pending stop.
void GotoXY(int column, int row);
// Acts on a pending stop as ActOnStop (stops.h) does, then writes text at the cursor.
void WriteScreen(std::string_view text);
// Acts on a pending stop as ActOnStop does, then writes text and a line end (CR LF): the cursor
// goes to column 1 of the next row.
void WriteScreenLine(std::string_view text);
// Places the cursor and writes a running counter there. In plain-line mode only its last value
// is written, as a line of its own, when the next other screen text comes or the console is
// finished. On a terminal, where every draw costs a write to the terminal, the first value and
// every eighth after the last one drawn are drawn, and any value that comes 100 ms or more after
// the last draw (at least ten draws a second while values keep coming). A value not drawn is held,
// and drawn before any other screen output (and by FinishConsole), so the last value is always the
// one on the screen. A pending keyboard break is acted on at the counter's place: "^C" stands where
// the value would have gone.
void WriteScreenCounterAt(int column, int row, std::string_view text);
// Writes out whatever text is still held (a counter, a plain line not yet ended). Does not act on
// a pending stop.
void FinishConsole();

// For tests: for the guard's life, the clock by which the terminal's counter is timed, in
// nanoseconds, instead of the system's monotonic clock; the clock before it comes back at its end.
using ConsoleClock = long long (*)();
class ScopedConsoleClock {
 public:
  explicit ScopedConsoleClock(ConsoleClock clock);
  ~ScopedConsoleClock();
  ScopedConsoleClock(const ScopedConsoleClock&) = delete;
  ScopedConsoleClock& operator=(const ScopedConsoleClock&) = delete;

 private:
  ConsoleClock saved_;
};

}  // namespace platform
