// Tests of the page store's inner workings, seen from inside the caller's procedures:
// the page map against the buffer table, page replacement with its kept pages, and PageOf.
#include "sort/page_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/io_result.h"
#include "platform/memory.h"
#include "sort/sort_engine.h"
#include "test_support.h"

namespace {

using namespace sortengine;

constexpr int Size = 162;

std::vector<std::vector<std::uint8_t>> Items;
std::vector<std::uint32_t> OutputKeys;
bool Consistent = true;
bool KeptPagesStayed = true;
std::int64_t Checks = 0;
std::int32_t HighBufferPages[16];
bool HighBuffersKept = true;

// The lowest buffer holding page p, by a lowest-index search.
std::int32_t LowestBufferHolding(std::int32_t p) {
  for (std::int32_t b = 0; b < Engine.BufferCount; ++b) {
    if (Engine.BufferPage[b] == p) return b;
  }
  return -1;
}

// The page map gives the same answer as the search, and no page is in two buffers.
bool MapMatchesTable() {
  for (std::int32_t b = 0; b < Engine.BufferCount; ++b) {
    std::int32_t p = Engine.BufferPage[b];
    if (p >= 0 && p < MappedPages && BufferHolding(p) != LowestBufferHolding(p)) return false;
    if (LowestBufferHolding(p) != b) return false;
  }
  for (std::int32_t p = -1; p < MappedPages; ++p) {
    std::int32_t b = BufferHolding(p);
    if (b >= 0 && (b >= Engine.BufferCount || Engine.BufferPage[b] != p)) return false;
    if (b < 0 && p >= 0 && LowestBufferHolding(p) >= 0) return false;
  }
  return BufferHolding(-1) == -1;
}

std::uint32_t KeyOf(const void* item) {
  std::uint32_t key;
  std::memcpy(&key, item, sizeof key);
  return key;
}

void PutAll() {
  for (std::size_t n = 0; n < Items.size(); ++n) {
    PutItem(Items[n].data());
    if (n % 97 == 0) Consistent = Consistent && MapMatchesTable();
  }
  for (std::int32_t b = 3; b < Engine.BufferCount && b < 16; ++b) {
    HighBufferPages[b] = Engine.BufferPage[b];
  }
}

bool CheckingLess(const void* first, const void* second) {
  if (++Checks % 211 == 0) Consistent = Consistent && MapMatchesTable();
  for (std::int32_t b = 3; b < Engine.BufferCount && b < 16; ++b) {
    if (Engine.BufferPage[b] != HighBufferPages[b]) HighBuffersKept = false;
  }
  return KeyOf(first) < KeyOf(second);
}

void TakeAll() {
  const std::int32_t lastPage = PageOf(Engine.ItemCount - 1);
  bool lastPageIn = false;
  while (!SortDone()) {
    const std::int32_t p = PageOf(Engine.NextOut);
    const bool resident = PageResident(Engine.NextOut);
    const std::int32_t buffer0Page = Engine.BufferPage[0];
    std::vector<std::uint8_t> item(Size);
    GetItem(item.data());
    OutputKeys.push_back(KeyOf(item.data()));
    // A page brought in reuses buffer 0, or buffer 1 when buffer 0 holds the last item's page.
    if (!resident) {
      std::int32_t b = BufferHolding(p);
      std::int32_t expected = buffer0Page == lastPage ? 1 : 0;
      if (b != expected) KeptPagesStayed = false;
    }
    // Once in, the page of the last item stays in.
    if (BufferHolding(lastPage) >= 0) lastPageIn = true;
    if (lastPageIn && BufferHolding(lastPage) < 0) KeptPagesStayed = false;
    for (std::int32_t b = 3; b < Engine.BufferCount && b < 16; ++b) {
      if (Engine.BufferPage[b] != HighBufferPages[b]) HighBuffersKept = false;
    }
  }
  Consistent = Consistent && MapMatchesTable();
}

class PageStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::TakeIoResult();
    Items.clear();
    OutputKeys.clear();
    Consistent = KeptPagesStayed = HighBuffersKept = true;
    Checks = 0;
  }
  void TearDown() override { platform::TakeIoResult(); }

  void MakeItems(int count, std::uint32_t keyRange) {
    std::mt19937 random(static_cast<std::uint32_t>(count) * 7919u + keyRange);
    for (int n = 0; n < count; ++n) {
      std::vector<std::uint8_t> item(Size, static_cast<std::uint8_t>(n));
      std::uint32_t key = static_cast<std::uint32_t>(random() % keyRange);
      std::memcpy(item.data(), &key, sizeof key);
      Items.push_back(item);
    }
  }

  testing_support::WorkingDirectory Directory;
};

