// RunSort against std::sort: the same 162-byte records, the same predicate (RecordLess), in the
// same run. RunSort takes its items through PutItem and hands them back through GetItem; std::sort
// gets the same work: the items copied into a vector, sorted, and each copied out again.
//
// Every iteration times one RunSort and one std::sort, one after the other (which comes first
// alternates), so that both meet the same machine: the benchmark's time is RunSort's, and the
// counters give the medians of both and of their ratio, iteration by iteration.
//
// Memory: "fresh" gives every sort newly mapped pages, as a new process finds them (the C heap's
// free memory is returned to the system before each sort, untimed, and the sort's own region
// goes back when the sort ends); "kept" lets every sort reuse the pages of the last one.
// Budgets: "default" (8 MiB, no work file) and "600000" (ten pages of 366 items, the rest in the
// work file).
//
// SortKeys/... times the list writer's way through the sort against the same std::sort of the
// 162-byte records: the records copied into an array in input order, a 16-byte key for each put
// (MakeSortKey) and sorted (SortKeys: the quicksort with SortKeyLess inlined), and each record
// fetched back from the array by its key's place, the records of the next keys prefetched a few
// keys ahead. At the 600,000-byte budget all 32767 keys fit the buffers, so the work file is not
// used.
#include "sort_bench.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench_records.h"
#include "lists/list_writer.h"
#include "platform/memory.h"
#include "sort/sort_engine.h"

