// The sort engine's front end: RunSort with its sizing from the memory budget, the item
// operations that the caller's procedures use (PutItem, GetItem, SortDone) and the result codes.
// It sorts opaque items of ItemSize bytes with the caller's predicate; one sort at a time.
#pragma once

#include <cstdint>

namespace sortengine {

constexpr std::int16_t SortOk = 0;
constexpr std::int16_t SortNoRoom = 3;
constexpr std::int16_t SortBadItemSize = 8;
constexpr std::int16_t SortTooManyItems = 9;
constexpr std::int16_t SortWriteFailed = 10;
constexpr std::int16_t SortReadFailed = 11;
constexpr std::int16_t SortCreateFailed = 12;

constexpr std::int16_t MaxItems = 32767;
constexpr const char* WorkFileName = "SOWRK.$$$";

using InputProcedure = void (*)();
using LessPredicate = bool (*)(const void* first, const void* second);
using OutputProcedure = void (*)();

// Sorts items of itemSize bytes: calls input (which puts them with PutItem), puts them in order
// with less, which must never find an item less than itself, then calls output (which takes them
// with SortDone and GetItem). Items that less finds equal come out in the quicksort's own order,
// the same at every memory budget. Returns SortOk or the code of the first failure, which is
// also SortResult's: SortBadItemSize or SortNoRoom before any memory is taken or any procedure
// called; SortTooManyItems or SortCreateFailed in the input; SortWriteFailed or SortReadFailed
// at a page transfer. After a failure the phases not yet begun are skipped. The work file and the
// memory are given back whenever RunSort returns; when ExitRun throws out of it, AbandonSort does.
std::int16_t RunSort(std::int16_t itemSize, InputProcedure input, LessPredicate less,
                     OutputProcedure output);
// A sort phase: QuickSortWith (quicksort_body.h) instantiated for a predicate of the caller's.
using SortProcedure = void (*)();
// RunSort with the sort phase given instead of the predicate, so that the quicksort can call the
// caller's comparison inlined: the same phases, results and clean-up, the same comparisons and
// exchanges as RunSort with that predicate.
std::int16_t RunSortWith(std::int16_t itemSize, InputProcedure input, SortProcedure sort,
                         OutputProcedure output);
// For the input procedure: copies the item in as the next one. Does nothing once a result code
// is set; the 32768th item sets SortTooManyItems, and a failed work file SortCreateFailed or
// SortWriteFailed (the item that met the failure is still counted).
void PutItem(const void* item);
// For the output procedure: copies the next item out, in sorted order, into item. Does nothing
// once a result code is set, or with no item left (item is then kept as it was). A failed page
// transfer sets SortWriteFailed or SortReadFailed, and what is copied out is then whatever the
// buffer held, not the item.
void GetItem(void* item);
// Returns true once every item has been taken, or once a result code is set. Cannot fail.
bool SortDone();
// Returns the result code so far: SortOk while all is well. Cannot fail.
std::int16_t SortResult();

// After a run that ended inside the sort (ExitRun threw out of RunSort, from one of the caller's
// procedures or from a stop, so its clean-up never ran): gives the buffers of that sort back to
// the memory budget, and closes and erases its work file, as the clean-up would have. Does nothing
// when no sort holds memory or a work file. Returns nothing; a failed close or erase is left as
// the pending I/O result.
void AbandonSort();

// The page store's shape for a budget and item size, as RunSort works it out.
struct SortSizing {
  std::int16_t Result;  // SortOk, SortBadItemSize or SortNoRoom
  std::int32_t BufferCount;
  std::int32_t PageBlocks;
  std::int32_t PageBytes;
  std::int32_t ItemsPerPage;
};
// Returns the shape for a budget (the largest free block, in bytes) and an item size. Result is
// SortBadItemSize for an item size below 2, and SortNoRoom when the budget gives no page or a page
// smaller than one item; the shape is then not usable (ItemsPerPage is 0).
SortSizing ComputeSizing(std::int32_t budget, std::int32_t itemSize);

// What the last sort did, for tests and benchmarks.
struct SortStatistics {
  SortSizing Sizing;
  std::int32_t ItemCount;
  bool WorkFileCreated;
  std::int64_t PageWrites;
  std::int64_t PageReads;
  std::int64_t BytesWritten;
  std::int64_t BytesRead;
  std::int64_t Comparisons;
};
// Returns the statistics of the last RunSort (or of the one in progress), also of one that
// failed: counts up to the failure. Cannot fail.
SortStatistics LastSortStatistics();

}  // namespace sortengine