TEST_F(PageStoreTest, PageOfIsTruncatingDivision) {
  const std::int32_t saved = Engine.ItemsPerPage;
  // Wherever a wrong quotient could show, at every page size the sizing can give.
  for (std::int32_t d = 1; d <= 32512; ++d) {
    Engine.ItemsPerPage = d;
    for (std::int32_t q = 0; q * d <= 32768; ++q) {
      for (std::int32_t k : {q * d - 1, q * d}) {
        if (k < 0 || k > 32767) continue;
        ASSERT_EQ(PageOf(k), k / d) << k << " / " << d;
      }
    }
    ASSERT_EQ(PageOf(32767), 32767 / d) << d;
    ASSERT_EQ(PageOf(-d), -1);
    ASSERT_EQ(PageOf(-1), d == 1 ? -1 : 0);
  }
  for (std::int32_t d : {1, 2, 3, 15, 199, 303, 366, 382, 401}) {
    Engine.ItemsPerPage = d;
    for (std::int32_t k = -d; k <= 32767; ++k) ASSERT_EQ(PageOf(k), k / d) << k << " / " << d;
  }
  Engine.ItemsPerPage = saved;
}

TEST_F(PageStoreTest, TheMapFollowsTheBuffersThroughASpillingSort) {
  for (std::int32_t budget : {3092, 10000, 200000, 500000}) {
    SCOPED_TRACE(budget);
    Items.clear();
    OutputKeys.clear();
    platform::ScopedMemoryBudget memory(budget);
    MakeItems(6000, 50);
    ASSERT_EQ(RunSort(Size, PutAll, CheckingLess, TakeAll), SortOk);
    EXPECT_TRUE(LastSortStatistics().WorkFileCreated);
    EXPECT_TRUE(Consistent);
    EXPECT_TRUE(KeptPagesStayed);
    EXPECT_TRUE(HighBuffersKept);
    ASSERT_EQ(OutputKeys.size(), Items.size());
    for (std::size_t n = 1; n < OutputKeys.size(); ++n) {
      ASSERT_LE(OutputKeys[n - 1], OutputKeys[n]) << n;
    }
  }
}

TEST_F(PageStoreTest, AfterTheInputEachBufferHoldsItsPage) {
  platform::ScopedMemoryBudget memory(200000);  // 4 buffers of 303 items
  MakeItems(2000, 1000);                        // pages 0 to 6
  static std::vector<std::int32_t> pagesAfterInput;
  static bool dirtyAfterInput;
  auto input = [] {
    PutAll();
    pagesAfterInput = Engine.BufferPage;
    dirtyAfterInput = false;
    for (std::uint8_t dirty : Engine.BufferDirty) dirtyAfterInput = dirtyAfterInput || dirty;
  };
  ASSERT_EQ(RunSort(Size, input, CheckingLess, TakeAll), SortOk);
  EXPECT_EQ(pagesAfterInput, (std::vector<std::int32_t>{0, 1, 2, 6}));
  EXPECT_FALSE(dirtyAfterInput);
}

