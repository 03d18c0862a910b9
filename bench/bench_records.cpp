// The benchmarks' records, made once per process and cut to the sizes asked for.
#include "bench_records.h"

#include <algorithm>
#include <map>
#include <random>

#include "lists/list_writer.h"
#include "sample_board/board_generator.h"

namespace bench {
namespace {

constexpr int BoardSize = 32767;
constexpr std::uint64_t BoardSeed = 1988;
const sample_board::CalendarDay BoardDay{2026, 6, 15};

// Built on the first call and kept until the process ends, so every cut below comes from one
// shuffled order. The shuffle's fixed seed repeats that order from run to run.
const sample_board::BoardTable& Board() {
  static const sample_board::BoardTable table = [] {
    sample_board::BoardTable made = sample_board::GenerateBoard(BoardSize, BoardSeed, BoardDay);
    std::mt19937 random(12345);
    std::shuffle(made.Records.begin(), made.Records.end(), random);
    return made;
  }();
  return table;
}

bool Less(const roster::FileInfoRecord& a, const roster::FileInfoRecord& b) {
  return roster::RecordLess(&a, &b);
}

}  // namespace

const Records& RandomRecords(int count) {
  static std::map<int, Records> cut;
  // Inserts an empty vector only for a count not seen before. Map nodes never move, so references
  // returned earlier stay valid as other counts are added.
  auto [place, made] = cut.try_emplace(count);
  if (made) {
    const Records& all = Board().Records;
    // A count above BoardSize is cut to it: 40000 gives 32767 records.
    place->second.assign(all.begin(), all.begin() + std::min<int>(count, BoardSize));
  }
  return place->second;
}

const Records& SortedRecords(int count) {
  static std::map<int, Records> cut;
  auto [place, made] = cut.try_emplace(count);
  if (made) {
    place->second = RandomRecords(count);
    // Records that compare equal keep their order from RandomRecords.
    std::stable_sort(place->second.begin(), place->second.end(), Less);
  }
  return place->second;
}

const roster::BoardConfig& BenchBoard() { return Board().Config; }

}  // namespace bench
