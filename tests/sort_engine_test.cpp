// Tests of the sort engine as its caller sees it: sizing, result codes, the
// work file, fault handling, and the exact order the paged quicksort gives at every memory budget.
#include "sort/sort_engine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "platform/files/open_files.h"
#include "platform/io_result.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "sort/quicksort_body.h"
#include "test_support.h"

namespace {

using namespace sortengine;

constexpr int TestItemSize = 162;  // the list generator's FileInfoRecord

// An opaque item of 162 bytes: a key that the predicate looks at, a serial that tells equal items
// apart, and filler bytes derived from the serial to check that whole items travel.
struct TestItem {
  std::array<std::uint8_t, TestItemSize> Bytes{};

  std::uint32_t Key() const { return Field(0); }
  std::uint32_t Serial() const { return Field(4); }
  std::uint32_t Field(int at) const {
    std::uint32_t value;
    std::memcpy(&value, Bytes.data() + at, sizeof value);
    return value;
  }
  bool operator==(const TestItem& other) const { return Bytes == other.Bytes; }
};

TestItem MakeItem(std::uint32_t key, std::uint32_t serial) {
  TestItem item;
  std::memcpy(item.Bytes.data(), &key, sizeof key);
  std::memcpy(item.Bytes.data() + 4, &serial, sizeof serial);
  for (int k = 8; k < TestItemSize; ++k) {
    item.Bytes[k] = static_cast<std::uint8_t>(serial * 31u + static_cast<std::uint32_t>(k) * 7u);
  }
  return item;
}

std::vector<TestItem> RandomItems(int count, std::uint32_t keyRange, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<TestItem> items;
  items.reserve(count);
  for (int n = 0; n < count; ++n) {
    items.push_back(
        MakeItem(static_cast<std::uint32_t>(random() % keyRange), static_cast<std::uint32_t>(n)));
  }
  return items;
}

bool KeyOrder(const std::uint8_t* first, const std::uint8_t* second) {
  std::uint32_t a;
  std::uint32_t b;
  std::memcpy(&a, first, sizeof a);
  std::memcpy(&b, second, sizeof b);
  return a < b;
}

// The engine's quicksort written plainly over a vector, with recursion: the order in which
// disjoint ranges are worked on does not change the result, so this gives the permutation the
// engine must give, and the same number of predicate calls (added to comparisons).
template <typename Item, typename Less>
void ReferenceQuickSort(std::vector<Item>& items, int l, int r, Less less,
                        std::int64_t& comparisons) {
  do {  // the whole range is partitioned even when it is one item
    int i = l;
    int j = r;
    Item pivot = items[(i + j) / 2];
    do {
      while (++comparisons, less(items[i], pivot)) ++i;
      while (++comparisons, less(pivot, items[j])) --j;
      if (i <= j) {
        if (i != j) std::swap(items[i], items[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) ReferenceQuickSort(items, l, j, less, comparisons);
    l = i;
  } while (l < r);
}

// Sorts all the items; returns the number of predicate calls.
template <typename Item, typename Less>
std::int64_t ReferenceQuickSort(std::vector<Item>& items, Less less) {
  std::int64_t comparisons = 0;
  if (!items.empty()) {
    ReferenceQuickSort(items, 0, static_cast<int>(items.size()) - 1, less, comparisons);
  }
  return comparisons;
}

std::vector<TestItem> ReferenceSorted(std::vector<TestItem> items, std::int64_t* comparisons) {
  std::int64_t count = ReferenceQuickSort(items, [](const TestItem& first, const TestItem& second) {
    return KeyOrder(first.Bytes.data(), second.Bytes.data());
  });
  if (comparisons != nullptr) *comparisons = count;
  return items;
}

// The caller's side of a sort: what to put, what came out, what was called.
struct CallerState {
  std::vector<TestItem> Input;
  std::vector<TestItem> Output;
  std::function<void(int)> AfterPut;  // index of the item just put
  std::function<void()> BeforeOutput;
  std::function<void(int)> AfterGet;  // index of the item just taken
  bool InputCalled = false;
  bool OutputCalled = false;
  bool SortDoneAtOutputStart = false;
  std::int64_t LessCalls = 0;
  const void* LastPivot = nullptr;
  bool PivotAlwaysAnArgument = true;
};
CallerState Caller;

void InputItems() {
  Caller.InputCalled = true;
  for (std::size_t n = 0; n < Caller.Input.size(); ++n) {
    PutItem(Caller.Input[n].Bytes.data());
    if (Caller.AfterPut) Caller.AfterPut(static_cast<int>(n));
  }
}

bool ItemLess(const void* first, const void* second) {
  ++Caller.LessCalls;
  // One of the two is the pivot copy, the same block all through the sort.
  if (Caller.LastPivot == nullptr) {
    Caller.LastPivot = second;  // the first call is Less(item i, pivot copy)
  } else if (first != Caller.LastPivot && second != Caller.LastPivot) {
    Caller.PivotAlwaysAnArgument = false;
  }
  return KeyOrder(static_cast<const std::uint8_t*>(first),
                  static_cast<const std::uint8_t*>(second));
}

void OutputItems() {
  Caller.OutputCalled = true;
  Caller.SortDoneAtOutputStart = SortDone();
  if (Caller.BeforeOutput) Caller.BeforeOutput();
  while (!SortDone()) {
    TestItem item;
    GetItem(item.Bytes.data());
    Caller.Output.push_back(item);
    if (Caller.AfterGet) Caller.AfterGet(static_cast<int>(Caller.Output.size()) - 1);
  }
}

std::int16_t Sort(const std::vector<TestItem>& input) {
  Caller.Input = input;
  return RunSort(TestItemSize, InputItems, ItemLess, OutputItems);
}

bool WorkFileExists() { return std::filesystem::exists(WorkFileName); }
std::int64_t WorkFileSize() {
  return static_cast<std::int64_t>(std::filesystem::file_size(WorkFileName));
}
std::vector<std::uint8_t> FileBytes(const std::string& name) {
  const std::string bytes = testing_support::ReadWholeFile(name);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Every test runs in a fresh directory of its own, as the work file lives in the current one.
class SortEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::TakeIoResult();
    Caller = CallerState{};
  }
  void TearDown() override {
    platform::TakeIoResult();
    Caller = CallerState{};
  }

  testing_support::WorkingDirectory Directory;
};

// Budget 10,000: three buffers of 2,432 bytes (19 blocks) holding 15 items each, 45 in memory.
constexpr std::int32_t SmallBudget = 10000;
constexpr std::int64_t SmallPageBytes = 2432;

// --- Sizing -------------------------------------------------------------------------------------

struct SizingRow {
  std::int32_t Budget;
  std::int32_t BufferCount;
  std::int32_t PageBlocks;
  std::int32_t PageBytes;
  std::int32_t ItemsPerPage;
};

// The sizing table for an ItemSize of 162, and the default budget.
const SizingRow SizingTable[] = {
    {3092, 3, 2, 256, 1},
    {10000, 3, 19, 2432, 15},
    {100000, 3, 252, 32256, 199},
    {200000, 4, 384, 49152, 303},
    {500000, 8, 484, 61952, 382},
    {600000, 10, 464, 59392, 366},
    {platform::DefaultMemoryBudget, 128, 508, 65024, 401},
};

TEST_F(SortEngineTest, SizingFollowsTheTable) {
  for (const SizingRow& row : SizingTable) {
    SCOPED_TRACE(row.Budget);
    SortSizing sizing = ComputeSizing(row.Budget, TestItemSize);
    EXPECT_EQ(sizing.Result, SortOk);
    EXPECT_EQ(sizing.BufferCount, row.BufferCount);
    EXPECT_EQ(sizing.PageBlocks, row.PageBlocks);
    EXPECT_EQ(sizing.PageBytes, row.PageBytes);
    EXPECT_EQ(sizing.ItemsPerPage, row.ItemsPerPage);
  }
  EXPECT_EQ(ComputeSizing(3091, TestItemSize).Result, SortNoRoom);
  EXPECT_EQ(ComputeSizing(0, TestItemSize).Result, SortNoRoom);
  EXPECT_EQ(ComputeSizing(-100000, TestItemSize).Result, SortNoRoom);
  EXPECT_EQ(ComputeSizing(100000, 1).Result, SortBadItemSize);
  EXPECT_EQ(ComputeSizing(100000, 0).Result, SortBadItemSize);
  EXPECT_EQ(ComputeSizing(100000, -7).Result, SortBadItemSize);
}

TEST_F(SortEngineTest, SizingRulesAtTheirEdges) {
  // 20 blocks or fewer are kept as they are; above 20 they are rounded down to a multiple of 4.
  SortSizing twenty = ComputeSizing(2 * 2 + 2000 + 3 * 20 * 128 + 127, 2);
  EXPECT_EQ(twenty.PageBlocks, 20);
  SortSizing twentyThree = ComputeSizing(2 * 2 + 2000 + 3 * 23 * 128, 2);
  EXPECT_EQ(twentyThree.PageBlocks, 20);
  SortSizing twentyFour = ComputeSizing(2 * 2 + 2000 + 3 * 24 * 128, 2);
  EXPECT_EQ(twentyFour.PageBlocks, 24);
  // A of exactly 65534 x 3 gives a fourth buffer; pages never pass 508 blocks.
  SortSizing four = ComputeSizing(2 * 2 + 2000 + 3 * 65534, 2);
  EXPECT_EQ(four.BufferCount, 4);
  EXPECT_LE(four.PageBlocks, 508);
  for (std::int32_t budget = 3000; budget < 3'000'000; budget += 997) {
    SortSizing sizing = ComputeSizing(budget, 2);
    ASSERT_LE(sizing.PageBlocks, 508) << budget;
    ASSERT_GE(sizing.BufferCount, 3) << budget;
  }
  // An item of the largest size fits a page only when a page is that big.
  EXPECT_EQ(ComputeSizing(200000, 32767).Result, SortOk);
  EXPECT_EQ(ComputeSizing(200000, 32767).ItemsPerPage, 1);
  EXPECT_EQ(ComputeSizing(INT32_MAX, 162).Result, SortOk);
}

TEST_F(SortEngineTest, EachBudgetHoldsItsItemsInMemoryAndOneMoreSpills) {
  for (const SizingRow& row : SizingTable) {
    SCOPED_TRACE(row.Budget);
    const int held = row.BufferCount * row.ItemsPerPage;
    if (held > MaxItems) continue;
    for (int extra = 0; extra <= 1; ++extra) {
      Caller = CallerState{};
      platform::ScopedMemoryBudget memory(row.Budget);
      std::vector<TestItem> input = RandomItems(held + extra, 50, 7);
      ASSERT_EQ(Sort(input), SortOk);
      SortStatistics statistics = LastSortStatistics();
      EXPECT_EQ(statistics.Sizing.BufferCount, row.BufferCount);
      EXPECT_EQ(statistics.Sizing.PageBytes, row.PageBytes);
      EXPECT_EQ(statistics.Sizing.ItemsPerPage, row.ItemsPerPage);
      EXPECT_EQ(statistics.ItemCount, held + extra);
      EXPECT_EQ(statistics.WorkFileCreated, extra == 1);
      if (extra == 0) {
        EXPECT_EQ(statistics.PageWrites, 0);
        EXPECT_EQ(statistics.PageReads, 0);
      }
      EXPECT_EQ(Caller.Output, ReferenceSorted(input, nullptr));
      EXPECT_FALSE(WorkFileExists());
    }
  }
}

// --- Result codes -------------------------------------------------------------------------------

TEST_F(SortEngineTest, ItemSizeBelowTwoGivesEightAndCallsNothing) {
  for (std::int16_t size :
       {std::int16_t{1}, std::int16_t{0}, std::int16_t{-1}, std::int16_t{-32768}}) {
    Caller = CallerState{};
    std::int32_t freeBefore = platform::LargestFreeBlock();
    EXPECT_EQ(RunSort(size, InputItems, ItemLess, OutputItems), SortBadItemSize);
    EXPECT_FALSE(Caller.InputCalled);
    EXPECT_FALSE(Caller.OutputCalled);
    EXPECT_EQ(Caller.LessCalls, 0);
    EXPECT_TRUE(SortDone());
    EXPECT_EQ(platform::LargestFreeBlock(), freeBefore);
  }
}

TEST_F(SortEngineTest, TooLittleMemoryGivesThreeAndCallsNothing) {
  platform::ScopedMemoryBudget memory(3091);
  EXPECT_EQ(Sort(RandomItems(5, 3, 1)), SortNoRoom);
  EXPECT_FALSE(Caller.InputCalled);
  EXPECT_FALSE(Caller.OutputCalled);
  EXPECT_TRUE(SortDone());
  EXPECT_EQ(platform::LargestFreeBlock(), 3091);
  EXPECT_FALSE(WorkFileExists());
}

TEST_F(SortEngineTest, TheSmallestBudgetSortsWithOneItemPerPage) {
  platform::ScopedMemoryBudget memory(3092);
  std::vector<TestItem> input = RandomItems(200, 20, 3);
  EXPECT_EQ(Sort(input), SortOk);
  SortStatistics statistics = LastSortStatistics();
  EXPECT_EQ(statistics.Sizing.BufferCount, 3);
  EXPECT_EQ(statistics.Sizing.PageBytes, 256);
  EXPECT_EQ(statistics.Sizing.ItemsPerPage, 1);
  EXPECT_TRUE(statistics.WorkFileCreated);
  EXPECT_EQ(Caller.Output, ReferenceSorted(input, nullptr));
  EXPECT_FALSE(WorkFileExists());
  EXPECT_EQ(platform::LargestFreeBlock(), 3092);
}

TEST_F(SortEngineTest, NoItemStillCallsTheOutputProcedure) {
  EXPECT_EQ(Sort({}), SortOk);
  EXPECT_TRUE(Caller.InputCalled);
  EXPECT_TRUE(Caller.OutputCalled);
  EXPECT_TRUE(Caller.SortDoneAtOutputStart);
  EXPECT_EQ(Caller.LessCalls, 0);
  EXPECT_TRUE(Caller.Output.empty());
  EXPECT_EQ(LastSortStatistics().Comparisons, 0);
}

TEST_F(SortEngineTest, GetItemWithNoItemLeftKeepsTheCallersItem) {
  Caller.BeforeOutput = [] {
    TestItem item = MakeItem(99, 99);
    GetItem(item.Bytes.data());
    EXPECT_EQ(item, MakeItem(99, 99));
    EXPECT_TRUE(SortDone());
  };
  EXPECT_EQ(Sort({}), SortOk);
}

TEST_F(SortEngineTest, TakeThenTestWorksWithOneItem) {
  Caller.Input = {MakeItem(5, 0)};
  static TestItem taken;
  static bool doneAfterTake = false;
  auto output = [] {
    GetItem(taken.Bytes.data());
    doneAfterTake = SortDone();
  };
  EXPECT_EQ(RunSort(TestItemSize, InputItems, ItemLess, output), SortOk);
  EXPECT_EQ(taken, MakeItem(5, 0));
  EXPECT_TRUE(doneAfterTake);
}

TEST_F(SortEngineTest, TheLastItemThatFitsSortsAndTheNextGivesNine) {
  std::vector<TestItem> input = RandomItems(MaxItems, 1000, 11);
  std::int64_t comparisons = 0;
  std::vector<TestItem> expected = ReferenceSorted(input, &comparisons);
  EXPECT_EQ(Sort(input), SortOk);
  EXPECT_EQ(Caller.Output, expected);
  EXPECT_EQ(LastSortStatistics().Comparisons, comparisons);
  EXPECT_FALSE(LastSortStatistics().WorkFileCreated);

  Caller = CallerState{};
  input.push_back(MakeItem(1, 40000));
  input.push_back(MakeItem(2, 40001));
  input.push_back(MakeItem(3, 40002));
  Caller.AfterPut = [](int n) {
    if (n >= MaxItems) {
      EXPECT_TRUE(SortDone());
    }
  };
  EXPECT_EQ(Sort(input), SortTooManyItems);
  EXPECT_TRUE(Caller.InputCalled);
  EXPECT_FALSE(Caller.OutputCalled);
  EXPECT_EQ(Caller.LessCalls, 0);
  EXPECT_EQ(LastSortStatistics().ItemCount, MaxItems);
  EXPECT_TRUE(SortDone());
}

TEST_F(SortEngineTest, TooManyItemsWithAWorkFileErasesIt) {
  platform::ScopedMemoryBudget memory(100000);
  std::vector<TestItem> input = RandomItems(MaxItems + 1, 1000, 12);
  EXPECT_EQ(Sort(input), SortTooManyItems);
  EXPECT_TRUE(LastSortStatistics().WorkFileCreated);
  EXPECT_FALSE(Caller.OutputCalled);
  EXPECT_EQ(Caller.LessCalls, 0);
  EXPECT_FALSE(WorkFileExists());
}

TEST_F(SortEngineTest, AResultDoesNotCarryOver) {
  EXPECT_EQ(RunSort(1, InputItems, ItemLess, OutputItems), SortBadItemSize);
  EXPECT_TRUE(SortDone());
  std::vector<TestItem> input = RandomItems(30, 5, 2);
  EXPECT_EQ(Sort(input), SortOk);
  EXPECT_EQ(Caller.Output, ReferenceSorted(input, nullptr));

  Caller = CallerState{};
  platform::ScopedMemoryBudget memory(10000);
  {
    platform::ScopedFault fault(
        {.Operation = platform::FaultOperation::Create, .FileName = WorkFileName, .Error = EACCES});
    EXPECT_EQ(Sort(RandomItems(100, 5, 2)), SortCreateFailed);
  }
  TestItem untouched = MakeItem(7, 7);
  GetItem(untouched.Bytes.data());
  EXPECT_EQ(untouched, MakeItem(7, 7));
  EXPECT_TRUE(SortDone());

  Caller = CallerState{};
  input = RandomItems(100, 5, 3);
  EXPECT_EQ(Sort(input), SortOk);
  EXPECT_EQ(Caller.Output, ReferenceSorted(input, nullptr));
}

// --- Memory -------------------------------------------------------------------------------------

TEST_F(SortEngineTest, AllMemoryIsTakenBeforeTheInputAndGivenBackAfter) {
  for (const SizingRow& row : SizingTable) {
    SCOPED_TRACE(row.Budget);
    Caller = CallerState{};
    platform::ScopedMemoryBudget memory(row.Budget);
    static std::int32_t expectedFree;
    expectedFree = row.Budget - 2 * TestItemSize - row.BufferCount * row.PageBytes;
    Caller.BeforeOutput = [] { EXPECT_EQ(platform::LargestFreeBlock(), expectedFree); };
    Caller.Input = RandomItems(5000, 100, 5);
    // Checked at the first item and at the output only, to keep the test quick.
    Caller.AfterPut = [](int n) {
      if (n == 0 || n == 4999) {
        EXPECT_EQ(platform::LargestFreeBlock(), expectedFree);
      }
    };
    EXPECT_GE(expectedFree, 2000);
    EXPECT_EQ(RunSort(TestItemSize, InputItems, ItemLess, OutputItems), SortOk);
    EXPECT_EQ(platform::LargestFreeBlock(), row.Budget);
  }
}

TEST_F(SortEngineTest, ASortLeftByTheCallersFailureGivesItsMemoryAndWorkFileBackWhenAbandoned) {
  platform::ScopedMemoryBudget memory(SmallBudget);
  Caller.AfterGet = [](int n) {
    if (n == 10) platform::ExitRun(101);  // the caller's own failure handling ends the run
  };
  Caller.Input = RandomItems(200, 1000, 13);
  bool ended = false;
  try {
    RunSort(TestItemSize, InputItems, ItemLess, OutputItems);
  } catch (const platform::RunEnded& run) {
    ended = run.ExitCode == 101;
  }
  ASSERT_TRUE(ended);
  EXPECT_TRUE(WorkFileExists());  // the clean-up never ran
  EXPECT_LT(platform::LargestFreeBlock(), SmallBudget);
  AbandonSort();
  EXPECT_EQ(platform::LargestFreeBlock(), SmallBudget);
  EXPECT_FALSE(WorkFileExists());  // closed and erased, as the clean-up would have
  AbandonSort();                   // nothing held: nothing happens
  EXPECT_EQ(platform::LargestFreeBlock(), SmallBudget);
  platform::AbandonOpenFiles();

  // The next sort starts afresh.
  Caller = CallerState{};
  std::vector<TestItem> input = RandomItems(300, 1000, 14);
  EXPECT_EQ(Sort(input), SortOk);
  EXPECT_EQ(Caller.Output, ReferenceSorted(input, nullptr));
  EXPECT_FALSE(WorkFileExists());
  EXPECT_EQ(platform::LargestFreeBlock(), SmallBudget);
  AbandonSort();  // after a complete sort: nothing held
  EXPECT_EQ(platform::LargestFreeBlock(), SmallBudget);
}

// --- The work file ------------------------------------------------------------------------------

TEST_F(SortEngineTest, TheWorkFileAppearsAtTheFirstItemBeyondTheBuffers) {
  platform::ScopedMemoryBudget memory(SmallBudget);
  static std::vector<TestItem> input;
  input = RandomItems(75, 1000, 21);
  Caller.AfterPut = [](int n) {
    if (n < 45) {
      EXPECT_FALSE(WorkFileExists()) << n;
      return;
    }
    ASSERT_TRUE(WorkFileExists()) << n;
    if (n == 45) {
      // Filler pages 0 and 1 (zeros), then page 2 written from the last buffer.
      std::vector<std::uint8_t> bytes = FileBytes(WorkFileName);
      ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), 3 * SmallPageBytes);
      EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + 2 * SmallPageBytes,
                              [](std::uint8_t byte) { return byte == 0; }));
      for (int slot = 0; slot < 15; ++slot) {
        EXPECT_EQ(std::memcmp(bytes.data() + 2 * SmallPageBytes + slot * TestItemSize,
                              input[30 + slot].Bytes.data(), TestItemSize),
                  0)
            << slot;
      }
    }
    // One page more each time the first item of a further page arrives; a page filled last
    // (items 60 to 74) is not written during the input.
    std::int64_t pages = n < 60 ? 3 : 4;
    EXPECT_EQ(WorkFileSize(), pages * SmallPageBytes) << n;
  };
  EXPECT_EQ(Sort(input), SortOk);
  EXPECT_EQ(Caller.Output, ReferenceSorted(input, nullptr));
  EXPECT_FALSE(WorkFileExists());
  EXPECT_TRUE(LastSortStatistics().WorkFileCreated);
}

