// The sort engine's front end: RunSort with its sizing, allocation, three phases and
// clean-up; PutItem, GetItem and SortDone; the statistics of the last sort; and the engine's one
// state (engine_state.h).
#include "sort/sort_engine.h"

#include <cstring>

#include "platform/memory.h"
#include "sort/page_store.h"
#include "sort/quicksort.h"

namespace sortengine {

std::int32_t PageMapTable[MappedPages + 1];
EngineState Engine;

SortSizing ComputeSizing(std::int32_t budget, std::int32_t itemSize) {
  SortSizing sizing{SortOk, 0, 0, 0, 0};
  if (itemSize < 2) {
    sizing.Result = SortBadItemSize;
    return sizing;
  }
  // Every division truncates toward zero; 64 bits keep the arithmetic exact for any budget.
  std::int64_t a =
      static_cast<std::int64_t>(budget) - 2 * static_cast<std::int64_t>(itemSize) - 2000;
  // One buffer for each whole 65,534 bytes of A, and one more; never fewer than three.
  std::int64_t bufferCount = a / 65534 + 1;
  if (bufferCount < 3) bufferCount = 3;
  std::int64_t pageBlocks = (a / 128) / bufferCount;
  if (pageBlocks > 20) pageBlocks = (pageBlocks / 4) * 4;
  std::int64_t pageBytes = pageBlocks * 128;
  sizing.BufferCount = static_cast<std::int32_t>(bufferCount);
  sizing.PageBlocks = static_cast<std::int32_t>(pageBlocks);
  sizing.PageBytes = static_cast<std::int32_t>(pageBytes);
  if (pageBlocks <= 0 || pageBytes < itemSize) {
    sizing.Result = SortNoRoom;
    return sizing;
  }
  sizing.ItemsPerPage = static_cast<std::int32_t>(pageBytes / itemSize);
  return sizing;
}

namespace {

void ResetStatistics() {
  Engine.Sizing = SortSizing{};
  Engine.WorkFileCreated = false;
  Engine.PageWrites = 0;
  Engine.PageReads = 0;
  Engine.BytesWritten = 0;
  Engine.BytesRead = 0;
  Engine.Comparisons = 0;
}

// RunSort's allocation: SwapBuffer, PivotBuffer, then page buffers 0 to BufferCount - 1. The tables
// are sized first, so that a block is recorded as soon as it is taken.
void AllocateBuffers() {
  const std::size_t count = static_cast<std::size_t>(Engine.BufferCount);
  Engine.PageBuffer.assign(count, nullptr);
  Engine.BufferPage.assign(count, 0);
  Engine.BufferDirty.assign(count, 0);
  Engine.HeldItemBytes = Engine.ItemSize;
  Engine.HeldPageBytes = Engine.PageBytes;
  Engine.SwapBuffer = static_cast<std::uint8_t*>(platform::AllocateBlock(Engine.ItemSize));
  Engine.PivotBuffer = static_cast<std::uint8_t*>(platform::AllocateBlock(Engine.ItemSize));
  for (std::size_t b = 0; b < count; ++b) {
    Engine.PageBuffer[b] = static_cast<std::uint8_t*>(platform::AllocateBlock(Engine.PageBytes));
  }
}

// The reverse of the allocation order; blocks not taken are skipped.
void ReleaseBuffers() {
  for (std::int32_t b = static_cast<std::int32_t>(Engine.PageBuffer.size()) - 1; b >= 0; --b) {
    if (Engine.PageBuffer[b] != nullptr)
      platform::ReleaseBlock(Engine.PageBuffer[b], Engine.HeldPageBytes);
    Engine.PageBuffer[b] = nullptr;
  }
  if (Engine.PivotBuffer != nullptr)
    platform::ReleaseBlock(Engine.PivotBuffer, Engine.HeldItemBytes);
  Engine.PivotBuffer = nullptr;
  if (Engine.SwapBuffer != nullptr) platform::ReleaseBlock(Engine.SwapBuffer, Engine.HeldItemBytes);
  Engine.SwapBuffer = nullptr;
}

}  // namespace

namespace {

// The predicate of the RunSort in progress, for its sort phase.
LessPredicate RunningPredicate = nullptr;

void QuickSortWithRunningPredicate() { QuickSort(RunningPredicate); }

}  // namespace

std::int16_t RunSort(std::int16_t itemSize, InputProcedure input, LessPredicate less,
                     OutputProcedure output) {
  RunningPredicate = less;
  return RunSortWith(itemSize, input, QuickSortWithRunningPredicate, output);
}

std::int16_t RunSortWith(std::int16_t itemSize, InputProcedure input, SortProcedure sort,
                         OutputProcedure output) {
  ResetStatistics();
  // An item size below 2 gives SortBadItemSize, too little memory SortNoRoom: then nothing is
  // taken and none of the caller's procedures is called.
  SortSizing sizing = ComputeSizing(platform::LargestFreeBlock(), itemSize);
  Engine.Sizing = sizing;
  if (sizing.Result != SortOk) {
    Engine.SortError = sizing.Result;
    return Engine.SortError;
  }
  Engine.ItemSize = itemSize;
  Engine.BufferCount = sizing.BufferCount;
  Engine.PageBlocks = sizing.PageBlocks;
  Engine.PageBytes = sizing.PageBytes;
  Engine.ItemsPerPage = sizing.ItemsPerPage;

  AllocateBuffers();

  Engine.SortError = SortOk;
  Engine.ItemCount = 0;
  ResetPageStore();

  input();  // the input phase

  if (Engine.SortError == SortOk) {
    MarkAllBuffersDirty();  // the sort phase
    sort();
    Engine.NextOut = 0;
    if (Engine.SortError == SortOk) output();  // the output phase
  }

  RemoveWorkFile();  // the clean-up
  ReleaseBuffers();
  return Engine.SortError;
}

void PutItem(const void* item) {
  if (Engine.SortError != SortOk) return;
  if (Engine.ItemCount == MaxItems) {
    Engine.SortError = SortTooManyItems;
    return;
  }
  PlaceItem(item);
}

void GetItem(void* item) {
  if (Engine.SortError != SortOk) return;
  // With no item left nothing happens: the caller's item is kept.
  if (Engine.NextOut >= Engine.ItemCount) return;
  // The page of the last item stays in; -ItemsPerPage names page -1, so nothing else is kept.
  ItemPlace place = FetchItem(Engine.NextOut, Engine.ItemCount - 1, -Engine.ItemsPerPage);
  // Copied also after a failed transfer: then the bytes are whatever the buffer holds.
  std::memcpy(item, place.Address, static_cast<std::size_t>(Engine.ItemSize));
  ++Engine.NextOut;
}

void AbandonSort() {
  ReleaseBuffers();
  RemoveWorkFile();  // a run that ended inside the sort leaves no work file behind
}

std::int16_t SortResult() { return Engine.SortError; }

bool SortDone() { return Engine.NextOut >= Engine.ItemCount || Engine.SortError != SortOk; }

SortStatistics LastSortStatistics() {
  SortStatistics statistics{};
  statistics.Sizing = Engine.Sizing;
  statistics.ItemCount = Engine.ItemCount;
  statistics.WorkFileCreated = Engine.WorkFileCreated;
  statistics.PageWrites = Engine.PageWrites;
  statistics.PageReads = Engine.PageReads;
  statistics.BytesWritten = Engine.BytesWritten;
  statistics.BytesRead = Engine.BytesRead;
  statistics.Comparisons = Engine.Comparisons;
  return statistics;
}

}  // namespace sortengine