TEST_F(PageStoreTest, WithoutASpillBuffersBeyondTheItemsHoldTheirOwnNumbers) {
  MakeItems(500, 1000);  // the default budget: 128 buffers of 401 items, pages 0 and 1 used
  static std::vector<std::int32_t> pagesAfterInput;
  auto input = [] {
    PutAll();
    pagesAfterInput = Engine.BufferPage;
  };
  ASSERT_EQ(RunSort(Size, input, CheckingLess, TakeAll), SortOk);
  ASSERT_EQ(pagesAfterInput.size(), 128u);
  for (std::int32_t b = 0; b < 128; ++b) EXPECT_EQ(pagesAfterInput[b], b);
  EXPECT_EQ(LastSortStatistics().PageReads, 0);
  EXPECT_EQ(LastSortStatistics().PageWrites, 0);
  EXPECT_TRUE(Consistent);
}

// A corruption of the page store's state, made in the output phase of a sort that spilled, and
// the assertion that must stop the call that follows it.
struct BrokenInvariant {
  const char* Name;
  void (*BreakAndCall)();
  const char* Assertion;  // a piece of the assertion's text, as a regular expression
};

// The first page that no buffer holds.
std::int32_t AbsentPage() {
  std::int32_t p = 0;
  while (BufferHolding(p) >= 0) ++p;
  return p;
}

const BrokenInvariant BrokenInvariants[] = {
    {"a fetch once an error is set",
     [] {
       Engine.SortError = SortReadFailed;
       FetchItem(0, 0, 0);
     },
     "SortError == SortOk"},
    {"a fetch of an item past the last", [] { FetchItem(Engine.ItemCount, 0, 0); },
     "k < Engine.ItemCount"},
    {"a map that names a buffer holding another page",
     [] {
       const std::int32_t p = AbsentPage();
       Engine.BufferOfPage[p + 1] = 1;  // buffer 0, which holds another page
       FetchItem(p * Engine.ItemsPerPage, 0, 0);
     },
     "Engine.BufferPage\\[b\\] == p"},
    {"a kept page in buffers 0 to 2 at once",
     [] {
       const std::int32_t p = AbsentPage();
       for (std::int32_t b = 0; b < 3; ++b) Engine.BufferPage[b] = Engine.BufferPage[0];
       BringInPage(p, Engine.BufferPage[0] * Engine.ItemsPerPage, 0);
     },
     "b <= 2"},
    {"a page brought in that a buffer holds", [] { BringInPage(Engine.BufferPage[3], 0, 0); },
     "BufferHolding\\(p\\) < 0"},
    {"an item count out of step with the fill position",
     [] {
       ++Engine.FillSlot;
       PlaceItem(Items[0].data());
     },
     "Engine.FillPage \\* Engine.ItemsPerPage \\+ Engine.FillSlot"},
};
const BrokenInvariant* Breaking = nullptr;

void BreakInTheOutput() {
  EXPECT_DEATH(Breaking->BreakAndCall(), Breaking->Assertion);
  TakeAll();
}

// The assertions are live in a build without NDEBUG, and each stops the call that meets its
// invariant broken; the sort itself, in this process, goes on unharmed.
TEST_F(PageStoreTest, ABrokenInvariantStopsAtItsAssertion) {
#ifdef NDEBUG
  GTEST_SKIP() << "the assertions are compiled out under NDEBUG";
#endif
  platform::ScopedMemoryBudget memory(200000);  // 4 buffers of 303 items
  MakeItems(2000, 1000);                        // pages 0 to 6
  for (const BrokenInvariant& broken : BrokenInvariants) {
    SCOPED_TRACE(broken.Name);
    OutputKeys.clear();
    Breaking = &broken;
    ASSERT_EQ(RunSort(Size, PutAll, CheckingLess, BreakInTheOutput), SortOk);
    EXPECT_EQ(OutputKeys.size(), Items.size());
  }
}

}  // namespace
