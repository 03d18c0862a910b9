// The sort's keys: their order is RecordLess's on every byte pattern that a record can hold, their
// place is left out of it, and the lists that a run writes through them are those of the build
// that sorted whole records (kept as a fixture), in memory and through the work file; a failed
// read of the work file while the lists are written stops at the record it was for.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lists/list_writer.h"
#include "platform/faults.h"
#include "platform/memory.h"
#include "sample_board/board_table.h"
#include "sort/sort_engine.h"
#include "test_support.h"

namespace roster {
namespace {

using testing_support::BoardDirectory;
using testing_support::ReadSourceFile;
using testing_support::RunInProcess;
using testing_support::RunResult;

// A record of raw bytes: an area of a stored length and byte, a name of a stored length (which may
// be above 12) and its twelve bytes, whatever lies past the length.
FileInfoRecord RawRecord(int areaLength, std::uint8_t areaByte, int nameLength,
                         const std::string& nameBytes) {
  FileInfoRecord record;
  record.Area.Length = static_cast<std::uint8_t>(areaLength);
  record.Area.Chars[0] = static_cast<char>(areaByte);
  record.FileName.Length = static_cast<std::uint8_t>(nameLength);
  for (std::size_t k = 0; k < 12; ++k)
    record.FileName.Chars[k] = k < nameBytes.size() ? nameBytes[k] : '\0';
  return record;
}

// -1, 0 or 1 as RecordLess orders the records, and as SortKeyLess orders their keys (made at
// different places, so that a place that counted would show).
int RecordOrder(const FileInfoRecord& a, const FileInfoRecord& b) {
  return RecordLess(&a, &b) ? -1 : RecordLess(&b, &a) ? 1 : 0;
}
int KeyOrder(const FileInfoRecord& a, const FileInfoRecord& b) {
  const SortKey x = MakeSortKey(a, 32767);
  const SortKey y = MakeSortKey(b, 0);
  return SortKeyLess(&x, &y) ? -1 : SortKeyLess(&y, &x) ? 1 : 0;
}

TEST(SortKeysTest, KeysOrderAsRecordLessOnHostilePairs) {
  const std::string ff(12, '\xff');
  const std::string nul(12, '\0');
  struct Case {
    const char* Name;
    FileInfoRecord A;
    FileInfoRecord B;
    int Expected;  // RecordLess's answer, -1, 0 or 1
  } cases[] = {
      {"equal names", RawRecord(1, 'A', 5, "A.ZIP"), RawRecord(1, 'A', 5, "A.ZIP"), 0},
      {"a proper prefix first", RawRecord(1, 'A', 1, "AB"), RawRecord(1, 'A', 2, "AB"), -1},
      {"a prefix whose next byte is NUL", RawRecord(1, 'A', 1, "A"), RawRecord(1, 'A', 2, "A"), -1},
      {"only NULs, of two lengths", RawRecord(1, 'A', 3, nul), RawRecord(1, 'A', 12, nul), -1},
      {"the empty name first", RawRecord(1, 'A', 0, "ZZZ"), RawRecord(1, 'A', 1, nul), -1},
      {"bytes past the length do not count", RawRecord(1, 'A', 2, "ABXXXX"),
       RawRecord(1, 'A', 2, "ABYY"), 0},
      {"junk past the length against a longer name", RawRecord(1, 'A', 2, "AB\xff\xff"),
       RawRecord(1, 'A', 3, "AB\x01"), -1},
      {"a length above 12 is 12", RawRecord(1, 'A', 200, ff), RawRecord(1, 'A', 12, ff), 0},
      {"255 against 13", RawRecord(1, 'A', 255, "ABCDEFGHIJKL"),
       RawRecord(1, 'A', 13, "ABCDEFGHIJKL"), 0},
      {"a length above 12 against 11", RawRecord(1, 'A', 13, ff), RawRecord(1, 'A', 11, ff), 1},
      {"0xFF above every other byte", RawRecord(1, 'A', 1, "\xff"), RawRecord(1, 'A', 1, "\xfe"),
       1},
      {"bytes as unsigned", RawRecord(1, 'A', 1, "\x80"), RawRecord(1, 'A', 1, "\x7f"), 1},
      {"the last byte decides", RawRecord(1, 'A', 12, "ABCDEFGHIJKL"),
       RawRecord(1, 'A', 12, "ABCDEFGHIJKM"), -1},
      {"the ninth byte decides", RawRecord(1, 'A', 12, "ABCDEFGH\x01XYZ"),
       RawRecord(1, 'A', 12,
                 "ABCDEFGH\x02"
                 "ABC"),
       -1},
      {"the seventh byte decides", RawRecord(1, 'A', 9, "ABCDEF\xffZZ"),
       RawRecord(1, 'A', 9, std::string("ABCDEF\0ZZ", 9)), 1},
      {"the area before the name", RawRecord(1, 'A', 1, "Z"), RawRecord(1, 'B', 1, "A"), -1},
      {"the empty area first", RawRecord(0, 'Z', 1, "Z"), RawRecord(1, '\0', 0, ""), -1},
      {"empty areas whatever their byte", RawRecord(0, 'Z', 1, "A"), RawRecord(0, 'A', 1, "A"), 0},
      {"an area length above 1 is 1", RawRecord(2, 'C', 1, "A"), RawRecord(1, 'C', 1, "A"), 0},
      {"area byte 0 after the empty area", RawRecord(1, '\0', 0, ""), RawRecord(0, '\0', 12, ff),
       1},
      {"area byte 0xFF last", RawRecord(1, 0xFF, 0, ""), RawRecord(255, 0xFE, 12, ff), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(RecordOrder(c.A, c.B), c.Expected) << "the table's expectation";
    EXPECT_EQ(KeyOrder(c.A, c.B), c.Expected);
    EXPECT_EQ(KeyOrder(c.B, c.A), -c.Expected);
  }
}

TEST(SortKeysTest, KeysOrderAsRecordLessOnRandomPairsAndEveryAreaByte) {
  std::mt19937 random(1988);
  const std::string alphabet = std::string("AB.Z") + '\0' + "\x01\x7f\x80\xfe\xff";
  auto randomRecord = [&] {
    const int areaLength = static_cast<int>(random() % 4);  // 2 and 3: beyond the capacity
    const auto areaByte = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 'A');
    const int lengths[] = {0, 1, 2, 7, 8, 9, 11, 12, 13, 200, 255};
    const int nameLength = random() % 2 == 0 ? static_cast<int>(random() % 13)
                                             : lengths[random() % std::size(lengths)];
    std::string bytes(12, 'A');
    // Most names share a start with others, so that every place decides.
    const std::size_t shared = random() % 13;
    for (std::size_t k = shared; k < 12; ++k) bytes[k] = alphabet[random() % alphabet.size()];
    return RawRecord(areaLength, areaByte, nameLength, bytes);
  };
  int outcomes[3] = {};
  for (int n = 0; n < 200000; ++n) {
    const FileInfoRecord a = randomRecord();
    const FileInfoRecord b = random() % 8 == 0 ? a : randomRecord();
    const int expected = RecordOrder(a, b);
    ASSERT_EQ(KeyOrder(a, b), expected) << n;
    ++outcomes[expected + 1];
  }
  for (int outcome : outcomes) EXPECT_GT(outcome, 10000);  // each answer occurs often
  // Every area byte, and the empty area, against every other.
  for (int x = -1; x < 256; ++x) {
    for (int y = -1; y < 256; ++y) {
      const FileInfoRecord a = RawRecord(x < 0 ? 0 : 1, static_cast<std::uint8_t>(x), 1, "N");
      const FileInfoRecord b = RawRecord(y < 0 ? 0 : 1, static_cast<std::uint8_t>(y), 1, "N");
      ASSERT_EQ(KeyOrder(a, b), (x > y) - (x < y)) << x << " " << y;
      ASSERT_EQ(RecordOrder(a, b), (x > y) - (x < y)) << x << " " << y;
    }
  }
}

TEST(SortKeysTest, AKeyKeepsItsPlaceWhichTheOrderLeavesOut) {
  const FileInfoRecord record = RawRecord(1, 0xFF, 255, std::string(12, '\xff'));
  const SortKey first = MakeSortKey(record, 0);
  for (std::int32_t index : {0, 1, 2, 0x100, 0x4000, 32766, 32767}) {
    const SortKey key = MakeSortKey(record, index);
    EXPECT_EQ(SortKeyIndex(key), index);
    EXPECT_FALSE(SortKeyLess(&key, &first)) << index;
    EXPECT_FALSE(SortKeyLess(&first, &key)) << index;
  }
}

// True while the page that holds the address belongs to this process.
bool Mapped(const void* address) {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(address) / page * page;
  unsigned char resident = 0;
  return ::mincore(reinterpret_cast<void*>(start), 1, &resident) == 0;
}

TEST(SortKeysTest, TheRecordsBlockServesEveryRunAndGrowsWithItsContentsOutsideTheBudget) {
  platform::ReleaseRecordArea();
  const std::int32_t budget = platform::LargestFreeBlock();
  const std::size_t full = sizeof(FileInfoRecord) * sortengine::MaxItems;
  // A small use first, as of a small board: then one of a full board grows it.
  auto* first = static_cast<std::uint8_t*>(platform::RecordArea(162, 162));
  first[0] = 1;
  first[161] = 2;
  EXPECT_EQ(platform::RecordArea(0, 0), first);
  auto* grown = static_cast<std::uint8_t*>(platform::RecordArea(full, full));
  EXPECT_EQ(grown[0], 1);
  EXPECT_EQ(grown[161], 2);
  grown[full - 1] = 3;
  EXPECT_EQ(platform::LargestFreeBlock(), budget);
  // A smaller use gets the same block with what it held.
  EXPECT_EQ(platform::RecordArea(162, 162), grown);
  EXPECT_EQ(grown[full - 1], 3);
  platform::ReleaseRecordArea();
  EXPECT_FALSE(Mapped(grown));
  // A first use of a huge page or more starts on a huge page's boundary.
  auto* fresh = static_cast<std::uint8_t*>(platform::RecordArea(full, full));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(fresh) % (std::uintptr_t{2} << 20), 0u);
  fresh[full - 1] = 4;
  EXPECT_EQ(platform::LargestFreeBlock(), budget);
}

// A board of many equal names and areas, with the bytes that a damaged record may hold: names
// stored longer than 12 and junk past a name's length, NUL and 0xFF bytes, areas of every byte
// and the empty one. Each record's first description line is its number, so that the order of
// equal records shows in the lists. The same on every day and machine.
sample_board::BoardTable HostileBoard() {
  sample_board::BoardTable table;
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (char letter : letters)
    sample_board::SetAreaName(table.Config, letter, std::string("Area ") + letter);
  std::mt19937 random(32767);
  const std::string alphabet = std::string("AB") + '\0' + "\xff.";
  for (int n = 0; n < 400; ++n) {
    const char* dates[] = {"01/02/90", "12/31/99", "06/15/88", "02/29/00"};
    FileInfoRecord record = sample_board::MakeRecord({.FileName = "",
                                                      .UploadDate = dates[random() % 4],
                                                      .Size = 1000.0 + n,
                                                      .Downloads = n,
                                                      .LastDownload = "03/04/95",
                                                      .PasswordFlag = n % 7 == 0 ? 1 : 0,
                                                      .Status = n % 23 == 0 ? 1 : 0,
                                                      .Description1 = "#" + std::to_string(n),
                                                      .Description2 = "two",
                                                      .UploadedBy = "Uploader"});
    // Areas: mostly a few letters; also the empty area, lengths above 1 and any byte.
    const std::uint32_t areaKind = random() % 8;
    record.Area.Length = static_cast<std::uint8_t>(areaKind == 0 ? 0 : areaKind == 1 ? 2 : 1);
    record.Area.Chars[0] = static_cast<char>(areaKind == 2 ? random() % 256 : 'A' + random() % 3);
    // Names: few distinct ones, so that equal names are common; a length of 0 to 15 or 255.
    const std::uint32_t lengthKind = random() % 16;
    record.FileName.Length = static_cast<std::uint8_t>(lengthKind == 15 ? 255 : lengthKind);
    for (int k = 0; k < 12; ++k)
      record.FileName.Chars[k] = k < 3 ? alphabet[random() % 2] : alphabet[random() % 5];
    table.Records.push_back(record);
  }
  return table;
}

const char* const ListNames[] = {"since.lst", "monthly.lst", "all.lst"};
const std::vector<std::string> HostileParameters = {"/L:3", "/N:01/01/89"};

TEST(SortKeysTest, AHostileBoardGivesTheListsOfTheWholeRecordSortInMemoryAndThroughTheWorkFile) {
  // The fixture's lists were written by the build that sorted the whole 162-byte records.
  for (std::int32_t budget : {platform::DefaultMemoryBudget, 2416}) {
    SCOPED_TRACE(budget);
    BoardDirectory board;
    sample_board::WriteBoardFiles(HostileBoard(), board.Path());
    platform::ScopedMemoryBudget memory(budget);
    RunResult run = RunInProcess(board, HostileParameters);
    ASSERT_EQ(run.ExitCode, 0) << run.Screen << run.Errors;
    EXPECT_EQ(sortengine::LastSortStatistics().WorkFileCreated, budget == 2416);
    for (const char* list : ListNames)
      EXPECT_TRUE(board.Read(list) ==
                  ReadSourceFile(std::string("tests/fixtures/hostile_board/") + list))
          << list;
  }
}

TEST(SortKeysTest, AFailedWorkFileReadWhileTheListsAreWrittenStopsAtItsRecord) {
  // 300 keys of 8 to a page, three buffers: the output phase reads each page that is not in
  // memory at its first item, so the records written before a failed read there are the pages
  // before it, a multiple of 8, whatever keys were taken ahead of them.
  platform::ScopedMemoryBudget memory(2416);
  BoardDirectory board;
  testing_support::WriteGeneratedBoard(board, 300);
  ASSERT_EQ(RunInProcess(board, {}).ExitCode, 0);
  const sortengine::SortStatistics clean = sortengine::LastSortStatistics();
  ASSERT_EQ(clean.Sizing.ItemsPerPage, 8);
  // The reads of the output phase are the last ones; a read that fails before it ends the sort
  // before the writing starts.
  auto writtenOnScreen = [](const RunResult& run) {
    const std::string title = "Writing record number:\n";
    const std::size_t at = run.Screen.find(title);
    if (at == std::string::npos) return -1;
    const std::string rest = run.Screen.substr(at + title.size());
    return rest.empty() || rest[0] < '0' || rest[0] > '9' ? 0 : std::stoi(rest);
  };
  int previous = 0;
  int lastWritten = -1;  // at the failure of the last read
  int outputReads = 0;
  for (int occurrence = static_cast<int>(clean.PageReads); occurrence > 0; --occurrence) {
    const testing_support::DirectorySnapshot before = testing_support::TakeSnapshot(board);
    RunResult run;
    {
      platform::ScopedFault fault({.Operation = platform::FaultOperation::Read,
                                   .FileName = "SOWRK.$$$",
                                   .Occurrence = occurrence,
                                   .Effect = platform::FaultEffect::NothingMoved});
      run = RunInProcess(board, {});
    }
    testing_support::ExpectSortFailure(board, before, run,
                                       "could not read the work file SOWRK.$$$");
    const int written = writtenOnScreen(run);
    if (written < 0) break;  // a read of the sort phase
    ++outputReads;
    if (lastWritten < 0) lastWritten = written;
    SCOPED_TRACE(occurrence);
    EXPECT_EQ(written % 8, 0) << written;
    EXPECT_LT(written, 300);
    // An earlier read fails at an earlier record.
    if (outputReads > 1) {
      EXPECT_LT(written, previous);
    }
    previous = written;
  }
  EXPECT_GT(outputReads, 2);
  // A read that fails with an error of the system leaves it pending, and it is reported where it
  // is without the keys taken ahead: at the first check after the sort, the records before it
  // written.
  RunResult run;
  {
    platform::ScopedFault fault({.Operation = platform::FaultOperation::Read,
                                 .FileName = "SOWRK.$$$",
                                 .Occurrence = static_cast<int>(clean.PageReads),
                                 .Error = EIO});
    run = RunInProcess(board, {});
  }
  EXPECT_EQ(run.ExitCode, 161);
  const std::string report = testing_support::ReportLine(161, "0001:0080");
  ASSERT_GE(run.Screen.size(), report.size()) << run.Screen;
  EXPECT_EQ(run.Screen.substr(run.Screen.size() - report.size()), report) << run.Screen;
  EXPECT_EQ(writtenOnScreen(run), lastWritten);
}

}  // namespace
}  // namespace roster
