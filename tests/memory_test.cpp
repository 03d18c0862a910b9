// The memory budget and the region that its blocks are cut from: what is left of the budget after
// each allocation and release, where a block lies, when the region goes back to the system, and a
// request beyond the budget.
#include "platform/memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <optional>
#include <vector>

namespace platform {
namespace {

// True while the page that holds the address belongs to this process.
bool Mapped(const void* address) {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  std::uintptr_t start = reinterpret_cast<std::uintptr_t>(address) / page * page;
  unsigned char resident = 0;
  return ::mincore(reinterpret_cast<void*>(start), 1, &resident) == 0;
}

// One step: allocate Bytes, or (Release at 0 or above) release the block of that step.
struct Step {
  int Release = -1;
  std::int32_t Bytes = 0;
  std::int32_t FreeAfter = 0;  // LargestFreeBlock() after the step
  bool RegionMapped = true;    // the page of the case's first block is still the process's
  bool Refused = false;        // the allocation is refused (std::bad_alloc: failure 203)
  int SamePlaceAs = -1;        // the block lies where the block of that step lay
};

struct Case {
  const char* Name;
  std::int32_t Budget;
  bool Keep;  // the memory of the last block released is kept
  std::vector<Step> Steps;
};

TEST(MemoryTest, AllocateAndReleaseSequences) {
  const Case cases[] = {
      {"released in reverse order: the region goes with the last block",
       100000,
       false,
       {{.Bytes = 40000, .FreeAfter = 60000},
        {.Bytes = 30000, .FreeAfter = 30000},
        {.Release = 1, .FreeAfter = 60000},
        {.Release = 0, .FreeAfter = 100000, .RegionMapped = false}}},
      {"released in the order taken: the region stays while a block lives",
       100000,
       false,
       {{.Bytes = 40000, .FreeAfter = 60000},
        {.Bytes = 30000, .FreeAfter = 30000},
        {.Release = 0, .FreeAfter = 70000},
        {.Release = 1, .FreeAfter = 100000, .RegionMapped = false}}},
      {"the last block's room is taken again at once",
       100000,
       false,
       {{.Bytes = 40000, .FreeAfter = 60000},
        {.Bytes = 30000, .FreeAfter = 30000},
        {.Release = 1, .FreeAfter = 60000},
        {.Bytes = 30000, .FreeAfter = 30000, .SamePlaceAs = 1},
        {.Release = 3, .FreeAfter = 60000},
        {.Release = 0, .FreeAfter = 100000, .RegionMapped = false}}},
      {"kept for the next allocations",
       100000,
       true,
       {{.Bytes = 40000, .FreeAfter = 60000},
        {.Release = 0, .FreeAfter = 100000},
        {.Bytes = 40000, .FreeAfter = 60000, .SamePlaceAs = 0},
        {.Release = 2, .FreeAfter = 100000}}},
      {"beyond the budget: refused, and nothing taken",
       100000,
       false,
       {{.Bytes = 60000, .FreeAfter = 40000},
        {.Bytes = 40001, .FreeAfter = 40000, .Refused = true},
        {.Bytes = 40000, .FreeAfter = 0},
        {.Bytes = 1, .FreeAfter = 0, .Refused = true},
        {.Bytes = 0, .FreeAfter = 0},
        {.Release = 4, .FreeAfter = 0},
        {.Release = 2, .FreeAfter = 40000},
        {.Release = 0, .FreeAfter = 100000, .RegionMapped = false}}},
      {"a size below zero: refused",
       100000,
       false,
       {{.Bytes = 1000, .FreeAfter = 99000},
        {.Bytes = -1, .FreeAfter = 99000, .Refused = true},
        {.Release = 0, .FreeAfter = 100000, .RegionMapped = false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<void*> blocks(c.Steps.size(), nullptr);
    std::vector<std::int32_t> sizes(c.Steps.size(), 0);
    std::optional<ScopedMemoryBudget> memory(std::in_place, c.Budget, c.Keep);
    for (std::size_t n = 0; n < c.Steps.size(); ++n) {
      SCOPED_TRACE(n);
      const Step& step = c.Steps[n];
      if (step.Release >= 0) {
        ReleaseBlock(blocks[step.Release], sizes[step.Release]);
      } else {
        bool refused = false;
        try {
          blocks[n] = AllocateBlock(step.Bytes);
          sizes[n] = step.Bytes;
        } catch (const std::bad_alloc&) {
          refused = true;
        }
        EXPECT_EQ(refused, step.Refused);
        if (!step.Refused) {
          EXPECT_NE(blocks[n], nullptr);
        }
        if (step.SamePlaceAs >= 0) {
          EXPECT_EQ(blocks[n], blocks[step.SamePlaceAs]);
        }
      }
      EXPECT_EQ(LargestFreeBlock(), step.FreeAfter);
      EXPECT_EQ(Mapped(blocks[0]), step.RegionMapped);
    }
    // At the guard's end the budget before it comes back, and a kept region goes.
    memory.reset();
    EXPECT_EQ(LargestFreeBlock(), DefaultMemoryBudget);
    EXPECT_FALSE(Mapped(blocks[0]));
  }
}

}  // namespace
}  // namespace platform
