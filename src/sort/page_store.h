// The sort engine's page store: the page map, the one fetch of an item's page (FetchItem),
// WritePage/ReadPage, input placement and the work file SOWRK.$$$. The state it works on, and how
// items map to pages, buffers and work-file records, are in engine_state.h.
//
// The store keeps two tables in step: BufferPage (the page of each buffer) and BufferOfPage (the
// buffer of each page). Invariant: no page is in two buffers, and BufferOfPage names the one
// buffer that holds a page, or none. Every change of a buffer's page goes through both tables at
// once, also after a failed transfer; the assertions check it where a page changes buffer and
// where an item is fetched.
#pragma once

#include <cassert>
#include <cstdint>

#include "sort/engine_state.h"

namespace sortengine {

// Returns the page of item (or keep) index k: k / ItemsPerPage, truncated toward zero, so -1 to
// -(ItemsPerPage - 1) give page 0 and -ItemsPerPage gives page -1. Cannot fail.
inline std::int32_t PageOf(std::int32_t k) { return k / Engine.ItemsPerPage; }

// Returns the buffer that holds page p (-1 <= p < MappedPages), or -1 when none does.
inline std::int32_t BufferHolding(std::int32_t p) { return Engine.BufferOfPage[p + 1] - 1; }

// Sets up the page store for a new input phase: BufferPage[b] = b, FillPage = FillSlot = 0, no
// work file, and the page map to match. The buffers (PageBuffer) are already allocated and the
// sizing fields set from a sizing that succeeded. Cannot fail.
void ResetPageStore();
// Marks every buffer dirty (the start of the sort phase), so that each is written out before it
// takes another page. Cannot fail.
void MarkAllBuffersDirty();

// Returns true when a buffer holds the page of item k (k >= 0). Cannot fail; for the assertions
// and the tests, as FetchItem finds the buffer itself.
inline bool PageResident(std::int32_t k) { return BufferHolding(PageOf(k)) >= 0; }

// FetchItem's slow path: brings page p, which no buffer holds, into the lowest buffer that holds
// neither the page of keep1 nor that of keep2, writing that buffer's page out first when it is
// dirty, and returns that buffer. On a failed transfer it sets SortError to 10 (write) or 11
// (read), and the buffer takes page p all the same, its bytes not being that page's.
std::int32_t BringInPage(std::int32_t p, std::int32_t keep1, std::int32_t keep2);

// Where an item lies once its page is resident.
struct ItemPlace {
  std::uint8_t* Address;  // the item's first byte in its buffer
  std::int32_t Buffer;    // the buffer that holds its page
  std::int32_t Slot;      // its slot in that page
};

// Makes the page of item k resident, keeping the pages of items keep1 and keep2 where they are,
// and returns the item's place, with one division. Called only while no error is set. On a failed
// transfer SortError is 10 or 11 and the place is still that of the buffer's bytes, which are then
// not the item; the caller tests SortError before it uses them.
inline ItemPlace FetchItem(std::int32_t k, std::int32_t keep1, std::int32_t keep2) {
  // Invariant: nothing is fetched once an error is set, and only items that exist are fetched.
  assert(Engine.SortError == SortOk);
  assert(k >= 0 && k < Engine.ItemCount);
  std::int32_t p = PageOf(k);
  std::int32_t b = BufferHolding(p);
  if (b < 0) b = BringInPage(p, keep1, keep2);
  // Invariant: the page of k is now resident, in buffer b, which the map names for it.
  assert(PageResident(k) && Engine.BufferPage[b] == p);
  std::int32_t slot = k - p * Engine.ItemsPerPage;
  return {Engine.PageBuffer[b] + slot * Engine.ItemSize, b, slot};
}

// One page transfer between a buffer and page p's place in the work file. Does nothing once
// SortError is set; a transfer that moves no record sets SortError to 10 (write) or 11 (read).
void WritePage(std::int32_t p, const std::uint8_t* buffer);
void ReadPage(std::int32_t p, std::uint8_t* buffer);

// Input placement, for PutItem once it has checked SortError and the item count: stores the item
// as item ItemCount and counts it, even when the work file fails. Creates the work file at the
// first item of page BufferCount: a failed creation sets SortError 12, a failed page write 10.
void PlaceItem(const void* item);

// Removal: closes and erases the work file when this sort created it and it is still open;
// otherwise does nothing. A failed close or erase is left as the pending I/O result.
void RemoveWorkFile();

}  // namespace sortengine
