// The sort engine's module-wide state and its page store: the page buffers and their
// tables, FetchItem, WritePage/ReadPage, input placement and the work file SOWRK.$$$.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "sort/sort_engine.h"

namespace sortengine {

constexpr std::int32_t RecordBytes = 128;                           // one record of the work file
constexpr std::int32_t MaxPageBlocks = 508;                         // the sizing never gives more
constexpr std::int32_t MaxPageBytes = MaxPageBlocks * RecordBytes;  // 65,024
// Pages that can hold items: item indexes are below 32767, so pages are 0 to 32766; page 32767 and
// page -1 (the "keep nothing" page of GetItem) are in the map too and are never resident.
constexpr std::int32_t MappedPages = 32768;

// The one sort in progress (or the last one). Fields keep the engine's own names, held in
// 32 bits. BufferCount is not held at 11: the buffer tables are sized to it.
struct EngineState {
  // Sizes and counters of the sort in progress.
  std::int32_t ItemSize = 0;
  std::int32_t ItemCount = 0;
  std::int32_t ItemsPerPage = 1;
  std::int32_t BufferCount = 0;
  std::int32_t PageBlocks = 0;
  std::int32_t PageBytes = 0;
  std::int32_t NextOut = 0;
  std::int16_t SortError = SortOk;
  std::uint8_t* SwapBuffer = nullptr;
  std::uint8_t* PivotBuffer = nullptr;
  // The sizes of the blocks held (SwapBuffer and PivotBuffer; each page buffer) for their release.
  std::int32_t HeldItemBytes = 0;
  std::int32_t HeldPageBytes = 0;

  // The buffer tables, BufferCount entries each (sized once per RunSort).
  std::vector<std::uint8_t*> PageBuffer;
  std::vector<std::int32_t> BufferPage;
  std::vector<std::uint8_t> BufferDirty;
  std::int32_t FillPage = 0;
  std::int32_t FillSlot = 0;
  platform::RecordFile WorkFile;
  bool WorkFileOpen = false;

  // The inverse of BufferPage: for page p, BufferOfPage[p + 1] is 1 + the buffer that holds it,
  // or 0 when none does. A page is in at most one buffer, so this is the lowest-index search in
  // one step. The table starts all 0 (no page held), and entries from MapEntriesUsed on stay 0, so
  // a new sort clears only the entries that the last one used.
  std::int32_t BufferOfPage[MappedPages + 1] = {};
  std::int32_t MapEntriesUsed = 0;
  // ceil(2^32 / ItemsPerPage): k div ItemsPerPage for 0 <= k < 2^17 as a multiply and a shift.
  std::uint64_t PageReciprocal = 1ull << 32;

  // Statistics of this sort (LastSortStatistics).
  SortSizing Sizing = {};
  bool WorkFileCreated = false;
  std::int64_t PageWrites = 0;
  std::int64_t PageReads = 0;
  std::int64_t BytesWritten = 0;
  std::int64_t BytesRead = 0;
  std::int64_t Comparisons = 0;
};

extern EngineState Engine;

// The page of item (or keep) index k: k div ItemsPerPage, truncated toward zero, so -1 to
// -(ItemsPerPage - 1) give page 0 and -ItemsPerPage gives page -1.
inline std::int32_t PageOf(std::int32_t k) {
  if (k >= 0) {
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(k) * Engine.PageReciprocal) >> 32);
  }
  return k / Engine.ItemsPerPage;
}

// The buffer that holds page p (-1 <= p < MappedPages), or -1 when none does.
inline std::int32_t BufferHolding(std::int32_t p) { return Engine.BufferOfPage[p + 1] - 1; }

// Sets ItemsPerPage and the reciprocal that PageOf uses with it.
void SetItemsPerPage(std::int32_t itemsPerPage);

// Sets up the page store for a new input phase: BufferPage[b] = b, FillPage = FillSlot = 0, no
// work file, and the page map to match. The buffers (PageBuffer) are already allocated.
void ResetPageStore();
// Marks every buffer dirty (the start of the sort phase).
void MarkAllBuffersDirty();

// True when a buffer in use holds the page of item k (k >= 0).
inline bool PageResident(std::int32_t k) { return BufferHolding(PageOf(k)) >= 0; }

// FetchPage's replacement path (steps 2 to 6) for page p, which no buffer holds: returns the
// buffer that now holds it. Sets SortError to 10 or 11 on a failed transfer.
std::int32_t BringInPage(std::int32_t p, std::int32_t keep1, std::int32_t keep2);

// Makes the page of item k resident, keeping the pages of items keep1 and keep2 (FetchPage),
// and gives the item's address (ItemAddress), with one division. The address is
// that of the buffer's bytes even when a transfer failed (the caller tests SortError).
inline std::uint8_t* FetchItem(std::int32_t k, std::int32_t keep1, std::int32_t keep2) {
  std::int32_t p = PageOf(k);
  std::int32_t b = BufferHolding(p);
  if (b < 0) b = BringInPage(p, keep1, keep2);
  return Engine.PageBuffer[b] + (k - p * Engine.ItemsPerPage) * Engine.ItemSize;
}

// One page transfer between a buffer and page p's place in the work file; nothing once SortError
// is set. A transfer that moves no record sets SortError to 10 (write) or 11 (read).
void WritePage(std::int32_t p, const std::uint8_t* buffer);
void ReadPage(std::int32_t p, std::uint8_t* buffer);

// Input placement (the last step of PutItem): stores the item as item ItemCount and counts it;
// creates the work file at the first item of page BufferCount (SortError 12 if that fails).
void PlaceItem(const void* item);

// Removal: closes and erases the work file when this sort created it.
void RemoveWorkFile();

}  // namespace sortengine
