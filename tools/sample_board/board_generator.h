// Large made-up boards for benchmarks and stress runs: records spread over several named areas,
// with realistic names, descriptions, uploaders, dates, sizes and counts.
#pragma once

#include <cstdint>

#include "sample_board/board_dates.h"
#include "sample_board/board_table.h"

namespace sample_board {

// count records (0 or more), the same for the same seed and the same today. Upload dates run from
// 1985 up to today, a tenth of them in today's month; about one in fifty is password protected and
// one in a hundred is hidden (status 1).
BoardTable GenerateBoard(int count, std::uint64_t seed, const CalendarDay& today);

// Records as a damaged database holds them: empty and short dates, a name whose length byte runs
// past its field, areas outside A to Z, a size with the largest exponent.
BoardTable DamagedBoard();

}  // namespace sample_board
