// The paged quicksort's body, a template over the predicate: QuickSort instantiates it for a
// function pointer, and a caller with a predicate of its own type (one whose call can be inlined)
// instantiates it through QuickSortWith. Both make the same comparisons and exchanges in the same
// order, as they run the same code.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "platform/console/stops.h"
#include "sort/page_store.h"
#include "sort/quicksort.h"

namespace sortengine {

namespace quicksort_detail {

struct RangeStack {
  std::int32_t Low[RangeStackSize + 1];  // entries 1 to 20
  std::int32_t High[RangeStackSize + 1];
  int Top = 0;

  void Push(std::int32_t low, std::int32_t high) {
    ++Top;
    // Invariant: the stack never holds more than MostRangesInUse ranges (quicksort.h), and every
    // range pushed holds an item or more (two or more, but for the whole of a sort of one item).
    assert(Top <= MostRangesInUse);
    assert(low <= high);
    Low[Top] = low;
    High[Top] = high;
  }
  void Pop(std::int32_t& low, std::int32_t& high) {
    assert(Top >= 1);
    low = Low[Top];
    high = High[Top];
    --Top;
  }
};

inline bool Failed() { return Engine.SortError != SortOk; }

// A scan position's place. While its Address is set the item's page is resident in its Buffer
// (every fetch of the partition keeps the pages of the other two positions), so a fetch for a
// position in the same page would change nothing and is left out: moving within the page only
// moves the address. At a page's edge the address is unset, and the position's next use fetches.
inline bool Unset(const ItemPlace& scan) { return scan.Address == nullptr; }

// True when the scan position is set and is the place of item k: its buffer holds k's page, and
// its slot and address are k's. For the assertions only.
[[maybe_unused]] inline bool Holds(const ItemPlace& scan, std::int32_t k) {
  const std::int32_t p = PageOf(k);
  const std::int32_t slot = k - p * Engine.ItemsPerPage;
  return !Unset(scan) && Engine.BufferPage[scan.Buffer] == p && BufferHolding(p) == scan.Buffer &&
         scan.Slot == slot &&
         scan.Address == Engine.PageBuffer[scan.Buffer] + slot * Engine.ItemSize;
}

// FetchItem into the scan position; false after a failed transfer.
inline bool Fetch(ItemPlace& scan, std::int32_t k, std::int32_t keep1, std::int32_t keep2) {
  scan = FetchItem(k, keep1, keep2);
  return !Failed();
}

// The next item up within the page, or unset at the page's end.
inline void StepUp(ItemPlace& scan) {
  if (++scan.Slot < Engine.ItemsPerPage) {
    scan.Address += Engine.ItemSize;
  } else {
    scan.Address = nullptr;
  }
}

// The next item down within the page, or unset at the page's start.
inline void StepDown(ItemPlace& scan) {
  if (--scan.Slot >= 0) {
    scan.Address -= Engine.ItemSize;
  } else {
    scan.Address = nullptr;
  }
}

// The exchange of two items of itemSize bytes through SwapBuffer: the first item to SwapBuffer,
// the second to the first, SwapBuffer to the second. It is done a piece of 16 bytes at a time
// (bytes k to k + 15 of all three copies, then the next piece), which leaves every byte where the
// three whole copies leave it, SwapBuffer holding the first item, without a call into the library
// for each copy.
inline void ExchangeThroughSwapBuffer(std::uint8_t* first, std::uint8_t* second,
                                      std::size_t itemSize) {
  std::uint8_t* swap = Engine.SwapBuffer;
  constexpr std::size_t Piece = 16;
  std::size_t k = 0;
  for (; k + Piece <= itemSize; k += Piece) {
    std::memcpy(swap + k, first + k, Piece);
    std::memcpy(first + k, second + k, Piece);
    std::memcpy(second + k, swap + k, Piece);
  }
  for (; k < itemSize; ++k) {
    swap[k] = first[k];
    first[k] = second[k];
    second[k] = swap[k];
  }
}

// Exchanges the items of two scan positions (different items) and marks both buffers dirty.
inline void SwapScanItems(const ItemPlace& first, const ItemPlace& second, std::size_t itemSize) {
  ExchangeThroughSwapBuffer(first.Address, second.Address, itemSize);
  Engine.BufferDirty[first.Buffer] = 1;
  Engine.BufferDirty[second.Buffer] = 1;
}

// The body of QuickSort; returns early on a failed page transfer. Counts the predicate calls.
template <typename Less>
void SortRanges(Less less, std::int64_t& comparisons) {
  const std::uint8_t* pivot = Engine.PivotBuffer;
  const std::size_t itemSize = static_cast<std::size_t>(Engine.ItemSize);
  RangeStack stack;
  if (Engine.ItemCount > 0) stack.Push(0, Engine.ItemCount - 1);
  while (stack.Top > 0) {
    std::int32_t l;
    std::int32_t r;
    stack.Pop(l, r);
    do {
      // Invariant: no error is set, as the sort returns at the fetch that failed; and the range
      // is one of items that exist.
      assert(!Failed());
      assert(0 <= l && l <= r && r < Engine.ItemCount);
      // A stop (Ctrl-C, SIGTERM, ...) ends the run between two partitions.
      platform::ActOnStop();
      std::int32_t i = l;
      std::int32_t j = r;
      // The lower middle. Both item numbers are below 32767, so i + j is exact and never
      // negative, and the division rounds it down.
      std::int32_t m = (i + j) / 2;
      ItemPlace middle = FetchItem(m, i, j);
      if (Failed()) return;
      std::memcpy(Engine.PivotBuffer, middle.Address, itemSize);
      ItemPlace left{nullptr, 0, 0};   // item i
      ItemPlace right{nullptr, 0, 0};  // item j
      do {
        // Invariant: a scan position whose address is set is still its item's place, as every
        // fetch since it was set kept its page; the assertions check it before each use.
        if (Unset(left) && !Fetch(left, i, j, m)) return;
        assert(Holds(left, i));
        while (++comparisons, less(left.Address, pivot)) {
          ++i;
          // Invariant: the left scan stays within the range. An item that is not less than the
          // pivot lies at or below r: the middle item itself (the pivot's own bytes) in the first
          // pass, and after that the item the last exchange put at the right scan's place. So the
          // scan stops in time with any predicate that finds no item less than itself.
          assert(i <= r);
          StepUp(left);
          if (Unset(left) && !Fetch(left, i, j, m)) return;
          assert(Holds(left, i));
        }
        if (Unset(right) && !Fetch(right, j, i, m)) return;
        assert(Holds(right, j));
        while (++comparisons, less(pivot, right.Address)) {
          --j;
          // Invariant: the right scan stays within the range, for the same reasons mirrored.
          assert(j >= l);
          StepDown(right);
          if (Unset(right) && !Fetch(right, j, i, m)) return;
          assert(Holds(right, j));
        }
        if (i <= j) {
          // Invariant: both items of the exchange are in memory: the right scan's fetches kept
          // the left position's page.
          assert(Holds(left, i) && Holds(right, j));
          if (i != j) SwapScanItems(left, right, itemSize);
          ++i;
          StepUp(left);
          --j;
          StepDown(right);
        }
      } while (i <= j);
      // Invariant: the scans have crossed. At most one item lies between the parts l..j and
      // i..r, one the pivot is neither less nor greater than, which is in its final place; and
      // as the first pass always exchanges, each part is shorter than the range.
      assert(j < i && i - j <= 2);
      assert(l < i && j < r);
      // Invariant: the middle item's page is still in the buffer it was fetched into, as every
      // fetch of the partition kept it.
      assert(Engine.BufferPage[middle.Buffer] == PageOf(m));
      // The parts l..j and i..r: the shorter is worked on, the longer pushed (equal: push left).
      if (j - l < r - i) {
        if (i < r) stack.Push(i, r);
        r = j;
      } else {
        if (l < j) stack.Push(l, j);
        l = i;
      }
    } while (l < r);
  }
}

}  // namespace quicksort_detail

// QuickSort with a predicate of any type that can be called as less(first, second) on two item
// addresses: the same comparisons and exchanges, the predicate's call open to inlining. Returns
// nothing; failures as QuickSort.
template <typename Less>
void QuickSortWith(Less less) {
  // Invariant: the input filled items 0 to ItemCount - 1, the fill position just past the last.
  assert(Engine.ItemCount <= MaxItems);
  assert(Engine.ItemCount == Engine.FillPage * Engine.ItemsPerPage + Engine.FillSlot);
  // Invariant: every buffer is dirty, so each page is written from its buffer before the buffer
  // takes another page, and the zeros of the filler pages are never read back.
  assert(std::all_of(Engine.BufferDirty.begin(), Engine.BufferDirty.end(),
                     [](std::uint8_t dirty) { return dirty != 0; }));
  std::int64_t comparisons = 0;
  quicksort_detail::SortRanges(less, comparisons);
  Engine.Comparisons += comparisons;
}

}  // namespace sortengine
