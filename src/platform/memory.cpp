// The memory budget: a counter of bytes still free, checked by every allocation.
#include "platform/memory.h"

#include <cstdlib>

#include "platform/process.h"

namespace platform {
namespace {

constexpr int FailureHeapOverflow = 203;

std::int32_t budgetFree = DefaultMemoryBudget;

}  // namespace

void SetMemoryBudget(std::int32_t bytes) { budgetFree = bytes < 0 ? 0 : bytes; }

void ResetMemoryBudget() { budgetFree = DefaultMemoryBudget; }

std::int32_t LargestFreeBlock() { return budgetFree; }

void* AllocateBlock(std::int32_t bytes) {
  if (bytes < 0 || bytes > budgetFree) ExitRun(FailureHeapOverflow);
  void* block = std::malloc(bytes == 0 ? 1 : static_cast<std::size_t>(bytes));
  if (block == nullptr) ExitRun(FailureHeapOverflow);
  budgetFree -= bytes;
  return block;
}

void ReleaseBlock(void* block, std::int32_t bytes) {
  if (block == nullptr) return;
  std::free(block);
  budgetFree += bytes;
}

}  // namespace platform
