// Reading the file database into the sort, the record order, and the writing of the lists.
#include "lists/list_writer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "lists/entry_text.h"
#include "lists/list_pages.h"
#include "lists/list_rule.h"
#include "lists/run_state.h"
#include "platform/console/console.h"
#include "platform/console/stops.h"
#include "platform/files/record_file.h"
#include "platform/files/text_output.h"
#include "platform/io_result.h"
#include "platform/memory.h"
#include "platform/run_error.h"
#include "sort/quicksort_body.h"
#include "sort/sort_engine.h"

namespace roster {
namespace {

text::ShortString<1> LastArea;
PasswordMarkText PasswordMark;

// Writes text (lines already ended with CR LF) into a list, then the check: a line that fails
// leaves the lines after it unwritten, and the check ends the run, as a check after each would.
void WriteLines(int list, std::string_view text, platform::FailureSite site) {
  platform::WriteTextLines(ListFiles[list], text);
  platform::CheckIo(site);
  CopyListLines(list, text);
}

// The masks that keep the first count bytes (0 to 12) of a file name read as two big-endian
// numbers: bytes 1 to 8, and bytes 9 to 12.
struct NameMasks {
  std::uint64_t High[13];
  std::uint32_t Low[13];
};

constexpr NameMasks MakeNameMasks() {
  NameMasks masks{};
  for (int count = 0; count <= 12; ++count) {
    int high = std::min(count, 8);
    int low = std::max(count - 8, 0);
    masks.High[count] = high == 0 ? 0 : ~std::uint64_t{0} << (64 - 8 * high);
    masks.Low[count] = low == 0 ? 0 : ~std::uint32_t{0} << (32 - 8 * low);
  }
  return masks;
}

constexpr NameMasks NameMask = MakeNameMasks();

// ShortString comparison of two file names (<0, 0, >0), without a call into the library: the
// names' first bytes as big-endian numbers, the bytes from the shorter length on cleared, order
// as the first byte in which they differ; equal numbers leave the lengths to decide, a proper
// prefix being the smaller.
inline int CompareNames(const text::ShortString<12>& a, const text::ShortString<12>& b) {
  const int lengthA = a.Size();
  const int lengthB = b.Size();
  const int common = std::min(lengthA, lengthB);
  std::uint64_t highA;
  std::uint64_t highB;
  std::memcpy(&highA, a.Chars, sizeof highA);
  std::memcpy(&highB, b.Chars, sizeof highB);
  highA = __builtin_bswap64(highA) & NameMask.High[common];
  highB = __builtin_bswap64(highB) & NameMask.High[common];
  if (highA != highB) return highA < highB ? -1 : 1;
  std::uint32_t lowA;
  std::uint32_t lowB;
  std::memcpy(&lowA, a.Chars + 8, sizeof lowA);
  std::memcpy(&lowB, b.Chars + 8, sizeof lowB);
  lowA = __builtin_bswap32(lowA) & NameMask.Low[common];
  lowB = __builtin_bswap32(lowB) & NameMask.Low[common];
  if (lowA != lowB) return lowA < lowB ? -1 : 1;
  return lengthA - lengthB;
}

// The records of the run in the order read, record k being the one whose key has place k: at most
// MaxItems, as the sort takes no more. The block is the same for every run of the process.
FileInfoRecord* Records = nullptr;
// How many records the block holds for this run: every key that the sort gives back has a place
// below it.
std::int32_t RecordsKept = 0;
// The lists that take record k (DecideLists), decided once as it is read, for the lists, the
// pages' rows and their counts alike.
std::uint8_t ListsOfRecord[sortengine::MaxItems];
static_assert(ListBit(ListCount) <= 0xFF);

// SortKeyLess as a type of its own, so that the quicksort instantiated for it calls it inlined.
struct SortKeyOrder {
  bool operator()(const void* first, const void* second) const {
    SortKey a;
    SortKey b;
    std::memcpy(&a, first, sizeof a);
    std::memcpy(&b, second, sizeof b);
    return SortKeysInOrder(a, b);
  }
};

// Keys taken from the sort ahead of the record being written, so that their records are on their
// way into the cache by the time they are written.
// Four to sixteen measure alike on a full board; without any the writing waits on each record.
constexpr int LookAhead = 8;

// Asks for the lines of a record (162 bytes, from any offset: up to four lines of 64 bytes) to be
// brought into the cache.
inline void PrefetchRecord(const FileInfoRecord& record) {
  const char* at = reinterpret_cast<const char*>(&record);
  __builtin_prefetch(at);
  __builtin_prefetch(at + 64);
  __builtin_prefetch(at + 128);
  __builtin_prefetch(at + sizeof(FileInfoRecord) - 1);
}

}  // namespace

SortKey MakeSortKey(const FileInfoRecord& record, std::int32_t index) {
  const int length = record.FileName.Size();
  std::uint64_t high;
  std::uint32_t low;
  std::memcpy(&high, record.FileName.Chars, sizeof high);
  std::memcpy(&low, record.FileName.Chars + 8, sizeof low);
  // The name's 12 bytes as one big-endian number, the bytes from the length on cleared.
  high = __builtin_bswap64(high) & NameMask.High[length];
  low = __builtin_bswap32(low) & NameMask.Low[length];
  const auto area = static_cast<std::uint64_t>(AreaKey(record.Area));
  SortKey key;
  key.High = area << 55 | high >> 9;
  key.Low = ((high & 0x1FF) << 32 | low) << 19 | static_cast<std::uint64_t>(length) << 15 |
            (static_cast<std::uint64_t>(index) & 0x7FFF);
  return key;
}

bool SortKeyLess(const void* first, const void* second) { return SortKeyOrder{}(first, second); }

void SortKeys() { sortengine::QuickSortWith(SortKeyOrder{}); }

void InputRecords() {
  platform::GotoXY(25, 13);
  platform::WriteScreen("Reading data file...");
  platform::CheckIo(platform::ReadingMessageSite);
  // Room for the file's records (and one more, for a record cut short at its end), up to as many as
  // the sort takes: the size of a file opened for reading is taken at its open, so no more records
  // than that are read.
  std::int32_t room =
      std::min<std::int32_t>(platform::RecordFileSize(FileInfoFile), sortengine::MaxItems - 1) + 1;
  auto takeRoom = [&room] {
    const std::size_t bytes = sizeof(FileInfoRecord) * static_cast<std::size_t>(room);
    Records = static_cast<FileInfoRecord*>(platform::RecordArea(bytes, bytes));
  };
  takeRoom();
  // The record after the last that the sort takes: read, and tallied, but not kept.
  FileInfoRecord refused;
  std::int32_t count = 0;
  RecordsKept = 0;
  // The pages' tops give counts that their rows have not reached yet: taken here, before the sort.
  const bool pages = PagesInUse();
  const ListDecider decider = MakeListDecider(ListRuleOfRun());
  // The end is tested before each read, so an empty database is a board with no files. The
  // records that fit the block are read in one operation; a read that gives no whole record (a
  // record cut short at the end, which fails with 100) and the record past the block (read, and
  // tallied, but not kept) are read one at a time.
  bool sortStopped = false;
  while (!sortStopped) {
    platform::ActOnStop();  // a stop is acted on between two records, not after the whole file
    bool atEnd = platform::RecordFileAtEnd(FileInfoFile);
    platform::CheckIo(platform::FileInfoAtEndSite);
    if (atEnd) break;
    if (count == room && room < sortengine::MaxItems) {
      // A file that gives more records than its size said (one whose size is not taken at its
      // open): room for all that the sort takes, the records so far kept.
      room = sortengine::MaxItems;
      takeRoom();
    }
    std::int32_t got = 0;
    if (count < room) {
      got = platform::ReadRecords(FileInfoFile, &Records[count], room - count);
      platform::CheckIo(platform::ReadFileInfoRecordSite);
    }
    if (got == 0) {
      platform::ReadRecord(FileInfoFile, count < room ? &Records[count] : &refused);
      platform::CheckIo(platform::ReadFileInfoRecordSite);
      got = 1;
    }
    for (std::int32_t k = 0; k < got; ++k) {
      if (k > 0) platform::ActOnStop();
      const FileInfoRecord& record = count < room ? Records[count] : refused;
      const SortKey key = MakeSortKey(record, count);
      sortengine::PutItem(&key);
      const unsigned lists = DecideLists(record, decider);
      if (count < room) ListsOfRecord[count] = static_cast<std::uint8_t>(lists);
      if (pages) TallyForPages(record, lists);
      // A sort that has failed takes no more records (the 32768th, say): the rest is not read. An
      // error of the work file that it left pending is reported here.
      if (sortengine::SortResult() != sortengine::SortOk) {
        platform::CheckIo(platform::FileInfoAtEndSite);
        sortStopped = true;
        break;
      }
      ++count;
      RecordsKept = std::min(count, room);
    }
  }
  platform::GotoXY(25, 13);
  platform::WriteScreen("Sorting records...  ");
  platform::CheckIo(platform::SortingMessageSite);
}

bool RecordLess(const void* first, const void* second) {
  const auto* a = static_cast<const FileInfoRecord*>(first);
  const auto* b = static_cast<const FileInfoRecord*>(second);
  // AreaKey orders areas as their ShortStrings compare.
  const int areaA = AreaKey(a->Area);
  const int areaB = AreaKey(b->Area);
  if (areaA != areaB) return areaA < areaB;
  return CompareNames(a->FileName, b->FileName) < 0;
}

void WriteLists() {
  platform::GotoXY(25, 13);
  platform::WriteScreen("Writing record number:");
  platform::CheckIo(platform::WritingMessageSite);
  LastArea.Assign(" ");
  const bool threeLines = Options.NumberOfLines.View() == "3";
  const bool pages = PagesInUse();
  StartPages();
  std::string header;
  std::string entry;
  // The keys taken ahead, oldest first, in a ring. A key whose taking failed the sort or left an
  // I/O result pending is the last one taken until it is handled: its result is set aside while
  // the keys before it are written, and put back before it is handled, so that each key is handled
  // as it would be had it just been taken.
  SortKey ahead[LookAhead];
  int oldest = 0;
  int held = 0;
  bool halted = false;
  int setAside = 0;
  platform::FailureDetail setAsideDetail;
  while (true) {
    // SortDone is asked before each key is taken, so an empty sort writes nothing.
    while (!halted && held < LookAhead && !sortengine::SortDone()) {
      SortKey& key = ahead[(oldest + held) % LookAhead];
      sortengine::GetItem(&key);
      ++held;
      if (sortengine::SortResult() != sortengine::SortOk || platform::IoResultPending()) {
        halted = true;
        setAside = platform::TakeIoResult();
        setAsideDetail = platform::LastFailureDetail();
        break;
      }
      PrefetchRecord(Records[SortKeyIndex(key)]);
    }
    if (held == 0) break;
    const SortKey key = ahead[oldest];
    oldest = (oldest + 1) % LookAhead;
    --held;
    if (halted && held == 0) {
      halted = false;
      if (setAside != 0)
        platform::SetIoFailure(setAside, setAsideDetail.Action, setAsideDetail.Error,
                               setAsideDetail.Reason);
      setAside = 0;
      // After a failed page transfer the key in hand is whatever the buffer held: not listed.
      if (sortengine::SortResult() != sortengine::SortOk) break;
    }
    ++RecordNumber;
    platform::WriteScreenCounterAt(48, 13, text::IntText(RecordNumber));
    // A result still pending here (a work-file read that moved nothing) ends the run before the
    // key in hand, which the read did not fill, is used.
    platform::CheckIo(platform::RecordCounterSite);
    assert(SortKeyIndex(key) < RecordsKept);
    const FileInfoRecord& record = Records[SortKeyIndex(key)];
    // Only the lists that take the record get it, and only when one does is its area's
    // header written: into every list in use, so each list heads the area as the others do.
    const unsigned lists = ListsOfRecord[SortKeyIndex(key)];
    if (lists == 0) continue;
    if (record.Area.View() != LastArea.View()) {
      header.clear();
      AppendAreaHeader(header, record, Board);
      for (int list = FirstList; list <= ListCount; ++list)
        WriteLines(list, header, platform::AreaHeaderSite);
      LastArea.Assign(record.Area.View());
    }
    PasswordMark.Assign(record.PasswordFlag == 1 ? "****" : "    ");
    entry.clear();
    AppendEntry(entry, record, PasswordMark, threeLines);
    for (int i = FirstList; i <= ListCount; ++i)
      if ((lists & ListBit(i)) != 0) WriteLines(i, entry, platform::ListEntrySite);
    if (pages) WritePageEntries(lists, record, threeLines);
  }
}

}  // namespace roster
