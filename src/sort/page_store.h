// The sort engine's page store: the page map, the one fetch of an item's page (FetchItem),
// WritePage/ReadPage, input placement and the work file SOWRK.$$$. The state it works on, and how
// items map to pages, buffers and work-file records, are in engine_state.h.
#pragma once

#include <cstdint>

#include "sort/engine_state.h"

namespace sortengine {

// The page of item (or keep) index k: k div ItemsPerPage, truncated toward zero, so -1 to
// -(ItemsPerPage - 1) give page 0 and -ItemsPerPage gives page -1.
inline std::int32_t PageOf(std::int32_t k) { return k / Engine.ItemsPerPage; }

// The buffer that holds page p (-1 <= p < MappedPages), or -1 when none does.
inline std::int32_t BufferHolding(std::int32_t p) { return Engine.BufferOfPage[p + 1] - 1; }

// Sets up the page store for a new input phase: BufferPage[b] = b, FillPage = FillSlot = 0, no
// work file, and the page map to match. The buffers (PageBuffer) are already allocated.
void ResetPageStore();
// Marks every buffer dirty (the start of the sort phase).
void MarkAllBuffersDirty();

// True when a buffer in use holds the page of item k (k >= 0).
inline bool PageResident(std::int32_t k) { return BufferHolding(PageOf(k)) >= 0; }

// Brings page p, which no buffer holds, into the lowest buffer that holds neither the page of
// keep1 nor that of keep2, writing that buffer's page out first when it is dirty; returns the
// buffer. Sets SortError to 10 or 11 on a failed transfer; the buffer takes page p all the same.
// FetchItem's slow path.
std::int32_t BringInPage(std::int32_t p, std::int32_t keep1, std::int32_t keep2);

// Where an item lies once its page is resident.
struct ItemPlace {
  std::uint8_t* Address;  // the item's first byte in its buffer
  std::int32_t Buffer;    // the buffer that holds its page
  std::int32_t Slot;      // its slot in that page
};

// Makes the page of item k resident, keeping the pages of items keep1 and keep2, and gives the
// item's place, with one division. The place is that of the buffer's bytes even when a transfer
// failed (the caller tests SortError).
inline ItemPlace FetchItem(std::int32_t k, std::int32_t keep1, std::int32_t keep2) {
  std::int32_t p = PageOf(k);
  std::int32_t b = BufferHolding(p);
  if (b < 0) b = BringInPage(p, keep1, keep2);
  std::int32_t slot = k - p * Engine.ItemsPerPage;
  return {Engine.PageBuffer[b] + slot * Engine.ItemSize, b, slot};
}

// One page transfer between a buffer and page p's place in the work file; nothing once SortError
// is set. A transfer that moves no record sets SortError to 10 (write) or 11 (read).
void WritePage(std::int32_t p, const std::uint8_t* buffer);
void ReadPage(std::int32_t p, std::uint8_t* buffer);

// Input placement, for PutItem once it has checked SortError and the item count: stores the item
// as item ItemCount and counts it; creates the work file at the first item of page BufferCount
// (SortError 12 if that fails).
void PlaceItem(const void* item);

// Removal: closes and erases the work file when this sort created it.
void RemoveWorkFile();

}  // namespace sortengine
