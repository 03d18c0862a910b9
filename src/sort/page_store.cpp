// The page store of the sort engine: page replacement with two kept pages, the page
// transfers to and from SOWRK.$$$, input placement with its filler pages, and the removal.
#include "sort/page_store.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>

#include "platform/console/stops.h"
#include "platform/files/record_file.h"
#include "platform/io_result.h"

namespace sortengine {

namespace {

// The filler pages written when the work file is created: PageBytes zero bytes each.
alignas(64) const std::uint8_t ZeroPage[MaxPageBytes] = {};

// Points the page map at buffer b for page p (or at none, b = -1), for pages the map covers.
void MapPage(std::int32_t p, std::int32_t b) {
  if (p < -1 || p >= MappedPages) return;
  Engine.BufferOfPage[p + 1] = b + 1;
  if (b >= 0 && p + 2 > Engine.MapEntriesUsed) Engine.MapEntriesUsed = p + 2;
}

// The number of buffers whose page is p, by a search of every buffer: 1 for a resident page and
// 0 for any other, by the store's invariant. For the assertions only.
[[maybe_unused]] std::int32_t BuffersHolding(std::int32_t p) {
  std::int32_t count = 0;
  for (std::int32_t b = 0; b < Engine.BufferCount; ++b) count += Engine.BufferPage[b] == p;
  return count;
}

}  // namespace

void ResetPageStore() {
  // Invariant: the sizing gives at least three buffers (the keep-two-pages rule needs a third),
  // pages of whole 128-byte records, and at least one item in a page.
  assert(Engine.BufferCount >= 3);
  assert(Engine.PageBytes == Engine.PageBlocks * RecordBytes);
  assert(Engine.ItemsPerPage >= 1 && Engine.ItemsPerPage * Engine.ItemSize <= Engine.PageBytes);
  std::fill(Engine.BufferOfPage, Engine.BufferOfPage + Engine.MapEntriesUsed, 0);
  // Invariant: the whole map is 0 now: MapPage has never set an entry from MapEntriesUsed on.
  assert(std::all_of(std::begin(PageMapTable), std::end(PageMapTable),
                     [](std::int32_t entry) { return entry == 0; }));
  Engine.MapEntriesUsed = 0;
  for (std::int32_t b = 0; b < Engine.BufferCount; ++b) {
    Engine.BufferPage[b] = b;
    Engine.BufferDirty[b] = 0;
    MapPage(b, b);
  }
  Engine.FillPage = 0;
  Engine.FillSlot = 0;
  Engine.WorkFileOpen = false;
  Engine.WorkFile = platform::RecordFile{};
}

void MarkAllBuffersDirty() {
  std::fill(Engine.BufferDirty.begin(), Engine.BufferDirty.end(), std::uint8_t{1});
}

std::int32_t BringInPage(std::int32_t p, std::int32_t keep1, std::int32_t keep2) {
  // Each page transfer may take a while: a stop (Ctrl-C, SIGTERM, ...) ends the run before it.
  platform::ActOnStop();
  std::int32_t q1 = PageOf(keep1);
  std::int32_t q2 = PageOf(keep2);
  // Invariant: page p is in no buffer yet, so that once read it is in exactly one.
  assert(BufferHolding(p) < 0 && BuffersHolding(p) == 0);
  // The lowest buffer that holds neither kept page. Only that buffer changes its page, so the
  // kept pages that are resident stay in their buffers.
  std::int32_t b = 0;
  while (Engine.BufferPage[b] == q1 || Engine.BufferPage[b] == q2) ++b;
  // Invariant: b is 0, 1 or 2: no page is in two buffers, so at most two of the first three hold
  // a kept page, and there are at least three buffers.
  assert(b <= 2 && b < Engine.BufferCount);
  if (Engine.BufferDirty[b]) WritePage(Engine.BufferPage[b], Engine.PageBuffer[b]);
  ReadPage(p, Engine.PageBuffer[b]);
  // Also after a failed transfer: the buffer takes the page number all the same.
  MapPage(Engine.BufferPage[b], -1);
  Engine.BufferPage[b] = p;
  Engine.BufferDirty[b] = 0;
  MapPage(p, b);
  // Invariant: page p is resident in buffer b and in no other, whether the transfers succeeded
  // or not.
  assert(BufferHolding(p) == b && BuffersHolding(p) == 1);
  return b;
}

void WritePage(std::int32_t p, const std::uint8_t* buffer) {
  if (Engine.SortError != SortOk) return;
  // Invariant: with no error set the work file is open: it is created before the first page
  // goes out, and a creation that failed has set SortError.
  assert(Engine.WorkFileOpen);
  assert(p >= 0 && p < MappedPages);
  // The record number p * PageBlocks passes 32767 once the file grows beyond 4 MB; at most
  // 32766 * 508, it is exact in 32 bits.
  platform::SeekRecord(Engine.WorkFile, p * Engine.PageBlocks);
  std::int32_t moved = platform::WriteRecords(Engine.WorkFile, buffer, Engine.PageBlocks);
  ++Engine.PageWrites;
  Engine.BytesWritten += static_cast<std::int64_t>(moved) * RecordBytes;
  if (moved == 0) Engine.SortError = SortWriteFailed;
}

void ReadPage(std::int32_t p, std::uint8_t* buffer) {
  if (Engine.SortError != SortOk) return;
  // Invariant: as for WritePage, the work file is open; and only pages that hold items are read.
  assert(Engine.WorkFileOpen);
  assert(p >= 0 && p <= PageOf(Engine.ItemCount - 1));
  platform::SeekRecord(Engine.WorkFile, p * Engine.PageBlocks);
  std::int32_t moved = platform::ReadRecords(Engine.WorkFile, buffer, Engine.PageBlocks);
  ++Engine.PageReads;
  Engine.BytesRead += static_cast<std::int64_t>(moved) * RecordBytes;
  if (moved == 0) Engine.SortError = SortReadFailed;
}

void PlaceItem(const void* item) {
  const std::int32_t last = Engine.BufferCount - 1;
  // Invariant: PutItem has checked that no error is set and that the item fits; the fill
  // position is the page and slot of item ItemCount.
  assert(Engine.SortError == SortOk && Engine.ItemCount < MaxItems);
  assert(Engine.ItemCount == Engine.FillPage * Engine.ItemsPerPage + Engine.FillSlot);
  if (Engine.FillSlot == 0 && Engine.FillPage >= Engine.BufferCount) {
    // A new page starts and every buffer already holds an earlier page.
    if (Engine.FillPage == Engine.BufferCount) {
      // The first such page of the sort: create the work file and write the filler pages
      // 0 to BufferCount - 2, so that the file is BufferCount - 1 pages long.
      platform::CreateRecordFile(Engine.WorkFile, WorkFileName, RecordBytes);
      if (platform::TakeIoResult() != 0) {
        Engine.SortError = SortCreateFailed;
      } else {
        Engine.WorkFileOpen = true;
        Engine.WorkFileCreated = true;
      }
      // Invariant: a page is no larger than ZeroPage, so each filler write reads within it.
      assert(Engine.PageBytes <= MaxPageBytes);
      for (std::int32_t p = 0; p <= Engine.BufferCount - 2; ++p) WritePage(p, ZeroPage);
    }
    // Invariant: the last buffer holds the page just filled. The work file ends just before that
    // page's place (the fillers 0 to BufferCount - 2, then each page written out here in turn),
    // so the write below leaves no gap.
    assert(Engine.BufferPage[last] == Engine.FillPage - 1);
    // The last buffer's page goes out; the buffer takes the new page.
    WritePage(Engine.BufferPage[last], Engine.PageBuffer[last]);
    MapPage(Engine.BufferPage[last], -1);
    Engine.BufferPage[last] += 1;
    MapPage(Engine.BufferPage[last], last);
  }
  std::int32_t b = Engine.FillPage < Engine.BufferCount ? Engine.FillPage : last;
  // Invariant: buffer b holds the page being filled, and the map names b for it.
  assert(Engine.BufferPage[b] == Engine.FillPage && BufferHolding(Engine.FillPage) == b);
  std::memcpy(Engine.PageBuffer[b] + Engine.FillSlot * Engine.ItemSize, item,
              static_cast<std::size_t>(Engine.ItemSize));
  ++Engine.ItemCount;
  ++Engine.FillSlot;
  if (Engine.FillSlot == Engine.ItemsPerPage) {
    Engine.FillSlot = 0;
    ++Engine.FillPage;
  }
}

void RemoveWorkFile() {
  if (!Engine.WorkFileOpen) return;
  platform::CloseRecordFile(Engine.WorkFile);
  platform::EraseFile(WorkFileName);
  Engine.WorkFileOpen = false;
}

}  // namespace sortengine
