// Time strings of the form HH:MM:SS.hh: the time of day, and the time from one to another.
#pragma once

#include <string>
#include <string_view>

namespace roster {

std::string TimeOfDay();
// end minus start, field by field with borrows, taken modulo 24 hours.
std::string ElapsedTime(std::string_view start, std::string_view end);

}  // namespace roster
