// The processing time shown at the end of a run: time strings of the form HH:MM:SS.hh, the time
// of day and the time from one to another.
#pragma once

#include <string>
#include <string_view>

namespace roster {

// The local time of day now, HH:MM:SS.hh.
std::string TimeOfDay();
// end minus start, field by field with borrows, taken modulo 24 hours, as HH:MM:SS.hh. A field
// that is not a number (leading blanks, an optional sign, decimal digits or "$" and hexadecimal
// digits) counts as 0; nothing fails.
std::string ElapsedTime(std::string_view start, std::string_view end);

}  // namespace roster
