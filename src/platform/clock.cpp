// Readings of the local clock and calendar, or the fixed readings that a test's guard set.
#include "platform/clock.h"

#include <sys/time.h>

#include <ctime>
#include <optional>

namespace platform {
namespace {

std::optional<ClockReading> fixedClock;
std::optional<CalendarReading> fixedCalendar;

// The fixed reading of each kind, set by its guard.
template <typename Reading>
std::optional<Reading>& FixedReading();
template <>
std::optional<ClockReading>& FixedReading<ClockReading>() {
  return fixedClock;
}
template <>
std::optional<CalendarReading>& FixedReading<CalendarReading>() {
  return fixedCalendar;
}

std::tm LocalNow(long* microseconds) {
  timeval now{};
  gettimeofday(&now, nullptr);
  if (microseconds != nullptr) *microseconds = now.tv_usec;
  std::tm local{};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace

ClockReading ReadClock() {
  if (fixedClock) return *fixedClock;
  long microseconds = 0;
  std::tm local = LocalNow(&microseconds);
  // A leap second reads as 59 so that the seconds field stays within its range.
  int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
  return ClockReading{local.tm_hour, local.tm_min, seconds, static_cast<int>(microseconds / 10000)};
}

CalendarReading ReadCalendar() {
  if (fixedCalendar) return *fixedCalendar;
  std::tm local = LocalNow(nullptr);
  return CalendarReading{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int ReadUtcOffsetMinutes() {
  std::tm local = LocalNow(nullptr);
  return static_cast<int>(local.tm_gmtoff / 60);
}

template <typename Reading>
ScopedReading<Reading>::ScopedReading(const Reading& reading) : saved_(FixedReading<Reading>()) {
  FixedReading<Reading>() = reading;
}

template <typename Reading>
ScopedReading<Reading>::~ScopedReading() {
  FixedReading<Reading>() = saved_;
}

template class ScopedReading<ClockReading>;
template class ScopedReading<CalendarReading>;

}  // namespace platform
