// The console off a terminal: no escape sequence, every screen text a plain line in the order it
// appears (a line not yet ended is held until the cursor moves or other text comes), and a running
// counter written once, as a line of its own, with its last value.
#include <cassert>
#include <string>
#include <string_view>

#include "platform/console/console_mode.h"

namespace platform {
namespace {

std::string heldLine;     // the text of the line not yet ended
std::string heldCounter;  // the counter's last value, not yet written
bool counterHeld = false;

void WritePlainLine(std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  WriteConsoleBytes(line);
}

void WriteHeldCounter() {
  if (!counterHeld) return;
  counterHeld = false;
  WritePlainLine(heldCounter);
}

void WriteHeldLine() {
  if (heldLine.empty()) return;
  std::string line;
  line.swap(heldLine);
  WritePlainLine(line);
}

// At most one of the two is held: holding either writes out the other.
void WriteHeld() {
  assert(!counterHeld || heldLine.empty());
  WriteHeldCounter();
  WriteHeldLine();
}

void StartPlainLines() {
  heldLine.clear();
  heldCounter.clear();
  counterHeld = false;
}

void ClearPlainLines() { WriteHeld(); }

// A new place ends the line in hand; a counter stays held until other text comes.
void EndLineAtNewPlace(int, int) { WriteHeldLine(); }

void HoldText(std::string_view text) {
  WriteHeldCounter();
  heldLine.append(text);
  assert(!counterHeld);
}

void WriteLineWithHeldText(std::string_view text) {
  WriteHeldCounter();
  heldLine.append(text);
  std::string line;
  line.swap(heldLine);
  WritePlainLine(line);
}

void HoldCounter(int, int, std::string_view text) {
  WriteHeldLine();
  heldCounter.assign(text);
  counterHeld = true;
  assert(heldLine.empty());
}

}  // namespace

// In the order of ConsoleModeOperations.
const ConsoleModeOperations PlainLineMode = {
    StartPlainLines,       ClearPlainLines, EndLineAtNewPlace, HoldText,
    WriteLineWithHeldText, HoldCounter,     WriteHeld};

}  // namespace platform
