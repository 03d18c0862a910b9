// The time of day and the calendar, from the local clock. Tests may fix both.
#pragma once

namespace platform {

struct ClockReading {
  int Hours;       // 0 to 23
  int Minutes;     // 0 to 59
  int Seconds;     // 0 to 59
  int Hundredths;  // 0 to 99
};

struct CalendarReading {
  int Year;   // four digits
  int Month;  // 1 to 12
};

ClockReading ReadClock();
CalendarReading ReadCalendar();

// For tests: answer with these readings instead of the clock's until cleared.
void FixClock(const ClockReading& reading);
void FixCalendar(const CalendarReading& reading);
void UnfixClockAndCalendar();

}  // namespace platform
