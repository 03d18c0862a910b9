// The list texts: Real6ToText for the sizes of a real board, the writing of one entry into a
// list (its text formed and its lines put into the list's buffer, written out to /dev/null), and
// the HTML page: one row, and a full board's page streamed piece by piece to /dev/null.
#include "lists_bench.h"

#include <benchmark/benchmark.h>

#include <string>

#include "bench_records.h"
#include "board/real6.h"
#include "board/records.h"
#include "lists/entry_text.h"
#include "pages/page_text.h"
#include "platform/files/text_output.h"
#include "platform/io_result.h"

namespace bench {
namespace {

constexpr int SampleCount = 4096;  // records cycled through, so no one value is measured alone

void Real6ToTextBenchmark(benchmark::State& state) {
  const Records& records = RandomRecords(SampleCount);
  std::size_t next = 0;
  for (auto _ : state) {
    std::string text = roster::Real6ToText(records[next].Size, 6);
    benchmark::DoNotOptimize(text.data());
    next = (next + 1) % records.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void AppendEntryBenchmark(benchmark::State& state) {
  const Records& records = RandomRecords(SampleCount);
  const bool threeLines = state.range(0) == 3;
  const roster::PasswordMarkText mark("    ");
  std::string text;
  std::size_t next = 0;
  for (auto _ : state) {
    text.clear();
    roster::AppendEntry(text, records[next], mark, threeLines);
    benchmark::DoNotOptimize(text.data());
    next = (next + 1) % records.size();
  }
  state.SetItemsProcessed(state.iterations());
}

// One entry as WriteLists writes it: formed, then its lines into the list's buffer.
void WriteEntryBenchmark(benchmark::State& state) {
  const Records& records = RandomRecords(SampleCount);
  platform::TextFileOut list;
  platform::CreateTextFile(list, "/dev/null");
  if (platform::TakeIoResult() != 0) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  const roster::PasswordMarkText mark("    ");
  std::string text;
  std::size_t next = 0;
  for (auto _ : state) {
    text.clear();
    roster::AppendEntry(text, records[next], mark, false);
    platform::WriteTextLines(list, text);
    next = (next + 1) % records.size();
  }
  platform::CloseTextFile(list);
  platform::TakeIoResult();
  state.SetItemsProcessed(state.iterations());
}

void AppendPageRowBenchmark(benchmark::State& state) {
  const Records& records = RandomRecords(SampleCount);
  const bool threeLines = state.range(0) == 3;
  std::string text;
  std::size_t next = 0;
  for (auto _ : state) {
    text.clear();
    roster::AppendPageRow(text, records[next], threeLines, "row");
    benchmark::DoNotOptimize(text.data());
    next = (next + 1) % records.size();
  }
  state.SetItemsProcessed(state.iterations());
}

// A whole page of a full board: tallied, then every piece formed and written out as it comes.
void WritePageBenchmark(benchmark::State& state) {
  const Records& records = SortedRecords(32767);
  const roster::BoardConfig& board = BenchBoard();
  platform::TextFileOut page;
  platform::CreateTextFile(page, "/dev/null");
  if (platform::TakeIoResult() != 0) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  std::string piece;
  std::size_t pageBytes = 0;
  for (auto _ : state) {
    roster::PageTally tally;
    for (const roster::FileInfoRecord& record : records)
      roster::AddToTally(tally, record.Area, record.Size);
    pageBytes = 0;
    piece.clear();
    roster::AppendPageStart(piece, {.Heading = "Bench board"}, tally, board);
    roster::PageSection section;
    for (const roster::FileInfoRecord& record : records) {
      pageBytes += piece.size();
      platform::WriteTextLines(page, piece);
      piece.clear();
      roster::AppendPageEntry(piece, section, record, board, false,
                              roster::RowAnchor(record.Area, record.FileName, 1));
    }
    roster::AppendPageFinish(piece, section);
    pageBytes += piece.size();
    platform::WriteTextLines(page, piece);
  }
  platform::CloseTextFile(page);
  platform::TakeIoResult();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pageBytes));
  state.counters["page_bytes"] = static_cast<double>(pageBytes);
}

}  // namespace

void RegisterListBenchmarks() {
  benchmark::RegisterBenchmark("Real6ToText", Real6ToTextBenchmark);
  benchmark::RegisterBenchmark("AppendEntry", AppendEntryBenchmark)
      ->ArgName("lines")
      ->Arg(2)
      ->Arg(3);
  benchmark::RegisterBenchmark("WriteEntry", WriteEntryBenchmark);
  benchmark::RegisterBenchmark("AppendPageRow", AppendPageRowBenchmark)
      ->ArgName("lines")
      ->Arg(2)
      ->Arg(3);
  benchmark::RegisterBenchmark("WritePage", WritePageBenchmark)->Unit(benchmark::kMillisecond);
}

}  // namespace bench
