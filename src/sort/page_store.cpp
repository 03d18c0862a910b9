// The page store of the sort engine: page replacement with two kept pages, the page
// transfers to and from SOWRK.$$$, input placement with its filler pages, and the removal.
#include "sort/page_store.h"

#include <algorithm>
#include <cstring>

#include "platform/console.h"
#include "platform/files.h"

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

}  // namespace

void ResetPageStore() {
  std::fill(Engine.BufferOfPage, Engine.BufferOfPage + Engine.MapEntriesUsed, 0);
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
  // The lowest buffer that holds neither kept page: no page is in two buffers and there are at
  // least three buffers, so this is buffer 0, 1 or 2.
  std::int32_t b = 0;
  while (Engine.BufferPage[b] == q1 || Engine.BufferPage[b] == q2) ++b;
  if (Engine.BufferDirty[b]) WritePage(Engine.BufferPage[b], Engine.PageBuffer[b]);
  ReadPage(p, Engine.PageBuffer[b]);
  // Also after a failed transfer: the buffer takes the page number all the same.
  MapPage(Engine.BufferPage[b], -1);
  Engine.BufferPage[b] = p;
  Engine.BufferDirty[b] = 0;
  MapPage(p, b);
  return b;
}

void WritePage(std::int32_t p, const std::uint8_t* buffer) {
  if (Engine.SortError != SortOk) return;
  // The record number is computed in 32 bits: it passes 32767 once the file grows beyond 4 MB.
  platform::SeekRecord(Engine.WorkFile, p * Engine.PageBlocks);
  std::int32_t moved = platform::WriteRecords(Engine.WorkFile, buffer, Engine.PageBlocks);
  ++Engine.PageWrites;
  Engine.BytesWritten += static_cast<std::int64_t>(moved) * RecordBytes;
  if (moved == 0) Engine.SortError = SortWriteFailed;
}

void ReadPage(std::int32_t p, std::uint8_t* buffer) {
  if (Engine.SortError != SortOk) return;
  platform::SeekRecord(Engine.WorkFile, p * Engine.PageBlocks);
  std::int32_t moved = platform::ReadRecords(Engine.WorkFile, buffer, Engine.PageBlocks);
  ++Engine.PageReads;
  Engine.BytesRead += static_cast<std::int64_t>(moved) * RecordBytes;
  if (moved == 0) Engine.SortError = SortReadFailed;
}

void PlaceItem(const void* item) {
  const std::int32_t last = Engine.BufferCount - 1;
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
      for (std::int32_t p = 0; p <= Engine.BufferCount - 2; ++p) WritePage(p, ZeroPage);
    }
    // The last buffer's page goes out; the buffer takes the new page.
    WritePage(Engine.BufferPage[last], Engine.PageBuffer[last]);
    MapPage(Engine.BufferPage[last], -1);
    Engine.BufferPage[last] += 1;
    MapPage(Engine.BufferPage[last], last);
  }
  std::int32_t b = Engine.FillPage < Engine.BufferCount ? Engine.FillPage : last;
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
