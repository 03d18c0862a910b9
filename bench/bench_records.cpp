// The benchmarks' records, made once per process and cut to the sizes asked for.
#include "bench_records.h"

#include <algorithm>
#include <map>
#include <random>

#include "board/board_generator.h"
#include "lister/list_writer.h"

namespace bench {
namespace {

constexpr int BoardSize = 32767;
constexpr std::uint64_t BoardSeed = 1988;
const board::CalendarDay BoardDay{2026, 6, 15};

const board::BoardTable& Board() {
  static const board::BoardTable table = [] {
    board::BoardTable made = board::GenerateBoard(BoardSize, BoardSeed, BoardDay);
    std::mt19937 random(12345);
    std::shuffle(made.Records.begin(), made.Records.end(), random);
    return made;
  }();
  return table;
}

bool Less(const lister::FileInfoRecord& a, const lister::FileInfoRecord& b) {
  return lister::RecordLess(&a, &b);
}

}  // namespace

const Records& RandomRecords(int count) {
  static std::map<int, Records> cut;
  auto [place, made] = cut.try_emplace(count);
  if (made) {
    const Records& all = Board().Records;
    place->second.assign(all.begin(), all.begin() + std::min<int>(count, BoardSize));
  }
  return place->second;
}

const Records& SortedRecords(int count) {
  static std::map<int, Records> cut;
  auto [place, made] = cut.try_emplace(count);
  if (made) {
    place->second = RandomRecords(count);
    std::stable_sort(place->second.begin(), place->second.end(), Less);
  }
  return place->second;
}

const lister::BoardConfig& BenchBoard() { return Board().Config; }

}  // namespace bench