TEST_F(SortEngineTest, AStaleWorkFileIsLeftAloneWithoutASpill) {
  testing_support::WriteWholeFile(WorkFileName, "stale work file");
  platform::ScopedMemoryBudget memory(SmallBudget);
  std::vector<TestItem> input = RandomItems(45, 10, 4);
  EXPECT_EQ(Sort(input), SortOk);
  EXPECT_EQ(Caller.Output, ReferenceSorted(input, nullptr));
  ASSERT_TRUE(WorkFileExists());
  EXPECT_EQ(testing_support::ReadWholeFile(WorkFileName), "stale work file");
}

TEST_F(SortEngineTest, AStaleWorkFileIsReplacedByASpill) {
  testing_support::WriteWholeFile(WorkFileName, std::string(100000, 'x'));
  platform::ScopedMemoryBudget memory(SmallBudget);
  std::vector<TestItem> input = RandomItems(46, 10, 4);
  Caller.AfterPut = [](int n) {
    if (n == 45) {
      EXPECT_EQ(WorkFileSize(), 3 * SmallPageBytes);
    }
  };
  EXPECT_EQ(Sort(input), SortOk);
  EXPECT_EQ(Caller.Output, ReferenceSorted(input, nullptr));
  EXPECT_FALSE(WorkFileExists());
}