namespace bench {
namespace {

using roster::FileInfoRecord;
using Clock = std::chrono::steady_clock;

const Records* feed = nullptr;  // the items that the input procedure puts
std::uint64_t checksum = 0;     // folds every item taken back, so no copy is left out
bool inOrder = true;            // the output procedure's check of its order
FileInfoRecord previous;

void PutAll() {
  for (const FileInfoRecord& record : *feed) sortengine::PutItem(&record);
}

void TakeAll() {
  FileInfoRecord record;
  while (!sortengine::SortDone()) {
    sortengine::GetItem(&record);
    checksum += static_cast<std::uint8_t>(record.FileName.Chars[0]) + record.Size.Bytes[1];
  }
}

void TakeAllChecked() {
  FileInfoRecord record;
  bool first = true;
  while (!sortengine::SortDone()) {
    sortengine::GetItem(&record);
    if (!first && roster::RecordLess(&record, &previous)) inOrder = false;
    previous = record;
    first = false;
  }
}

bool Less(const FileInfoRecord& a, const FileInfoRecord& b) { return roster::RecordLess(&a, &b); }

// The key path: the array of the records, the keys taken ahead.
FileInfoRecord* keyed = nullptr;
constexpr int KeysAhead = 8;

void PutKeys() {
  std::int32_t index = 0;
  for (const FileInfoRecord& record : *feed) {
    std::memcpy(&keyed[index], &record, sizeof record);
    const roster::SortKey key = roster::MakeSortKey(keyed[index], index);
    sortengine::PutItem(&key);
    ++index;
  }
}

// Hands each record fetched by its key, in the order of the sort, to take.
template <typename Take>
void TakeByKeys(Take take) {
  roster::SortKey ahead[KeysAhead];
  int oldest = 0;
  int held = 0;
  while (true) {
    while (held < KeysAhead && !sortengine::SortDone()) {
      roster::SortKey& key = ahead[(oldest + held) % KeysAhead];
      sortengine::GetItem(&key);
      const char* at = reinterpret_cast<const char*>(&keyed[roster::SortKeyIndex(key)]);
      __builtin_prefetch(at);
      __builtin_prefetch(at + 64);
      __builtin_prefetch(at + 128);
      __builtin_prefetch(at + sizeof(FileInfoRecord) - 1);
      ++held;
    }
    if (held == 0) break;
    const roster::SortKey key = ahead[oldest];
    oldest = (oldest + 1) % KeysAhead;
    --held;
    take(keyed[roster::SortKeyIndex(key)]);
  }
}

void TakeKeys() {
  FileInfoRecord record;
  TakeByKeys([&record](const FileInfoRecord& fetched) {
    std::memcpy(&record, &fetched, sizeof record);
    checksum += static_cast<std::uint8_t>(record.FileName.Chars[0]) + record.Size.Bytes[1];
  });
}

std::int32_t keysTaken = 0;
void TakeKeysChecked() {
  keysTaken = 0;
  TakeByKeys([](const FileInfoRecord& record) {
    if (keysTaken > 0 && roster::RecordLess(&record, &previous)) inOrder = false;
    previous = record;
    ++keysTaken;
  });
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

const Records& Input(int count, Order order) {
  return order == Order::Sorted ? SortedRecords(count) : RandomRecords(count);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Timed {
  double Seconds;
  long Faults;
};

// One sort of the given kind, timed; for fresh memory the C heap's free pages go back first.
template <typename Sort>
Timed TimeOne(Memory memory, Sort sort) {
  if (memory == Memory::Fresh) {
    malloc_trim(0);
    platform::ReleaseRecordArea();
  }
  long faults = MinorFaults();
  Clock::time_point start = Clock::now();
  sort();
  Clock::time_point end = Clock::now();
  return {std::chrono::duration<double>(end - start).count(), MinorFaults() - faults};
}

void SortBenchmark(benchmark::State& state, int count, Order order, std::int32_t budget,
                   Memory memory, bool keys) {
  feed = &Input(count, order);
  const Records& input = *feed;
  platform::ScopedMemoryBudget budgetInForce(budget, memory == Memory::Kept);
  // The records' array of the key path, as a run takes it: kept for every sort, or made anew for
  // each (given back untimed, as the C heap's free pages are).
  const std::size_t arrayBytes = sizeof(FileInfoRecord) * static_cast<std::size_t>(count);
  platform::ReleaseRecordArea();
  keyed = static_cast<FileInfoRecord*>(platform::RecordArea(arrayBytes, arrayBytes));
  // One untimed sort that checks the order and the count.
  inOrder = true;
  std::int16_t result = keys ? sortengine::RunSortWith(roster::SortKeySize, PutKeys,
                                                       roster::SortKeys, TakeKeysChecked)
                             : sortengine::RunSort(162, PutAll, roster::RecordLess, TakeAllChecked);
  if (result != sortengine::SortOk || !inOrder ||
      sortengine::LastSortStatistics().ItemCount != count || (keys && keysTaken != count)) {
    state.SkipWithError("RunSort gave a wrong result");
    return;
  }

  auto runSort = [keys, arrayBytes] {
    if (!keys) {
      sortengine::RunSort(162, PutAll, roster::RecordLess, TakeAll);
    } else {
      keyed = static_cast<FileInfoRecord*>(platform::RecordArea(arrayBytes, arrayBytes));
      sortengine::RunSortWith(roster::SortKeySize, PutKeys, roster::SortKeys, TakeKeys);
    }
  };
  auto stdSort = [&input] {
    Records items(input.begin(), input.end());
    std::sort(items.begin(), items.end(), Less);
    FileInfoRecord record;
    for (const FileInfoRecord& item : items) {
      std::memcpy(&record, &item, sizeof record);
      checksum += static_cast<std::uint8_t>(record.FileName.Chars[0]) + record.Size.Bytes[1];
    }
    benchmark::DoNotOptimize(record);
  };
  std::vector<double> runSortTimes;
  std::vector<double> stdSortTimes;
  std::vector<double> ratios;
  long runSortFaults = 0;
  long stdSortFaults = 0;
  bool runSortFirst = true;
  for (auto _ : state) {
    Timed ours{};
    Timed limit{};
    if (runSortFirst) {
      ours = TimeOne(memory, runSort);
      limit = TimeOne(memory, stdSort);
    } else {
      limit = TimeOne(memory, stdSort);
      ours = TimeOne(memory, runSort);
    }
    runSortFirst = !runSortFirst;
    state.SetIterationTime(ours.Seconds);
    runSortTimes.push_back(ours.Seconds);
    stdSortTimes.push_back(limit.Seconds);
    ratios.push_back(ours.Seconds / limit.Seconds);
    runSortFaults += ours.Faults;
    stdSortFaults += limit.Faults;
  }
  benchmark::DoNotOptimize(checksum);

  sortengine::SortStatistics statistics = sortengine::LastSortStatistics();
  const double iterations = static_cast<double>(state.iterations());
  state.counters["runsort_ms"] = Median(runSortTimes) * 1e3;
  state.counters["stdsort_ms"] = Median(stdSortTimes) * 1e3;
  state.counters["ratio"] = Median(ratios);
  state.counters["faults"] = static_cast<double>(runSortFaults) / iterations;
  state.counters["std_faults"] = static_cast<double>(stdSortFaults) / iterations;
  state.counters["writes"] = static_cast<double>(statistics.PageWrites);
  state.counters["reads"] = static_cast<double>(statistics.PageReads);
  state.counters["bytes_out"] = static_cast<double>(statistics.BytesWritten);
  state.counters["bytes_in"] = static_cast<double>(statistics.BytesRead);
  state.counters["compares"] = static_cast<double>(statistics.Comparisons);
}

}  // namespace

const char* OrderName(Order order) { return order == Order::Sorted ? "sorted" : "random"; }
const char* MemoryName(Memory memory) { return memory == Memory::Fresh ? "fresh" : "kept"; }
const char* BudgetName(std::int32_t budget) {
  return budget == platform::DefaultMemoryBudget ? "default" : "600000";
}

namespace {

// What follows "Sort/" or "SortKeys/" in the names: "32767/random/default/fresh".
std::string SortCaseName(int count, Order order, std::int32_t budget, Memory memory) {
  return std::to_string(count) + "/" + OrderName(order) + "/" + BudgetName(budget) + "/" +
         MemoryName(memory);
}

// The name of the benchmark of the key path against the same std::sort.
std::string SortKeysName(int count, Order order, std::int32_t budget, Memory memory) {
  return "SortKeys/" + SortCaseName(count, order, budget, memory);
}

}  // namespace

std::string SortName(int count, Order order, std::int32_t budget, Memory memory) {
  return "Sort/" + SortCaseName(count, order, budget, memory);
}

void RegisterSortBenchmarks() {
  for (int count : SortCounts) {
    for (Order order : {Order::Random, Order::Sorted}) {
      for (std::int32_t budget : SortBudgets) {
        for (Memory memory : {Memory::Fresh, Memory::Kept}) {
          benchmark::RegisterBenchmark(SortName(count, order, budget, memory).c_str(),
                                       SortBenchmark, count, order, budget, memory, false)
              ->Unit(benchmark::kMillisecond)
              ->UseManualTime();
          benchmark::RegisterBenchmark(SortKeysName(count, order, budget, memory).c_str(),
                                       SortBenchmark, count, order, budget, memory, true)
              ->Unit(benchmark::kMillisecond)
              ->UseManualTime();
        }
      }
    }
  }
}

}  // namespace bench
