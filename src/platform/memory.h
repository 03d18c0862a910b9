// The memory budget that the sort engine sizes itself by ("the largest free block"): a setting of
// this layer, not the machine's free memory, so a run behaves the same everywhere and tests can
// lower it to force the work file. Blocks are taken from and given back to this budget.
#pragma once

#include <cstdint>

namespace platform {

// Holds 32767 records of 162 bytes in memory with room to spare.
constexpr std::int32_t DefaultMemoryBudget = 8 * 1024 * 1024;

void SetMemoryBudget(std::int32_t bytes);
void ResetMemoryBudget();  // back to DefaultMemoryBudget, nothing allocated
// The largest block that may be allocated now.
std::int32_t LargestFreeBlock();
// Allocates a block of the given size from the budget. A request beyond the budget, or one that
// the system refuses, ends the run with failure 203.
void* AllocateBlock(std::int32_t bytes);
void ReleaseBlock(void* block, std::int32_t bytes);

// Off by default: when the last block is released, its memory goes back to the system, and the
// next allocation starts from fresh pages, as every run does. On: the memory stays for the next
// allocations (for benchmarks that measure sorts on memory already in use).
void KeepReleasedMemory(bool keep);

}  // namespace platform