TEST_F(SortEngineTest, AWorkFileOverFourMegabytesKeepsEveryPageInItsPlace) {
  // 32767 items in pages of 15: 2185 pages of 19 records, record numbers up to 41,496.
  platform::ScopedMemoryBudget memory(SmallBudget);
  std::vector<TestItem> input = RandomItems(MaxItems, 5000, 31);
  Caller.AfterPut = [](int n) {
    if (n == MaxItems - 1) {
      EXPECT_EQ(WorkFileSize(), 2184 * SmallPageBytes);
    }
  };
  std::int64_t comparisons = 0;
  std::vector<TestItem> expected = ReferenceSorted(input, &comparisons);
  EXPECT_EQ(Sort(input), SortOk);
  EXPECT_EQ(Caller.Output, expected);
  SortStatistics statistics = LastSortStatistics();
  EXPECT_EQ(statistics.Comparisons, comparisons);
  EXPECT_EQ(statistics.BytesWritten, statistics.PageWrites * SmallPageBytes);
  EXPECT_EQ(statistics.BytesRead, statistics.PageReads * SmallPageBytes);
  EXPECT_GT(statistics.PageReads, 0);
  EXPECT_FALSE(WorkFileExists());
}

// --- Failures of the work file ------------------------------------------------------------------

TEST_F(SortEngineTest, AWorkFileThatCannotBeCreatedGivesTwelve) {
  testing_support::WriteWholeFile(WorkFileName, "stale");
  platform::ScopedMemoryBudget memory(SmallBudget);
  platform::ScopedFault fault(
      {.Operation = platform::FaultOperation::Create, .FileName = WorkFileName, .Error = EACCES});
  static int putCalls;
  putCalls = 0;
  Caller.AfterPut = [](int n) {
    ++putCalls;
    if (n >= 45) {
      EXPECT_TRUE(SortDone());
      EXPECT_FALSE(platform::IoResultPending());  // the engine has read and cleared it
    }
  };
  EXPECT_EQ(Sort(RandomItems(100, 10, 5)), SortCreateFailed);
  EXPECT_EQ(putCalls, 100);                       // the input procedure runs to its end
  EXPECT_EQ(LastSortStatistics().ItemCount, 46);  // the item at the failure is still counted
  EXPECT_FALSE(LastSortStatistics().WorkFileCreated);
  EXPECT_EQ(LastSortStatistics().PageWrites, 0);
  EXPECT_EQ(Caller.LessCalls, 0);
  EXPECT_FALSE(Caller.OutputCalled);
  EXPECT_FALSE(platform::IoResultPending());
  EXPECT_EQ(testing_support::ReadWholeFile(WorkFileName), "stale");  // nothing erased
}

