// Control bytes in texts that reach the operator's terminal or name a path: their escaped form
// for standard error and the check's lines, and the test that refuses them in a directory's name.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Returns the text with every byte below 0x20 but tab, and 0x7F, written as \x and two lower-case
// hex digits ("\x1b" for ESC), so that no text can drive a terminal; every other byte, a
// backslash too, stays as it is. Cannot fail.
std::string EscapeControlBytes(std::string_view text);

// Returns true when the text holds a byte below 0x20 (NUL and tab included) or 0x7F: a byte that
// a directory's name given to the program may not hold.
bool HoldsControlByte(std::string_view text);

}  // namespace platform
