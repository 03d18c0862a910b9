// The memory budget: a counter of bytes still free, checked by every allocation, and the region of
// address space that the blocks are cut from.
//
// The first block taken while no region exists reserves one region as large as the budget then
// free (the sort engine takes all its blocks at once, the first when the whole budget is free);
// each block is the next piece of it. Reserved pages cost nothing until they are written, so a
// budget of 8 MiB in 130 blocks costs only the pages that the items fill, and no allocator keeps
// a header in each block. When the last block is released the region goes back to the system
// (unless a ScopedMemoryBudget keeps it), as the memory of a finished run would. A block that does
// not fit in the region comes from the C heap.
//
// The records' block (RecordArea) lies outside the budget: one mapping for every run of the
// process, grown in place or moved when a run needs more, with huge pages asked for where a run's
// records fill a quarter of one.
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ROSTER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROSTER_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef ROSTER_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace platform {
namespace {

// Every block starts on a 64-byte boundary and is followed by at least 64 bytes that belong to no
// block; under AddressSanitizer everything outside the blocks is poisoned, so a write past a
// block's end is caught as it would be with the C heap.
constexpr std::size_t BlockAlignment = 64;
constexpr std::size_t GuardBytes = 64;
// Room for the alignment and guards of this many blocks on top of the budget (the sort takes at
// most 130 with the default budget).
constexpr std::size_t BlocksAllowedFor = 512;

std::int32_t budgetFree = DefaultMemoryBudget;
bool keepReleasedMemory = false;

struct Region {
  std::uint8_t* Base = nullptr;
  std::size_t Size = 0;  // bytes reserved
  std::size_t Top = 0;   // bytes from Base up to the end of the last block taken
  int LiveBlocks = 0;
};
Region region;

void Poison(const void* at, std::size_t bytes) {
#ifdef ROSTER_ADDRESS_SANITIZER
  ASAN_POISON_MEMORY_REGION(at, bytes);
#else
  (void)at;
  (void)bytes;
#endif
}

void Unpoison(const void* at, std::size_t bytes) {
#ifdef ROSTER_ADDRESS_SANITIZER
  ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#else
  (void)at;
  (void)bytes;
#endif
}

std::size_t RoundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

// The bytes of the region that a block of this size occupies, its guard included.
std::size_t Footprint(std::int32_t bytes) {
  return RoundUp(static_cast<std::size_t>(bytes) + GuardBytes, BlockAlignment);
}

std::size_t ReserveFor(std::int32_t budget) {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return RoundUp(
      static_cast<std::size_t>(budget) + BlocksAllowedFor * (BlockAlignment + GuardBytes), page);
}

void DropRegion() {
  if (region.Base == nullptr) return;
  Unpoison(region.Base, region.Size);
  ::munmap(region.Base, region.Size);
  region = Region{};
}

bool InRegion(const void* block) {
  const auto* at = static_cast<const std::uint8_t*>(block);
  return region.Base != nullptr && at >= region.Base && at < region.Base + region.Size;
}

// The next piece of the region, or nullptr when it has no room (or none can be reserved).
void* TakeFromRegion(std::int32_t bytes) {
  std::size_t wanted = ReserveFor(budgetFree);
  if (region.Base != nullptr && region.LiveBlocks == 0 && region.Size < wanted) DropRegion();
  if (region.Base == nullptr) {
    void* base = ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    region.Base = static_cast<std::uint8_t*>(base);
    region.Size = wanted;
    Poison(region.Base, region.Size);
  }
  assert(region.Top <= region.Size);
  std::size_t footprint = Footprint(bytes);
  if (footprint > region.Size - region.Top) return nullptr;
  std::uint8_t* block = region.Base + region.Top;
  region.Top += footprint;
  ++region.LiveBlocks;
  Unpoison(block, static_cast<std::size_t>(bytes));
  return block;
}

void ReturnToRegion(void* block, std::int32_t bytes) {
  auto* at = static_cast<std::uint8_t*>(block);
  // The block was taken from this region and lies below its top.
  assert(region.LiveBlocks > 0);
  assert(at + Footprint(bytes) <= region.Base + region.Top);
  Poison(at, static_cast<std::size_t>(bytes));
  --region.LiveBlocks;
  // The last block taken gives its room back at once; any other waits until all are released.
  if (at + Footprint(bytes) == region.Base + region.Top)
    region.Top = static_cast<std::size_t>(at - region.Base);
  if (region.LiveBlocks == 0) {
    region.Top = 0;
    if (!keepReleasedMemory) DropRegion();
  }
}

// The records' block (RecordArea): whole pages, and where it was made for huge pages whole huge
// pages on a huge page's boundary.
struct RecordBlock {
  std::uint8_t* Start = nullptr;
  std::size_t Size = 0;
};
RecordBlock recordBlock;

// The size of a transparent huge page on x86-64 and arm64 with 4 KiB pages.
constexpr std::size_t HugePage = std::size_t{2} << 20;

// Reserves a block of size bytes (whole pages; whole huge pages when huge, and then on a huge
// page's boundary); reserved pages cost nothing until written. The system mostly places a
// mapping of whole huge pages on such a boundary itself; when it does not, the block is reserved
// again with room to start on one, and the room given back. Throws std::bad_alloc when refused.
std::uint8_t* MapRecordBlock(std::size_t size, bool huge) {
  void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<std::uint8_t*>(mapping);
  if (!huge || reinterpret_cast<std::uintptr_t>(start) % HugePage == 0) return start;
  ::munmap(mapping, size);
  const std::size_t reserved = size + HugePage;
  mapping = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  auto* base = static_cast<std::uint8_t*>(mapping);
  start =
      reinterpret_cast<std::uint8_t*>(RoundUp(reinterpret_cast<std::uintptr_t>(base), HugePage));
  if (start > base) ::munmap(base, static_cast<std::size_t>(start - base));
  if (start + size < base + reserved)
    ::munmap(start + size, static_cast<std::size_t>(base + reserved - (start + size)));
  return start;
}

// From this many bytes in use the block is made of huge pages, rounded up to whole ones: one
// fault and the clearing of 2 MiB cost less than the 128 faults of 4 KiB pages that 512 KiB take.
constexpr std::size_t HugeFrom = HugePage / 4;

}  // namespace

void* RecordArea(std::size_t bytes, std::size_t used) {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const bool huge = used >= HugeFrom;
  const std::size_t size = RoundUp(bytes == 0 ? 1 : bytes, huge ? HugePage : page);
  if (recordBlock.Start == nullptr) {
    recordBlock = RecordBlock{MapRecordBlock(size, huge), size};
  } else if (bytes > recordBlock.Size) {
    // The pages written so far go with the block where it moves.
    void* moved = ::mremap(recordBlock.Start, recordBlock.Size, size, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) throw std::bad_alloc();
    recordBlock = RecordBlock{static_cast<std::uint8_t*>(moved), size};
  }
  // Huge pages for the whole huge pages that the bytes in use reach into, once they fill a
  // quarter of one: a page fault for each 2 MiB instead of each 4 KiB, at the cost of less than
  // one huge page of memory. Advice only: a system without them gives the memory a page at a time,
  // as for a smaller use.
  if (huge)
    (void)::madvise(recordBlock.Start, std::min(RoundUp(used, HugePage), recordBlock.Size),
                    MADV_HUGEPAGE);
  return recordBlock.Start;
}

void ReleaseRecordArea() {
  if (recordBlock.Start != nullptr) ::munmap(recordBlock.Start, recordBlock.Size);
  recordBlock = RecordBlock{};
}

std::int32_t LargestFreeBlock() { return budgetFree; }

void* AllocateBlock(std::int32_t bytes) {
  if (bytes < 0 || bytes > budgetFree) throw std::bad_alloc();
  void* block = TakeFromRegion(bytes);
  if (block == nullptr) block = std::malloc(bytes == 0 ? 1 : static_cast<std::size_t>(bytes));
  if (block == nullptr) throw std::bad_alloc();
  budgetFree -= bytes;
  return block;
}

void ReleaseBlock(void* block, std::int32_t bytes) {
  if (block == nullptr) return;
  if (InRegion(block)) {
    ReturnToRegion(block, bytes);
  } else {
    std::free(block);
  }
  budgetFree += bytes;
}

ScopedMemoryBudget::ScopedMemoryBudget(std::int32_t bytes, bool keepReleased)
    : savedFree_(budgetFree), savedKeep_(keepReleasedMemory) {
  budgetFree = bytes < 0 ? 0 : bytes;
  keepReleasedMemory = keepReleased;
}

ScopedMemoryBudget::~ScopedMemoryBudget() {
  budgetFree = savedFree_;
  keepReleasedMemory = savedKeep_;
  if (!keepReleasedMemory && region.Base != nullptr && region.LiveBlocks == 0) DropRegion();
}

}  // namespace platform
