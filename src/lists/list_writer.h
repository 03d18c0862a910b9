// The lists' side of the sort, the three procedures RunSort calls: InputRecords reads every record
// of fileinfo.dat into an array of its own (and tallies the pages' counts) and feeds the engine a
// sort key for each, SortKeyLess orders the keys as RecordLess orders their records (by area and
// then name), WriteLists takes the keys back in order, fetches their records from the array and
// writes area headers and entries into the lists in use (and rows into their pages). They take no
// arguments and work on the run's state (run_state.h), which the driver sets up before the sort.
#pragma once

#include <cstdint>

#include "board/records.h"

namespace roster {

// The item that goes through the sort for a record: what RecordLess compares and the record's
// place among those read (from 0), packed in two numbers so that comparing them in turn, the
// place left out, is comparing the records. High holds from its top AreaKey (9 bits) and the
// first 55 bits of the file name's 12 bytes read as one big-endian number, every byte from the
// stored length (cut to 12) on taken as 0; Low holds from bit 59 down the name's last 41 bits,
// the length (4 bits) and the place (15 bits).
struct SortKey {
  std::uint64_t High;
  std::uint64_t Low;
};
static_assert(sizeof(SortKey) == 16);
constexpr int SortKeySize = 16;

// Returns the key of a record at place index (0 to 32767). Never fails.
SortKey MakeSortKey(const FileInfoRecord& record, std::int32_t index);
// Returns the place that the key was made with. Never fails.
inline std::int32_t SortKeyIndex(const SortKey& key) {
  return static_cast<std::int32_t>(key.Low & 0x7FFF);
}
// Whether the first key (a SortKey) goes before the second: exactly when RecordLess says so of
// their records; the places are not compared, so the keys of records that RecordLess finds
// equal are equal. Never fails.
bool SortKeyLess(const void* first, const void* second);
// SortKeyLess of two keys in hand. Never fails.
inline bool SortKeysInOrder(const SortKey& a, const SortKey& b) {
  // The bytes past a name's length are 0 in both keys, so unequal names differ in their first
  // different byte within the shorter one's length, or in a byte of the longer one past it, which
  // then is above 0 and makes the shorter one the smaller, as a proper prefix is. Equal bytes leave
  // the lengths to decide.
  if (a.High != b.High) return a.High < b.High;
  return (a.Low >> 15) < (b.Low >> 15);
}
// The sort phase for the keys (RunSortWith): the engine's quicksort with SortKeyLess inlined, the
// same comparisons and exchanges as QuickSort(SortKeyLess). Failures as QuickSort.
void SortKeys();

// Reads fileinfo.dat from its start to its end into the records' array (platform::RecordArea),
// deciding each record's lists (DecideLists) and handing the key of each record to PutItem; stops
// early, without an error of its own, once the sort has failed (the 32768th record, say: it is read
// and tallied but not kept; the engine's result then says why). A failed read or screen write, or a
// stop, ends the run with its report; memory that the system refuses ends it with failure 203.
void InputRecords();

// Whether the first record (a FileInfoRecord) goes before the second: by AreaKey of the area,
// then by the file name's bytes as unsigned values, a proper prefix first. Never fails.
bool RecordLess(const void* first, const void* second);

// Takes the keys back from the sort in order until it is done or fails, a few ahead of the record
// being written so that the records ahead are fetched into the cache meanwhile, and writes each
// listed record into every list that takes it (ListsTaking), an area header into every list in use
// at each new area, and with /W: its row on the pages. A failed write ends the run with its
// report; a failed sort ends the loop after the records taken before the failure are written (the
// one in hand at the failure is not), and its result is the driver's to report.
void WriteLists();

}  // namespace roster