TEST_F(SortEngineTest, AFillerWriteThatMovesNothingGivesTen) {
  platform::ScopedMemoryBudget memory(SmallBudget);
  platform::ScopedFault fault({.Operation = platform::FaultOperation::Write,
                               .FileName = WorkFileName,
                               .Effect = platform::FaultEffect::NothingMoved});
  EXPECT_EQ(Sort(RandomItems(100, 10, 6)), SortWriteFailed);
  EXPECT_EQ(LastSortStatistics().ItemCount, 46);
  EXPECT_EQ(LastSortStatistics().PageWrites, 1);
  EXPECT_EQ(Caller.LessCalls, 0);
  EXPECT_FALSE(Caller.OutputCalled);
  EXPECT_FALSE(platform::IoResultPending());
  EXPECT_FALSE(WorkFileExists());  // created, so erased
}

// The page writes of the input phase of a sort, counted in a run without faults.
std::int64_t InputPageWrites(const std::vector<TestItem>& input) {
  static std::int64_t writes;
  Caller = CallerState{};
  Caller.AfterPut = [last = static_cast<int>(input.size()) - 1](int n) {
    if (n == last) writes = LastSortStatistics().PageWrites;
  };
  EXPECT_EQ(Sort(input), SortOk);
  Caller = CallerState{};
  return writes;
}

