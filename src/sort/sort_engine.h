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

std::int16_t RunSort(std::int16_t itemSize, InputProcedure input, LessPredicate less,
                     OutputProcedure output);
void PutItem(const void* item);
void GetItem(void* item);
bool SortDone();
// The result code so far: SortOk while all is well.
std::int16_t SortResult();

// After a run that ended inside the sort (ExitRun threw out of RunSort, from one of the caller's
// procedures or from a stop, so its clean-up never ran): gives the buffers of that sort back to
// the memory budget, and closes and erases its work file, as the clean-up would have. Does nothing
// when no sort holds memory or a work file.
void AbandonSort();

// The page store's shape for a budget and item size, as RunSort works it out.
struct SortSizing {
  std::int16_t Result;  // SortOk, SortBadItemSize or SortNoRoom
  std::int32_t BufferCount;
  std::int32_t PageBlocks;
  std::int32_t PageBytes;
  std::int32_t ItemsPerPage;
};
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
SortStatistics LastSortStatistics();

}  // namespace sortengine
