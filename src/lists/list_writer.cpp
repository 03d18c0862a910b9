// Reading the file database into the sort, the record order, and the writing of the lists.
#include "lists/list_writer.h"

#include <algorithm>
#include <cstring>

#include "lists/entry_text.h"
#include "lists/list_pages.h"
#include "lists/list_rule.h"
#include "lists/run_state.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "sort/sort_engine.h"

namespace roster {
namespace {

constexpr std::uint16_t WriterSegment = 0x0003;

text::ShortString<1> LastArea;
PasswordMarkText PasswordMark;

// Writes text (lines already ended with CR LF) into a list, then the check: a line that fails
// leaves the lines after it unwritten, and the check ends the run, as a check after each would.
void WriteLines(int list, std::string_view text, std::uint16_t check) {
  platform::WriteTextLines(ListFiles[list], text);
  platform::CheckIo(WriterSegment, check);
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

}  // namespace

void InputRecords() {
  platform::GotoXY(25, 13);
  platform::WriteScreen("Reading data file...");
  platform::CheckIo(WriterSegment, 0x0010);
  FileInfoRecord record;
  // The pages' tops give counts that their rows have not reached yet: taken here, before the sort.
  const bool pages = PagesInUse();
  const ListRule rule = pages ? ListRuleOfRun() : ListRule{};
  // The end is tested before each read, so an empty database is a board with no files.
  while (true) {
    platform::ActOnStop();  // a stop is acted on between two records, not after the whole file
    bool atEnd = platform::RecordFileAtEnd(FileInfoFile);
    platform::CheckIo(WriterSegment, 0x0011);
    if (atEnd) break;
    platform::ReadRecord(FileInfoFile, &record);
    platform::CheckIo(WriterSegment, 0x0012);
    sortengine::PutItem(&record);
    if (pages) TallyForPages(record, ListsTaking(record, rule));
    // A sort that has failed takes no more records (the 32768th, say): the rest is not read. An
    // error of the work file that it left pending is reported here.
    if (sortengine::SortResult() != sortengine::SortOk) {
      platform::CheckIo(WriterSegment, 0x0011);
      break;
    }
  }
  platform::GotoXY(25, 13);
  platform::WriteScreen("Sorting records...  ");
  platform::CheckIo(WriterSegment, 0x0013);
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
  platform::CheckIo(WriterSegment, 0x0020);
  LastArea.Assign(" ");
  const bool threeLines = Options.NumberOfLines.View() == "3";
  // The lists' lower bounds do not change while they are written: widened once.
  const ListRule rule = ListRuleOfRun();
  const bool pages = PagesInUse();
  StartPages();
  FileInfoRecord record;
  std::string header;
  std::string entry;
  // SortDone is asked before each record is taken, so an empty sort writes nothing.
  while (!sortengine::SortDone()) {
    sortengine::GetItem(&record);
    // After a failed page transfer the record in hand is whatever the buffer held: not listed.
    if (sortengine::SortResult() != sortengine::SortOk) break;
    ++RecordNumber;
    platform::WriteScreenCounterAt(48, 13, text::IntText(RecordNumber));
    platform::CheckIo(WriterSegment, 0x0021);
    // Only the lists that take the record get it, and only when one does is its area's
    // header written: into every list in use, so each list heads the area as the others do.
    const unsigned lists = ListsTaking(record, rule);
    if (lists == 0) continue;
    if (record.Area.View() != LastArea.View()) {
      header.clear();
      AppendAreaHeader(header, record, Board);
      for (int list = FirstList; list <= ListCount; ++list) WriteLines(list, header, 0x0022);
      LastArea.Assign(record.Area.View());
    }
    PasswordMark.Assign(record.PasswordFlag == 1 ? "****" : "    ");
    entry.clear();
    AppendEntry(entry, record, PasswordMark, threeLines);
    for (int i = FirstList; i <= ListCount; ++i)
      if ((lists & ListBit(i)) != 0) WriteLines(i, entry, 0x0023);
    if (pages) WritePageEntries(lists, record, threeLines);
  }
}

}  // namespace roster