TEST_F(SortEngineTest, AFailedWriteInTheSortGivesTenAndLeavesTheErrorPending) {
  platform::ScopedMemoryBudget memory(SmallBudget);
  std::vector<TestItem> input = RandomItems(200, 1000, 7);
  std::int64_t inputWrites = InputPageWrites(input);
  EXPECT_EQ(inputWrites, 13);  // 2 filler pages and pages 2 to 12
  platform::ScopedFault fault({.Operation = platform::FaultOperation::Write,
                               .FileName = WorkFileName,
                               .Occurrence = static_cast<int>(inputWrites) + 1,
                               .Error = EIO});
  EXPECT_EQ(Sort(input), SortWriteFailed);
  EXPECT_EQ(LastSortStatistics().PageWrites, inputWrites + 1);
  EXPECT_FALSE(Caller.OutputCalled);
  EXPECT_TRUE(SortDone());
  EXPECT_FALSE(WorkFileExists());  // the close and the erase still take place
  EXPECT_EQ(platform::TakeIoResult(), platform::FailureWriteFault);  // left for the caller's check
}

TEST_F(SortEngineTest, AReadThatMovesNothingInTheSortGivesEleven) {
  platform::ScopedMemoryBudget memory(SmallBudget);
  platform::ScopedFault fault({.Operation = platform::FaultOperation::Read,
                               .FileName = WorkFileName,
                               .Occurrence = 3,
                               .Effect = platform::FaultEffect::NothingMoved});
  EXPECT_EQ(Sort(RandomItems(200, 1000, 8)), SortReadFailed);
  EXPECT_EQ(LastSortStatistics().PageReads, 3);
  EXPECT_FALSE(Caller.OutputCalled);
  EXPECT_FALSE(platform::IoResultPending());
  EXPECT_FALSE(WorkFileExists());
  EXPECT_GT(Caller.LessCalls, 0);
}

