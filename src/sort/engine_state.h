// The sort engine's private state: the one sort in progress (or the last one), shared by the
// front end (sort_engine.cpp), the page store (page_store.cpp) and the quicksort (quicksort.cpp).
//
// The order of calls. The caller runs a whole sort through one RunSort(itemSize, input, less,
// output):
//
//   RunSort
//     ComputeSizing        the page store's shape from the memory budget (or result 8 or 3)
//     AllocateBuffers      SwapBuffer, PivotBuffer, then page buffers 0 to BufferCount - 1
//     ResetPageStore       buffer b holds page b, nothing filled, no work file
//     input()              the caller's input procedure: PutItem (-> PlaceItem) once per item
//     MarkAllBuffersDirty  every buffer is written out before it takes another page
//     QuickSort(less)      the items put in order in place, across pages (RunSortWith: its
//                          sort procedure, QuickSortWith for the caller's predicate)
//     output()             the caller's output procedure: SortDone / GetItem until done
//     RemoveWorkFile       closes and erases SOWRK.$$$ when this sort created it
//     ReleaseBuffers       the blocks given back in the reverse order of their allocation
//
// The sort and the output are skipped when an error is set before them. The caller's procedures
// run inside RunSort and call back into the engine; there is one sort at a time.
//
// Items, pages, buffers and work-file records. Items are numbered 0 to ItemCount - 1 in the order
// they were put; the quicksort permutes them in place, and GetItem hands them out by ascending
// number. Item k lies in page k / ItemsPerPage, slot k % ItemsPerPage, at byte slot * ItemSize of
// its page. A page is PageBytes = PageBlocks * 128 bytes: ItemsPerPage items back to back and a
// tail that holds no item. BufferCount pages are in memory, buffer b holding page BufferPage[b]
// (BufferOfPage is the same table read the other way); every other page is in the work file
// SOWRK.$$$, a file of 128-byte records, where page p takes records p * PageBlocks to
// (p + 1) * PageBlocks - 1. A page always travels whole, in one transfer.
//
// During the input the first BufferCount pages fill buffers 0 to BufferCount - 1 in turn; every
// later page passes through the last buffer, whose page is written out when the first item of the
// next page arrives. The work file is created at the first item of page BufferCount, so a sort
// whose items fit the buffers never touches the disk.
//
// The filler pages. When the work file is created, pages 0 to BufferCount - 2 are still in their
// buffers and only page BufferCount - 1, from the last buffer, has to go out; its place lies
// beyond theirs. Their places are filled first with zero pages, so that no write ever lies beyond
// the end of the file and the file has no gaps. The zeros are never read: the sort starts with
// every buffer marked dirty, so each of those pages is written from its buffer before the buffer
// takes another page, and so before the page can be read back.
//
// The keep-two-pages rule. FetchItem(k, keep1, keep2) makes the page of item k resident, and when
// it must bring it in it reuses the lowest buffer that holds neither the page of keep1 nor that of
// keep2. No page is in two buffers and there are at least three, so that buffer is 0, 1 or 2;
// buffers 3 and above keep, through the sort and the output, the pages they held at the end of the
// input. The quicksort names the other two of its three positions (the two scans and the middle
// item, whose copy is the pivot) as the kept ones, so the items it exchanges are always both in
// memory; GetItem keeps the page of the last item, and names -ItemsPerPage (page -1, which no
// buffer holds) as the second.
//
// Errors. SortError is 0 until something fails; then it keeps its code until the next RunSort and
// nothing moves any more: PutItem takes no item, WritePage and ReadPage transfer nothing, GetItem
// copies nothing out, SortDone answers true, the quicksort stops at the fetch that failed and
// RunSort skips the phases not yet begun. A fetch that failed still gives its buffer the new page
// number, so the tables stay consistent; the buffer's bytes are then not that page's, and the only
// copy ever made of them is the item that GetItem hands out in the call that failed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/files/record_file.h"
#include "sort/sort_engine.h"

namespace sortengine {

constexpr std::int32_t RecordBytes = 128;                           // one record of the work file
constexpr std::int32_t MaxPageBlocks = 508;                         // the sizing never gives more
constexpr std::int32_t MaxPageBytes = MaxPageBlocks * RecordBytes;  // 65,024
// Pages that can hold items: item indexes are below 32767, so pages are 0 to 32766; page 32767 and
// page -1 (the "keep nothing" page of GetItem) are in the map too and are never resident.
constexpr std::int32_t MappedPages = 32768;

// The page map's entries (EngineState::BufferOfPage): a plain array, so that its 128 KB lie in
// memory that starts zeroed and no initialiser clears them before the program starts.
extern std::int32_t PageMapTable[MappedPages + 1];

// The fields bear the names that the comments of the engine use; counts and sizes are held in 32
// bits. BufferCount has no limit of its own (128 at the default budget): the buffer tables are
// sized to it at each RunSort.
struct EngineState {
  // Sizes and counters of the sort in progress.
  std::int32_t ItemSize = 0;
  std::int32_t ItemCount = 0;
  std::int32_t ItemsPerPage = 1;
  std::int32_t BufferCount = 0;
  std::int32_t PageBlocks = 0;
  std::int32_t PageBytes = 0;
  std::int32_t NextOut = 0;  // the next item that GetItem hands out
  std::int16_t SortError = SortOk;
  std::uint8_t* SwapBuffer = nullptr;   // the temporary of the item exchange
  std::uint8_t* PivotBuffer = nullptr;  // the copy of the pivot item
  // The sizes of the blocks held (SwapBuffer and PivotBuffer; each page buffer) for their release.
  std::int32_t HeldItemBytes = 0;
  std::int32_t HeldPageBytes = 0;

  // The buffer tables, BufferCount entries each (sized once per RunSort).
  std::vector<std::uint8_t*> PageBuffer;
  std::vector<std::int32_t> BufferPage;
  std::vector<std::uint8_t> BufferDirty;  // written out before the buffer takes another page
  std::int32_t FillPage = 0;              // the page and slot that the next PutItem fills
  std::int32_t FillSlot = 0;
  platform::RecordFile WorkFile;
  bool WorkFileOpen = false;

  // The inverse of BufferPage: for page p, BufferOfPage[p + 1] is 1 + the buffer that holds it,
  // or 0 when none does. A page is in at most one buffer, so this is the lowest-index search in
  // one step. The table starts all 0 (no page held), and entries from MapEntriesUsed on stay 0, so
  // a new sort clears only the entries that the last one used. It is PageMapTable, MappedPages + 1
  // entries.
  std::int32_t* BufferOfPage = PageMapTable;
  std::int32_t MapEntriesUsed = 0;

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

}  // namespace sortengine
