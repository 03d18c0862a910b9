// Records for the benchmarks: a made-up board of realistic records (the sample-board tool's
// generator with a fixed seed and a fixed day), in random order or already in list order.
#pragma once

#include <vector>

#include "board/records.h"

namespace bench {

using Records = std::vector<roster::FileInfoRecord>;

// The first count records of the board, in random order (the same every run).
const Records& RandomRecords(int count);
// The same records put in RecordLess order beforehand.
const Records& SortedRecords(int count);
// The board's configuration (area names).
const roster::BoardConfig& BenchBoard();

}  // namespace bench