TEST_F(SortEngineTest, AFailedReadInTheOutputEndsItAfterTheItemInHand) {
  platform::ScopedMemoryBudget memory(SmallBudget);
  std::vector<TestItem> input = RandomItems(200, 1000, 9);
  std::vector<TestItem> expected = ReferenceSorted(input, nullptr);
  static std::int64_t readsAtArm;
  static int failedAt;
  failedAt = -1;
  std::optional<platform::ScopedFault> fault;
  Caller.AfterGet = [&fault](int n) {
    if (n == 0) {
      readsAtArm = LastSortStatistics().PageReads;
      fault.emplace(platform::Fault{.Operation = platform::FaultOperation::Read,
                                    .FileName = WorkFileName,
                                    .Effect = platform::FaultEffect::NothingMoved});
    } else if (failedAt < 0 && LastSortStatistics().PageReads > readsAtArm) {
      failedAt = n;
      EXPECT_TRUE(SortDone());
      TestItem kept = MakeItem(1, 2);
      GetItem(kept.Bytes.data());  // does nothing now
      EXPECT_EQ(kept, MakeItem(1, 2));
    }
  };
  EXPECT_EQ(Sort(input), SortReadFailed);
  ASSERT_GT(failedAt, 0);
  EXPECT_EQ(static_cast<int>(Caller.Output.size()), failedAt + 1);
  // The items before the failed fetch came out right.
  for (int n = 0; n < failedAt; ++n) EXPECT_EQ(Caller.Output[n], expected[n]) << n;
  EXPECT_FALSE(WorkFileExists());
}

