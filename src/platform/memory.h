// The memory budget that the sort engine sizes itself by ("the largest free block"): a setting of
// this layer, not the machine's free memory, so a run behaves the same everywhere and tests can
// lower it to force the work file (ScopedMemoryBudget). Blocks are taken from and given back to
// this budget.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Holds 32767 records of 162 bytes in memory with room to spare.
constexpr std::int32_t DefaultMemoryBudget = 8 * 1024 * 1024;

// Returns the largest block that may be allocated now: the bytes of the budget still free, 0 or
// more.
std::int32_t LargestFreeBlock();
// Returns a block of the given size (0 or more) taken from the budget. A size below 0 or beyond
// the budget, or a block that the system refuses, throws std::bad_alloc, as any allocation that
// fails does (the run ends with failure 203); the budget then stays as it was.
void* AllocateBlock(std::int32_t bytes);
// Gives a block back to the budget, with the size it was allocated with; nullptr is ignored.
// Cannot fail.
void ReleaseBlock(void* block, std::int32_t bytes);

// For tests and benchmarks: for the guard's life, a budget of this many bytes free (below 0 counts
// as 0) instead of DefaultMemoryBudget. With keepReleased, the memory of the last block released
// stays for the next allocations instead of going back to the system, as it does for every run
// (for benchmarks that measure sorts on memory already in use). The settings before it come back
// at its end.
// Memory outside the budget for the records of a run: returns a block of at least bytes bytes
// (0 or more), page-aligned, reserved so that its pages cost nothing until written. Where the used
// bytes (those the caller means to write) fill a quarter of a huge page (2 MiB) or more, the block
// is whole huge pages on a huge page's boundary and the huge pages that they reach into are asked
// for (transparent huge
// pages, as advice: a system without them gives 4 KiB pages), so that they are taken in with a
// page fault for each 2 MiB. One block serves every run of a process: a call that fits the block
// returns it again with its contents as they were, a larger one grows it with its contents kept
// (it may move). A block that the system refuses throws std::bad_alloc, as any allocation that
// fails does (the run ends with failure 203); the block before it is then kept.
void* RecordArea(std::size_t bytes, std::size_t used);
// For tests and benchmarks: gives the records' block back to the system, so that the next
// RecordArea takes a new one, as the first of a process does. Does nothing when there is none.
// Cannot fail.
void ReleaseRecordArea();

class ScopedMemoryBudget {
 public:
  explicit ScopedMemoryBudget(std::int32_t bytes, bool keepReleased = false);
  ~ScopedMemoryBudget();
  ScopedMemoryBudget(const ScopedMemoryBudget&) = delete;
  ScopedMemoryBudget& operator=(const ScopedMemoryBudget&) = delete;

 private:
  std::int32_t savedFree_;
  bool savedKeep_;
};

}  // namespace platform
