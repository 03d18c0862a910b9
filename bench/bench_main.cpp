// The benchmark program: runs the benchmarks in a temporary directory (the sort's work file goes
// there), then prints for every sort case RunSort's time beside std::sort's on the same items,
// their ratio against its target, and the page traffic of the work file.
//
//   build-bench/bench/roster_bench [--benchmark_filter=REGEX] [--benchmark_repetitions=N] ...
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lists_bench.h"
#include "sort_bench.h"
#include "text_bench.h"

namespace {

constexpr double InMemoryTarget = 2.0;   // RunSort / std::sort, no work file
constexpr double WorkFileTarget = 10.0;  // RunSort / std::sort, the 600,000-byte budget

struct Measured {
  benchmark::UserCounters Counters;
  bool FromMedian = false;
};

// The console's report, and a copy of every result for the summary: the median when the runs
// were repeated, else the one run.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred) continue;
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      Measured& measured = results_[run.run_name.function_name];
      if (measured.FromMedian && !median) continue;
      measured = Measured{run.counters, median};
    }
  }

  void PrintSummary() const {
    using namespace bench;
    bool any = false;
    for (int count : SortCounts) {
      for (Order order : {Order::Random, Order::Sorted}) {
        for (std::int32_t budget : SortBudgets) {
          for (Memory memory : {Memory::Fresh, Memory::Kept}) {
            auto found = results_.find(SortName(count, order, budget, memory));
            if (found == results_.end()) continue;
            if (!any) {
              std::printf(
                  "\nRunSort against std::sort (same items and predicate, timed in turn in every "
                  "iteration; medians)\n%6s %6s %8s %6s %11s %11s %6s %7s %7s %7s %12s %12s\n",
                  "items", "order", "budget", "memory", "RunSort ms", "std::sort", "ratio",
                  "target", "writes", "reads", "bytes out", "bytes in");
              any = true;
            }
            const benchmark::UserCounters& counters = found->second.Counters;
            auto counter = [&counters](const char* name) {
              auto named = counters.find(name);
              return named == counters.end() ? 0.0 : named->second.value;
            };
            double target =
                budget == platform::DefaultMemoryBudget ? InMemoryTarget : WorkFileTarget;
            double ratio = counter("ratio");
            std::printf(
                "%6d %6s %8s %6s %11.3f %11.3f %6.2f %4.0fx %-2s %7.0f %7.0f %12.0f %12.0f\n",
                count, OrderName(order), BudgetName(budget), MemoryName(memory),
                counter("runsort_ms"), counter("stdsort_ms"), ratio, target,
                ratio <= target ? "ok" : "NO", counter("writes"), counter("reads"),
                counter("bytes_out"), counter("bytes_in"));
          }
        }
      }
    }
  }

 private:
  std::map<std::string, Measured> results_;
};

}  // namespace

int main(int argc, char** argv) {
  // Freed memory stays with the process unless a benchmark gives it back itself (the "fresh"
  // cases), so that "kept" means kept for every allocation size.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);

  char pattern[] = "/tmp/roster-bench-XXXXXX";
  const char* directory = mkdtemp(pattern);
  if (directory == nullptr || chdir(directory) != 0) {
    std::perror("roster_bench: temporary directory");
    return 1;
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RegisterSortBenchmarks();
  bench::RegisterListBenchmarks();
  bench::RegisterTextBenchmarks();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();

  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(directory, ignored);
  return 0;
}