TEST_F(SortEngineTest, AFailedWriteInTheOutputGivesTen) {
  platform::ScopedMemoryBudget memory(SmallBudget);
  // Find an input whose output phase writes a page (a buffer left dirty by the sort is reused).
  static std::int64_t writesBeforeOutput;
  std::vector<TestItem> input;
  bool found = false;
  for (std::uint32_t seed = 0; seed < 50 && !found; ++seed) {
    Caller = CallerState{};
    Caller.BeforeOutput = [] { writesBeforeOutput = LastSortStatistics().PageWrites; };
    input = RandomItems(200, 1000, seed);
    ASSERT_EQ(Sort(input), SortOk);
    found = LastSortStatistics().PageWrites > writesBeforeOutput;
  }
  ASSERT_TRUE(found);
  Caller = CallerState{};
  std::optional<platform::ScopedFault> fault;
  Caller.BeforeOutput = [&fault] {
    fault.emplace(platform::Fault{.Operation = platform::FaultOperation::Write,
                                  .FileName = WorkFileName,
                                  .Effect = platform::FaultEffect::NothingMoved});
  };
  EXPECT_EQ(Sort(input), SortWriteFailed);
  EXPECT_TRUE(Caller.OutputCalled);
  EXPECT_LT(Caller.Output.size(), input.size());
  EXPECT_FALSE(WorkFileExists());
}

// --- Order --------------------------------------------------------------------------------------

// Items with many equal keys, told apart by their serials: the permutation must be the one the
// algorithm gives, the same at every budget, with or without the work file.
TEST_F(SortEngineTest, EqualItemsComeOutInTheSameOrderAtEveryBudget) {
  const std::int32_t budgets[] = {3092, 10000, 100000, 600000, platform::DefaultMemoryBudget};
  for (std::uint32_t keyRange : {1u, 3u, 16u, 400u}) {
    for (int count : {1, 2, 3, 17, 1500, 5000}) {
      SCOPED_TRACE(testing::Message() << "keys " << keyRange << ", items " << count);
      std::vector<TestItem> input = RandomItems(count, keyRange, 100 + keyRange + count);
      std::int64_t comparisons = 0;
      std::vector<TestItem> expected = ReferenceSorted(input, &comparisons);
      for (std::int32_t budget : budgets) {
        SCOPED_TRACE(budget);
        Caller = CallerState{};
        platform::ScopedMemoryBudget memory(budget);
        ASSERT_EQ(Sort(input), SortOk);
        ASSERT_EQ(Caller.Output, expected);
        EXPECT_EQ(LastSortStatistics().Comparisons, comparisons);
        EXPECT_EQ(Caller.LessCalls, comparisons);
        EXPECT_TRUE(Caller.PivotAlwaysAnArgument);
        if (budget == 3092 && count > 3) {
          EXPECT_TRUE(LastSortStatistics().WorkFileCreated);
        }
      }
    }
  }
}

// Items of any size from 2 bytes up: the key is the first byte, the rest tells items apart.
std::int32_t GenericSize;
std::vector<std::vector<std::uint8_t>> GenericInput;
std::vector<std::vector<std::uint8_t>> GenericOutput;

bool FirstByteLess(const void* first, const void* second) {
  return *static_cast<const std::uint8_t*>(first) < *static_cast<const std::uint8_t*>(second);
}
void PutGeneric() {
  for (const auto& item : GenericInput) PutItem(item.data());
}
void GetGeneric() {
  while (!SortDone()) {
    std::vector<std::uint8_t> item(static_cast<std::size_t>(GenericSize));
    GetItem(item.data());
    GenericOutput.push_back(item);
  }
}
TEST_F(SortEngineTest, ItemsOfAnySizeSortTheSameWithAndWithoutTheWorkFile) {
  struct Case {
    std::int32_t Size;
    std::int32_t SmallBudget;
    int Count;
  };
  const Case cases[] = {{2, 3000, 3000},    {3, 3000, 2000},   {13, 4000, 2000},
                        {128, 5000, 1000},  {129, 6000, 1000}, {4000, 40000, 300},
                        {32767, 200000, 20}};
  std::mt19937 random(77);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Size);
    GenericSize = c.Size;
    GenericInput.clear();
    for (int n = 0; n < c.Count; ++n) {
      std::vector<std::uint8_t> item(static_cast<std::size_t>(c.Size));
      for (auto& byte : item) byte = static_cast<std::uint8_t>(random());
      item[0] = static_cast<std::uint8_t>(item[0] % 10);
      GenericInput.push_back(item);
    }
    std::vector<std::vector<std::uint8_t>> expected = GenericInput;
    ReferenceQuickSort(expected, [](const auto& first, const auto& second) {
      return FirstByteLess(first.data(), second.data());
    });
    for (std::int32_t budget : {c.SmallBudget, platform::DefaultMemoryBudget}) {
      SCOPED_TRACE(budget);
      platform::ScopedMemoryBudget memory(budget);
      GenericOutput.clear();
      ASSERT_EQ(RunSort(static_cast<std::int16_t>(c.Size), PutGeneric, FirstByteLess, GetGeneric),
                SortOk);
      EXPECT_EQ(LastSortStatistics().WorkFileCreated, budget == c.SmallBudget);
      EXPECT_EQ(GenericOutput, expected);
      EXPECT_FALSE(WorkFileExists());
    }
  }
}

