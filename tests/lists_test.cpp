// What the lists hold: which entries each list takes, in which order and with which texts, over
// boards of every shape and through either sort. One entry's text belongs to entry_text_test.cpp,
// the rule of which list takes a record to list_rule_test.cpp.
//
// Whole list files from real runs on boards built with the sample-board library: the three lists
// together, exclusions, hidden records, dates across the century, equal names, odd areas, a sort
// that spills to the work file, and the sort's failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "lists/run_state.h"
#include "platform/faults.h"
#include "platform/memory.h"
#include "sample_board/board_table.h"
#include "sort/sort_engine.h"
#include "test_support.h"

namespace {

using sample_board::MakeRecord;
using testing_support::BoardDirectory;
using testing_support::CrLfLines;
using testing_support::ExpectSortFailure;
using testing_support::ListClosing;
using testing_support::ListHeading;
using testing_support::RunBinary;
using testing_support::RunInProcess;
using testing_support::RunResult;

// Gives the local date in the board's own text form, so a record carrying it falls in the current
// month on whatever day the tests run. A fixed date would drop out of monthly.lst as soon as its
// month ended.
std::string Today() { return sample_board::BoardDateText(sample_board::LocalToday()); }
// Sets the day to 1 and keeps month and year, which gives the earliest date that monthly.lst must
// still take. On the first of a month it equals Today().
std::string FirstOfThisMonth() {
  sample_board::CalendarDay day = sample_board::LocalToday();
  day.Day = 1;
  return sample_board::BoardDateText(day);
}

// Builds the three lines that open an area in a list: a line of one blank, the name between its
// markers, and another line of one blank. Tests put it before the entries of each area that should
// have a header.
std::string Header(const std::string& name) {
  return CrLfLines({" ", "[-]  [-]  [-]  " + name + "  [-]  [-]  [-]", " "});
}

// Writes the records in the order given, with a configuration naming just the listed areas. An
// area left out is still listed, but under a made-up title: letter a without a name comes out as
// "Area a".
void WriteBoard(const BoardDirectory& directory, const std::vector<roster::FileInfoRecord>& records,
                std::initializer_list<std::pair<char, const char*>> areas) {
  roster::BoardConfig config;
  for (auto [letter, name] : areas) sample_board::SetAreaName(config, letter, name);
  directory.WriteBoard(records, config);
}

// One board serves all three lists, so the same ten records show what each list takes and leaves.
// SECRET.ZIP falls to /X:X, and the two records with a Status of 1 and 2 are hidden. Area D holds
// just a hidden record, so even its header must be missing.
TEST(ListsTest, ThreeListsWithExclusionHiddenRecordsAndCenturyDates) {
  BoardDirectory directory;
  std::string today = Today();
  std::string first = FirstOfThisMonth();
  // The records are mixed by area and name on purpose: the order in the lists can then come from
  // the sort alone, not from the order in the file.
  std::vector<roster::FileInfoRecord> records = {
      MakeRecord({.Area = "B",
                  .FileName = "ZORK1.ZIP",
                  .UploadDate = today,
                  .Size = 92160,
                  .Downloads = 12,
                  .LastDownload = today,
                  .Description1 = "Zork I adventure",
                  .Description2 = "Text game",
                  .UploadedBy = "Ann Caller"}),
      MakeRecord({.Area = "A",
                  .FileName = "PKZ204G.EXE",
                  .UploadDate = "02/01/93",
                  .Size = 202574,
                  .Downloads = 99,
                  .LastDownload = "11/30/99",
                  .PasswordFlag = 1,
                  .Description1 = "Archiver",
                  .Description2 = "Self-extracting",
                  .UploadedBy = "Phil"}),
      MakeRecord({.Area = "X", .FileName = "SECRET.ZIP", .UploadDate = today}),
      MakeRecord({.Area = "A", .FileName = "HIDDEN.TXT", .UploadDate = today, .Status = 1}),
      MakeRecord({.Area = "A",
                  .FileName = "ARJ241.EXE",
                  .UploadDate = first,
                  .Size = 1234,
                  .Downloads = 5,
                  .PasswordFlag = 2,
                  .Description1 = "ARJ",
                  .UploadedBy = "Robert"}),
      MakeRecord({.Area = "D", .FileName = "ONLYHID.ZIP", .UploadDate = today, .Status = 2}),
      MakeRecord({.Area = "C",
                  .FileName = "TERM.ZIP",
                  .UploadDate = "06/15/88",
                  .Size = 2.5,
                  .Description1 = "On the bound"}),
      MakeRecord({.Area = "C", .FileName = "OLD.ZIP", .UploadDate = "01/01/87"}),
      MakeRecord({.Area = "B",
                  .FileName = "ADVENT.ZIP",
                  .UploadDate = "12/31/99",
                  .Size = 0,
                  .Downloads = -3,
                  .LastDownload = "01/01/00"}),
      MakeRecord({.Area = "C", .FileName = "NEWTERM.ZIP", .UploadDate = "01/02/03", .Size = 45056}),
  };
  WriteBoard(directory, records,
             {{'A', "General Utilities"},
              {'B', "Games"},
              {'C', "Communications"},
              {'D', "Hidden Area"},
              {'X', "Excluded"}});
  directory.Write("ROSTER.CFG", "/H:Dragon's Lair\r\n/P:555-0100\r\n");
  // The new-since key becomes 88/06/15, the very date of TERM.ZIP, which therefore tests that the
  // bound itself is included. OLD.ZIP of 01/01/87 lies before it. /L:3 adds the "Uploaded by" line
  // to each entry.
  RunResult run = RunBinary(directory, {"/N:06/15/1988", "/X:X", "/L:3"});
  ASSERT_EQ(run.ExitCode, 0) << run.Screen;

  // This record has a PasswordFlag of 2 and shows no "****", while PKZ204G.EXE below has 1 and
  // does. An empty last download leaves nothing between "Last=" and the full stop.
  std::string arj = CrLfLines({"ARJ241.EXE      U/L on " + first + ". Desc| ARJ",
                               "Sz=   1234. DL= 5 Last=.     | ", "Uploaded by: Robert", ""});
  std::string pkz = CrLfLines({"PKZ204G.EXE     U/L on 02/01/93. Desc| Archiver",
                               "Sz= 202574. DL=99 Last=11/30/99. ****| Self-extracting",
                               "Uploaded by: Phil", ""});
  // A download count of -3 is printed with its sign and fills the two columns exactly, and a size
  // of 0 is still padded to seven.
  std::string advent = CrLfLines({"ADVENT.ZIP      U/L on 12/31/99. Desc| ",
                                  "Sz=      0. DL=-3 Last=01/01/00.     | ", "Uploaded by: ", ""});
  std::string zork = CrLfLines({"ZORK1.ZIP       U/L on " + today + ". Desc| Zork I adventure",
                                "Sz=  92160. DL=12 Last=" + today + ".     | Text game",
                                "Uploaded by: Ann Caller", ""});
  std::string newterm = CrLfLines({"NEWTERM.ZIP     U/L on 01/02/03. Desc| ",
                                   "Sz=  45056. DL= 0 Last=.     | ", "Uploaded by: ", ""});
  std::string old = CrLfLines({"OLD.ZIP         U/L on 01/01/87. Desc| ",
                               "Sz=      0. DL= 0 Last=.     | ", "Uploaded by: ", ""});
  // The size of 2.5 is printed as 3: a half is rounded up here, where rounding to the even
  // neighbour would give 2.
  std::string term = CrLfLines({"TERM.ZIP        U/L on 06/15/88. Desc| On the bound",
                                "Sz=      3. DL= 0 Last=.     | ", "Uploaded by: ", ""});
  std::string heading = ListHeading("Dragon's Lair", "555-0100");
  std::string a = Header("General Utilities");
  std::string b = Header("Games");
  std::string c = Header("Communications");

  // Two-digit years are compared by century: NEWTERM.ZIP of 01/02/03 counts as 2003 and so is
  // newer than 1988. Compared as bare digits, 03 would fall before 88 and the entry would be lost.
  EXPECT_EQ(directory.Read("since.lst"),
            heading + a + arj + pkz + b + advent + zork + c + newterm + term + ListClosing());
  // Area C has its header here although none of its entries is from this month. A header depends
  // on the area having listable records, not on this list taking one of them.
  EXPECT_EQ(directory.Read("monthly.lst"), heading + a + arj + b + zork + c + ListClosing());
  EXPECT_EQ(directory.Read("all.lst"),
            heading + a + arj + pkz + b + advent + zork + c + newterm + old + term + ListClosing());
  // The final count is 10, the number of records in the file, although all.lst holds seven
  // entries: hidden and excluded records are counted too.
  EXPECT_NE(run.Screen.find("Reading data file...\nSorting records...  \nWriting record "
                            "number:\n10\nFinished!\n"),
            std::string::npos);
}

// Pins the order of records whose area and name are equal. A stable sort would put "first copy"
// first and fail here, so exchanging the sort algorithm would change the lists that users see.
TEST(ListsTest, EqualNamesComeOutAsThePartitioningLeavesThem) {
  BoardDirectory directory;
  WriteBoard(directory,
             {MakeRecord({.Area = "A", .FileName = "SAME.ZIP", .Description1 = "first copy"}),
              MakeRecord({.Area = "A", .FileName = "SAME.ZIP", .Description1 = "second copy"})},
             {{'A', "Doubles"}});
  ASSERT_EQ(RunBinary(directory, {}).ExitCode, 0);
  // Two equal items stop both scans at once and are exchanged: they come out reversed.
  EXPECT_EQ(directory.Read("all.lst"), ListHeading("", "") + Header("Doubles") +
                                           CrLfLines({"SAME.ZIP        U/L on . Desc| second copy",
                                                      "Sz=      0. DL= 0 Last=.     | ", "",
                                                      "SAME.ZIP        U/L on . Desc| first copy",
                                                      "Sz=      0. DL= 0 Last=.     | ", ""}) +
                                           ListClosing());
}

// Areas come out by the byte value of their letter, without folding case: the blank (0x20), E
// (0x45), a (0x61), then 0x7f. The record with an empty area appears nowhere, and the blank area's
// entry stands directly under the list heading.
TEST(ListsTest, OddAreasSpaceFirstWithoutHeaderEmptyExcludedOthersNamed) {
  BoardDirectory directory;
  roster::FileInfoRecord damaged = MakeRecord({.Area = "E", .FileName = "LONGNAME.ZIP"});
  // The name fills all 12 characters of the field, so the cut gives back exactly LONGNAME.ZIP and
  // no bytes beyond the field may show up in the entry.
  damaged.FileName.Length = 200;  // cut to the field's 12 characters
  WriteBoard(directory,
             {MakeRecord({.Area = "a", .FileName = "SMALL.ZIP"}),
              MakeRecord({.Area = " ", .FileName = "SPACE.ZIP"}),
              MakeRecord({.Area = "", .FileName = "EMPTY.ZIP"}), damaged,
              MakeRecord({.Area = "\x7f", .FileName = "CTRL.ZIP"})},
             {{'E', "Eee"}});
  ASSERT_EQ(RunBinary(directory, {}).ExitCode, 0);
  // Builds the two-line entry of a record with nothing but a name, which is padded to 16 columns:
  // SPACE.ZIP has 9 characters and gets 7 blanks.
  auto entry = [](const std::string& name) {
    return CrLfLines({name + std::string(16 - name.size(), ' ') + "U/L on . Desc| ",
                      "Sz=      0. DL= 0 Last=.     | ", ""});
  };
  EXPECT_EQ(directory.Read("all.lst"), ListHeading("", "") + entry("SPACE.ZIP") + Header("Eee") +
                                           entry("LONGNAME.ZIP") + Header("Area a") +
                                           entry("SMALL.ZIP") + Header("Area \x7f") +
                                           entry("CTRL.ZIP") + ListClosing());
}

TEST(ListsTest, PartialLastRecordEndsWith100AfterTheWholeRecords) {
  BoardDirectory directory;
  WriteBoard(directory, {MakeRecord({.FileName = "ONE.ZIP"}), MakeRecord({.FileName = "TWO.ZIP"})},
             {});
  // Appends 100 bytes, less than a whole record, so the count on the screen stays at 2 and the
  // failure comes when the reading reaches the remainder.
  directory.Write("fileinfo.dat", directory.Read("fileinfo.dat") + std::string(100, 'x'));
  RunResult run = RunBinary(directory, {});
  EXPECT_EQ(run.ExitCode, 100);
  EXPECT_NE(run.Screen.find("# of Records: 2\n"), std::string::npos);
  EXPECT_NE(run.Screen.find("Reading data file...\nRuntime error 100 at 0003:0012.\n"),
            std::string::npos);
}

// The database read in one go still fails as record by record: a record cut short after many
// whole ones, at its end, is 100 at the read's place after the whole records are counted, and a
// failed read its own number at the same place, with their texts on standard error.
TEST(ListsTest, ReadFailuresOfALargeDatabaseKeepTheirNumbersPlacesAndTexts) {
  struct Case {
    const char* Name;
    std::size_t ExtraBytes;  // bytes of a record cut short after the whole ones
    int FailedRead;          // the read of fileinfo.dat that an injected EIO fails (0: none)
    int ExitCode;
    const char* Reason;
  } cases[] = {
      {"100 bytes of a record", 100, 0, 100, "the file ends inside a record"},
      {"one byte of a record", 1, 0, 100, "the file ends inside a record"},
      {"an input/output error at the first read", 0, 1, 161, "Input/output error"},
      // The whole records come in one read; the piece after them is read on its own.
      {"an input/output error at the read after the whole records", 100, 2, 161,
       "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory directory;
    // More records than one read of 64 KB holds, and more than the records' block holds in
    // 4 KiB pages.
    testing_support::WriteGeneratedBoard(directory, 3000);
    directory.Write("fileinfo.dat",
                    directory.Read("fileinfo.dat") + std::string(c.ExtraBytes, 'x'));
    // Stays empty for the cases that need no injected error. It is filled after the board is
    // written and ends with the loop pass, so one case's fault cannot reach the next.
    std::optional<platform::ScopedFault> fault;
    if (c.FailedRead > 0)
      fault.emplace(platform::Fault{.Operation = platform::FaultOperation::Read,
                                    .FileName = "fileinfo.dat",
                                    .Occurrence = c.FailedRead,
                                    .Error = EIO});
    RunResult run = RunInProcess(directory, {});
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    // The count is expected even where the very first read fails, so it must be shown before any
    // record has been read, and it leaves out the bytes of the cut record.
    EXPECT_NE(run.Screen.find("# of Records: 3000\n"), std::string::npos);
    EXPECT_NE(run.Screen.find("Reading data file...\nRuntime error " + std::to_string(c.ExitCode) +
                              " at 0003:0012.\n"),
              std::string::npos);
    EXPECT_NE(run.Errors.find(std::string("cannot read fileinfo.dat")), std::string::npos)
        << run.Errors;
    EXPECT_NE(run.Errors.find(std::string(c.Reason) + " (Runtime error " +
                              std::to_string(c.ExitCode) + " at 0003:0012)"),
              std::string::npos)
        << run.Errors;
    // The board is new in each pass and had no lists, so a file found here could come only from
    // the failed run.
    EXPECT_FALSE(directory.Exists("all.lst"));
  }
}

// Makes the same records on every call, as the seed is fixed, so a failure can be repeated. Five
// areas times 300 names give at most 1500 different keys, and 4000 records must therefore contain
// equal ones.
std::vector<roster::FileInfoRecord> ManyRecords(int count) {
  std::vector<roster::FileInfoRecord> records;
  records.reserve(static_cast<std::size_t>(count));
  unsigned seed = 12345;
  for (int i = 0; i < count; ++i) {
    // Unsigned arithmetic wraps by definition, so the sequence is the same on platforms with a
    // 32-bit unsigned. The first step gives 3554416254: shifted by 16 and taken modulo 5 that is
    // 1, area B, and shifted by 8 and taken modulo 300 it is 138, so record 0 is F138.ZIP.
    seed = seed * 1103515245u + 12345u;
    std::string area(1, static_cast<char>('A' + (seed >> 16) % 5));
    // Few distinct names, so equal keys are common and their order is tested too.
    std::string name = "F" + std::to_string((seed >> 8) % 300) + ".ZIP";
    // The description holds the record's index, which tells records with equal keys apart. Without
    // it, two of them could change places and the lists would still compare equal.
    records.push_back(MakeRecord({.Area = area,
                                  .FileName = name,
                                  .UploadDate = "01/01/90",
                                  .Downloads = i % 30000,
                                  .Description1 = std::to_string(i)}));
  }
  return records;
}

// Sorts once within the default budget and keeps that list as the reference, then repeats the run
// under four small budgets. As equal keys are common, the spilling sort must take the same
// exchanges as the one in memory, not merely reach some valid order.
TEST(ListsTest, SpillingSortGivesTheSameListsAsTheSortInMemory) {
  BoardDirectory directory;
  WriteBoard(directory, ManyRecords(4000), {{'A', "Aa"}, {'B', "Bb"}, {'C', "Cc"}});
  ASSERT_EQ(RunInProcess(directory, {}).ExitCode, 0);
  std::string inMemory = directory.Read("all.lst");
  EXPECT_FALSE(sortengine::LastSortStatistics().WorkFileCreated);
  for (std::int32_t budget : {2416, 3092, 10000, 40000}) {
    // Empties the list of the run before. Otherwise a run that wrote nothing would leave the right
    // text in place and pass the comparison below.
    directory.Write("all.lst", "");
    platform::ScopedMemoryBudget memory(budget);
    RunResult run = RunInProcess(directory, {});
    ASSERT_EQ(run.ExitCode, 0) << budget;
    // Shows that this budget really forced the work file. Without the check, a sort that fitted in
    // memory would make the comparison prove nothing.
    EXPECT_TRUE(sortengine::LastSortStatistics().WorkFileCreated) << budget;
    EXPECT_EQ(directory.Read("all.lst"), inMemory) << budget;
    EXPECT_FALSE(directory.Exists("SOWRK.$$$"));
  }
}

// The first run fits in memory and must leave a file of the work file's name alone, contents
// included. The second has to spill, so it takes over that name and removes the file at its end.
TEST(ListsTest, AStaleWorkFileIsReplacedAndRemovedOnlyWhenTheSortSpills) {
  BoardDirectory directory;
  WriteBoard(directory, ManyRecords(50), {});
  directory.Write("SOWRK.$$$", "left by an earlier run");
  ASSERT_EQ(RunInProcess(directory, {}).ExitCode, 0);
  EXPECT_EQ(directory.Read("SOWRK.$$$"), "left by an earlier run");
  // Set only after the first run, because at 2416 bytes even 50 records spill and the stale file
  // would be replaced too early.
  platform::ScopedMemoryBudget memory(2416);
  RunResult run = RunInProcess(directory, {});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_FALSE(directory.Exists("SOWRK.$$$"));
}

// Fails the work file at its creation, at its third write and at its second read. Each failure
// must name the step that failed, keep the directory as the run before left it and leave no work
// file behind.
TEST(ListsTest, WorkFileFaultsEndInSortFailed) {
  struct Case {
    platform::Fault fault;
    std::string reason;
  } cases[] = {
      {{.Operation = platform::FaultOperation::Create, .FileName = "SOWRK.$$$", .Error = EACCES},
       "could not create the work file SOWRK.$$$"},
      {{.Operation = platform::FaultOperation::Write,
        .FileName = "SOWRK.$$$",
        .Occurrence = 3,
        .Effect = platform::FaultEffect::NothingMoved},
       "could not write the work file SOWRK.$$$"},
      {{.Operation = platform::FaultOperation::Read,
        .FileName = "SOWRK.$$$",
        .Occurrence = 2,
        .Effect = platform::FaultEffect::NothingMoved},
       "could not read the work file SOWRK.$$$"},
  };
  for (const Case& c : cases) {
    BoardDirectory directory;
    WriteBoard(directory, ManyRecords(300), {});
    platform::ScopedMemoryBudget memory(2416);
    // This run uses three lines per entry and the failing one below uses the default two. If the
    // failing run replaced a list, its text would therefore differ from the snapshot.
    ASSERT_EQ(RunInProcess(directory, {"/L:3"}).ExitCode, 0);  // the lists of the run before
    const testing_support::DirectorySnapshot before = testing_support::TakeSnapshot(directory);
    // Armed after the good run, which spills under the same budget: its own reads and writes would
    // otherwise use up the occurrences and fail the wrong run.
    platform::ScopedFault fault(c.fault);
    RunResult run = RunInProcess(directory, {});
    ExpectSortFailure(directory, before, run, c.reason);
    EXPECT_FALSE(directory.Exists("SOWRK.$$$"));
  }
}

TEST(ListsTest, AReadFailureWhileWritingLeavesTheListsOfTheRunBefore) {
  BoardDirectory directory;
  WriteBoard(directory, ManyRecords(300), {});
  platform::ScopedMemoryBudget memory(2416);
  ASSERT_EQ(RunInProcess(directory, {"/L:3"}).ExitCode, 0);
  // The good run tells how many pages are read back under this budget. The same records and budget
  // give the second run the same sort, so this number also names its last page read.
  std::int64_t reads = sortengine::LastSortStatistics().PageReads;
  // With no page read back there would be nothing for the fault below to hit, and the test would
  // not reach the case it is for.
  ASSERT_GT(reads, 0);
  const testing_support::DirectorySnapshot before = testing_support::TakeSnapshot(directory);
  // The last page read of the run is one of the output phase: half the lists are written by then.
  platform::ScopedFault fault({.Operation = platform::FaultOperation::Read,
                               .FileName = "SOWRK.$$$",
                               .Occurrence = static_cast<int>(reads),
                               .Effect = platform::FaultEffect::NothingMoved});
  RunResult run = RunInProcess(directory, {});
  // Confirms that the failure came after the writing of records had begun. A failure during the
  // sort itself would end with the same message but would not test half-written lists.
  EXPECT_NE(run.Screen.find("Writing record number:"), std::string::npos);
  ExpectSortFailure(directory, before, run, "could not read the work file SOWRK.$$$");
}

// Tests both sides of the limit: 32767 records, the largest signed 16-bit number, are listed to
// the last one, and 32768 are refused.
TEST(ListsTest, TheLimitIs32767Records) {
  BoardDirectory directory;
  std::vector<roster::FileInfoRecord> records = ManyRecords(32767);
  WriteBoard(directory, records, {});
  RunResult full = RunBinary(directory, {});
  EXPECT_EQ(full.ExitCode, 0);
  EXPECT_NE(full.Screen.find("\n32767\nFinished!\n"), std::string::npos);
  records.push_back(MakeRecord({.FileName = "ONEMORE.ZIP"}));
  // Overwrites the database in the same directory, so the lists of the full run are still there.
  // The snapshot taken next includes them, and the refused run must not touch them.
  WriteBoard(directory, records, {});
  const testing_support::DirectorySnapshot before = testing_support::TakeSnapshot(directory);
  ExpectSortFailure(directory, before, RunBinary(directory, {}), "more than 32767 records");
}

}  // namespace
