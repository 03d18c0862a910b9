// The figures of a page as a reader takes them in: counts with thousands separators, sizes with a
// unit, dates of the board as ISO dates, the run's time with its offset from UTC. Each function
// appends its text (ASCII) to a string; nothing here fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace roster {

// A count with a comma between each group of three digits: "32,412", "-1,000", "7".
void AppendGroupedCount(std::string& out, std::int64_t count);

// A number of bytes with a unit of 1024: "0 bytes", "1 byte", "1,023 bytes", then "1.0 KB" to
// "9.9 KB" with one decimal, "10 KB" to "1,023 KB" whole, and so on through MB, GB and TB ("8.7
// GB", "402 KB"); a value that would round up to 1,024 of a unit is given in the next one. Taken
// rounded half away from zero; a negative value (a damaged record) gets a "-" before it.
void AppendSizeWithUnit(std::string& out, double bytes);

// The exact bytes for a title beside a size with a unit: the whole number with thousands
// separators and " bytes" ("9,331,775,642 bytes", "1 byte").
void AppendExactBytes(std::string& out, double bytes);

// A board date stored as MM/DD/YY written as YYYY-MM-DD, the two-digit year widened by the century
// rule (69 to 99: 19xx, 00 to 68: 20xx). Returns false and appends nothing for a text that is not
// such a date (digits where digits belong, "/" between, a month 1 to 12 and a day the month has).
bool AppendIsoDate(std::string& out, std::string_view storedDate);

// The run's moment in RFC 3339 form, "2026-12-25T03:08:00+01:00" ("+00:00" for UTC), for a
// datetime attribute or a feed, and the same for a reader: "2026-12-25 03:08 UTC+01:00" ("UTC"
// alone at an offset of zero). The offset is in minutes, negative west of Greenwich.
void AppendIsoMoment(std::string& out, int year, int month, int day, int hours, int minutes,
                     int utcOffsetMinutes);
void AppendReadableMoment(std::string& out, int year, int month, int day, int hours, int minutes,
                          int utcOffsetMinutes);

}  // namespace roster