// The quicksort instantiated for a predicate type of the caller's (RunSortWith) makes the same
// comparisons and exchanges as the generic entry: the same permutation of equal items, the same
// count of comparisons and the same page transfers, spilling and not.
struct KeyOrderType {
  bool operator()(const void* first, const void* second) const {
    return KeyOrder(static_cast<const std::uint8_t*>(first),
                    static_cast<const std::uint8_t*>(second));
  }
};
void SortWithKeyOrderType() { QuickSortWith(KeyOrderType{}); }
TEST_F(SortEngineTest, TheInlinedQuicksortMakesTheGenericOnesExchanges) {
  for (std::uint32_t keyRange : {1u, 5u, 300u}) {
    for (int count : {2, 40, 3000}) {
      for (std::int32_t budget : {SmallBudget, platform::DefaultMemoryBudget}) {
        SCOPED_TRACE(testing::Message()
                     << "keys " << keyRange << ", items " << count << ", budget " << budget);
        const std::vector<TestItem> input = RandomItems(count, keyRange, 900 + keyRange + count);
        platform::ScopedMemoryBudget memory(budget);
        Caller = CallerState{};
        Caller.Input = input;
        ASSERT_EQ(RunSort(TestItemSize, InputItems, ItemLess, OutputItems), SortOk);
        const std::vector<TestItem> generic = Caller.Output;
        const SortStatistics genericStatistics = LastSortStatistics();
        Caller = CallerState{};
        Caller.Input = input;
        ASSERT_EQ(RunSortWith(TestItemSize, InputItems, SortWithKeyOrderType, OutputItems), SortOk);
        EXPECT_EQ(Caller.Output, generic);
        const SortStatistics inlined = LastSortStatistics();
        EXPECT_EQ(inlined.Comparisons, genericStatistics.Comparisons);
        EXPECT_EQ(inlined.PageReads, genericStatistics.PageReads);
        EXPECT_EQ(inlined.PageWrites, genericStatistics.PageWrites);
        EXPECT_EQ(inlined.WorkFileCreated, genericStatistics.WorkFileCreated);
        if (budget == SmallBudget && count == 3000) {
          EXPECT_TRUE(inlined.WorkFileCreated);
        }
      }
    }
  }
}

// RunSort's predicate must never find an item less than itself; this one finds every item less
// than an equal one, so with all keys equal the left scan would run past its range. Where the
// assertions are live the scan's own stops it at the range's end, with or without the work file.
bool KeyOrderOrEqual(const void* first, const void* second) {
  return !KeyOrder(static_cast<const std::uint8_t*>(second),
                   static_cast<const std::uint8_t*>(first));
}
TEST_F(SortEngineTest, APredicateThatFindsAnItemLessThanItselfStopsAtTheScansBound) {
#ifdef NDEBUG
  GTEST_SKIP() << "the assertions are compiled out under NDEBUG";
#endif
  for (std::int32_t budget : {SmallBudget, platform::DefaultMemoryBudget}) {
    SCOPED_TRACE(budget);
    platform::ScopedMemoryBudget memory(budget);
    Caller = CallerState{};
    Caller.Input = RandomItems(100, 1, 15);
    EXPECT_DEATH(RunSort(TestItemSize, InputItems, KeyOrderOrEqual, OutputItems), "i <= r");
  }
}

TEST_F(SortEngineTest, OneItemIsComparedWithItsPivotCopyTwice) {
  EXPECT_EQ(Sort({MakeItem(4, 0)}), SortOk);
  EXPECT_EQ(Caller.LessCalls, 2);
  EXPECT_EQ(Caller.Output, std::vector<TestItem>{MakeItem(4, 0)});
}

TEST_F(SortEngineTest, TwoItemsAreExchangedOnlyWhenOutOfOrder) {
  EXPECT_EQ(Sort({MakeItem(2, 0), MakeItem(1, 1)}), SortOk);
  EXPECT_EQ(Caller.Output, (std::vector<TestItem>{MakeItem(1, 1), MakeItem(2, 0)}));
  Caller = CallerState{};
  EXPECT_EQ(Sort({MakeItem(1, 0), MakeItem(2, 1)}), SortOk);
  EXPECT_EQ(Caller.Output, (std::vector<TestItem>{MakeItem(1, 0), MakeItem(2, 1)}));
  // Two equal items: both scans stop at once, and the two are exchanged.
  Caller = CallerState{};
  EXPECT_EQ(Sort({MakeItem(1, 0), MakeItem(1, 1)}), SortOk);
  EXPECT_EQ(Caller.Output, (std::vector<TestItem>{MakeItem(1, 1), MakeItem(1, 0)}));
}

TEST_F(SortEngineTest, OrderedAndReversedInputOfTheLargestSize) {
  std::vector<TestItem> ordered;
  for (int n = 0; n < MaxItems; ++n) {
    ordered.push_back(MakeItem(static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(n)));
  }
  std::vector<TestItem> reversed(ordered.rbegin(), ordered.rend());
  for (std::int32_t budget : {100000, platform::DefaultMemoryBudget}) {
    SCOPED_TRACE(budget);
    platform::ScopedMemoryBudget memory(budget);
    Caller = CallerState{};
    EXPECT_EQ(Sort(ordered), SortOk);
    EXPECT_EQ(Caller.Output, ordered);
    Caller = CallerState{};
    EXPECT_EQ(Sort(reversed), SortOk);
    EXPECT_EQ(Caller.Output, ordered);
  }
}

}  // namespace
