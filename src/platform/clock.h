// The time of day and the calendar, from the local clock. Tests may fix either for a while.
#pragma once

#include <optional>

namespace platform {

struct ClockReading {
  int Hours;       // 0 to 23
  int Minutes;     // 0 to 59
  int Seconds;     // 0 to 59
  int Hundredths;  // 0 to 99
};

struct CalendarReading {
  int Year;     // four digits
  int Month;    // 1 to 12
  int Day = 1;  // 1 to 31
};

// Returns the local time of day (a leap second reads as 59), or the reading that a ScopedClock
// fixed. Cannot fail.
ClockReading ReadClock();
// Returns the local date, or the reading that a ScopedCalendar fixed. Cannot fail.
CalendarReading ReadCalendar();
// Returns how far the local time is ahead of UTC now, in minutes (negative west of Greenwich), as
// the time zone's rules give it; 0 where the system knows no zone. Cannot fail.
int ReadUtcOffsetMinutes();

// For tests: for the guard's life the clock (ScopedClock) or the calendar (ScopedCalendar) answers
// with this reading; the answer before it (the local one, or an outer guard's reading) comes back
// at its end.
template <typename Reading>
class ScopedReading {
 public:
  explicit ScopedReading(const Reading& reading);
  ~ScopedReading();
  ScopedReading(const ScopedReading&) = delete;
  ScopedReading& operator=(const ScopedReading&) = delete;

 private:
  std::optional<Reading> saved_;
};

using ScopedClock = ScopedReading<ClockReading>;
using ScopedCalendar = ScopedReading<CalendarReading>;

}  // namespace platform
