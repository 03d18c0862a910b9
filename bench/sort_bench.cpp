// RunSort against std::sort: the same 162-byte records, the same predicate (RecordLess), in the
// same run. RunSort takes its items through PutItem and hands them back through GetItem; std::sort
// gets the same work: the items copied into a vector, sorted, and each copied out again.
//
// Memory: "fresh" gives every sort newly mapped pages, as a new process finds them (the C heap's
// free memory is returned to the system before each iteration, untimed, and the sort's own region
// goes back when the sort ends); "kept" lets every sort reuse the pages of the last one.
// Budgets: "default" (8 MiB, no work file) and "600000" (ten pages of 366 items, the rest in the
// work file).
#include "sort_bench.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bench_records.h"
#include "lister/list_writer.h"
#include "platform/memory.h"
#include "sort/sort_engine.h"

namespace bench {
namespace {

using lister::FileInfoRecord;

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
    if (!first && lister::RecordLess(&record, &previous)) inOrder = false;
    previous = record;
    first = false;
  }
}

bool Less(const FileInfoRecord& a, const FileInfoRecord& b) { return lister::RecordLess(&a, &b); }

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

const Records& Input(int count, Order order) {
  return order == Order::Sorted ? SortedRecords(count) : RandomRecords(count);
}

// Before an iteration of the fresh kind: every free page goes back to the system, untimed.
void ReturnFreeMemory(benchmark::State& state, Memory memory) {
  if (memory != Memory::Fresh) return;
  state.PauseTiming();
  malloc_trim(0);
  state.ResumeTiming();
}

void RunSortBenchmark(benchmark::State& state, int count, Order order, std::int32_t budget,
                      Memory memory) {
  feed = &Input(count, order);
  platform::SetMemoryBudget(budget);
  platform::KeepReleasedMemory(memory == Memory::Kept);
  // One untimed sort that checks the order and the count.
  inOrder = true;
  std::int16_t result = sortengine::RunSort(162, PutAll, lister::RecordLess, TakeAllChecked);
  if (result != sortengine::SortOk || !inOrder ||
      sortengine::LastSortStatistics().ItemCount != count) {
    state.SkipWithError("RunSort gave a wrong result");
    platform::KeepReleasedMemory(false);
    platform::ResetMemoryBudget();
    return;
  }
  long faults = 0;
  for (auto _ : state) {
    ReturnFreeMemory(state, memory);
    long before = MinorFaults();
    sortengine::RunSort(162, PutAll, lister::RecordLess, TakeAll);
    faults += MinorFaults() - before;
  }
  benchmark::DoNotOptimize(checksum);
  platform::KeepReleasedMemory(false);
  platform::ResetMemoryBudget();
  sortengine::SortStatistics statistics = sortengine::LastSortStatistics();
  const double iterations = static_cast<double>(state.iterations());
  state.counters["faults"] = static_cast<double>(faults) / iterations;
  state.counters["writes"] = static_cast<double>(statistics.PageWrites);
  state.counters["reads"] = static_cast<double>(statistics.PageReads);
  state.counters["bytes_out"] = static_cast<double>(statistics.BytesWritten);
  state.counters["bytes_in"] = static_cast<double>(statistics.BytesRead);
  state.counters["compares"] = static_cast<double>(statistics.Comparisons);
}

void StdSortBenchmark(benchmark::State& state, int count, Order order, Memory memory) {
  const Records& input = Input(count, order);
  long faults = 0;
  for (auto _ : state) {
    ReturnFreeMemory(state, memory);
    long before = MinorFaults();
    Records items(input.begin(), input.end());
    std::sort(items.begin(), items.end(), Less);
    FileInfoRecord record;
    for (const FileInfoRecord& item : items) {
      std::memcpy(&record, &item, sizeof record);
      checksum += static_cast<std::uint8_t>(record.FileName.Chars[0]) + record.Size.Bytes[1];
    }
    benchmark::DoNotOptimize(record);
    items = Records();
    faults += MinorFaults() - before;
  }
  benchmark::DoNotOptimize(checksum);
  state.counters["faults"] = static_cast<double>(faults) / static_cast<double>(state.iterations());
}

}  // namespace

const char* OrderName(Order order) { return order == Order::Sorted ? "sorted" : "random"; }
const char* MemoryName(Memory memory) { return memory == Memory::Fresh ? "fresh" : "kept"; }

std::string RunSortName(int count, Order order, std::int32_t budget, Memory memory) {
  return "RunSort/" + std::to_string(count) + "/" + OrderName(order) + "/" +
         (budget == platform::DefaultMemoryBudget ? std::string("default")
                                                  : std::to_string(budget)) +
         "/" + MemoryName(memory);
}

std::string StdSortName(int count, Order order, Memory memory) {
  return "StdSort/" + std::to_string(count) + "/" + OrderName(order) + "/" + MemoryName(memory);
}

void RegisterSortBenchmarks() {
  for (int count : SortCounts) {
    for (Order order : {Order::Random, Order::Sorted}) {
      for (Memory memory : {Memory::Fresh, Memory::Kept}) {
        benchmark::RegisterBenchmark(StdSortName(count, order, memory).c_str(), StdSortBenchmark,
                                     count, order, memory)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (std::int32_t budget : SortBudgets) {
          benchmark::RegisterBenchmark(RunSortName(count, order, budget, memory).c_str(),
                                       RunSortBenchmark, count, order, budget, memory)
              ->Unit(benchmark::kMillisecond)
              ->UseRealTime();
        }
      }
    }
  }
}

}  // namespace bench
