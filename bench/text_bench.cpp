// AppendCp437Html over the texts that the pages show of every record of a generated board (its
// name and both description lines, mostly plain ASCII), and over random bytes of every value.
#include "text_bench.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench_records.h"
#include "board/records.h"
#include "text/cp437.h"

namespace bench {
namespace {

constexpr int SampleCount = 4096;  // records cycled through, as in the list benchmarks

// The texts that a page row escapes, one after another.
std::vector<std::string> BoardTexts() {
  std::vector<std::string> texts;
  for (const roster::FileInfoRecord& record : RandomRecords(SampleCount)) {
    texts.emplace_back(record.FileName.View());
    texts.emplace_back(record.Description1.View());
    texts.emplace_back(record.Description2.View());
  }
  return texts;
}

// Texts of the same lengths as the board's, of random bytes of every value.
std::vector<std::string> RandomByteTexts() {
  std::vector<std::string> texts = BoardTexts();
  std::mt19937 random(1988);
  for (std::string& text : texts)
    for (char& c : text) c = static_cast<char>(random() % 256);
  return texts;
}

void EscapeBenchmark(benchmark::State& state, const std::vector<std::string>& texts) {
  std::int64_t bytes = 0;
  for (const std::string& text : texts) bytes += static_cast<std::int64_t>(text.size());
  std::string out;
  out.reserve(64 * 1024);
  for (auto _ : state) {
    out.clear();
    for (const std::string& text : texts) text::AppendCp437Html(out, text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BoardTextBenchmark(benchmark::State& state) {
  static const std::vector<std::string> texts = BoardTexts();
  EscapeBenchmark(state, texts);
}

void RandomBytesBenchmark(benchmark::State& state) {
  static const std::vector<std::string> texts = RandomByteTexts();
  EscapeBenchmark(state, texts);
}

}  // namespace

void RegisterTextBenchmarks() {
  benchmark::RegisterBenchmark("AppendCp437Html/board", BoardTextBenchmark);
  benchmark::RegisterBenchmark("AppendCp437Html/random_bytes", RandomBytesBenchmark);
}

}  // namespace bench
