// The faults of a run and their reports: for each fault, real or injected, the report line, the
// exit code and the host files left as they were. What a failure leaves of the lists belongs to
// publication_test.cpp, a step of the driver that fails on an ordinary board to driver_test.cpp.
//
// Faults put into whole runs: each by a real fault of this machine where there is one (missing
// and damaged files, a lowered open-file limit, links that lead nowhere, a directory, socket or
// FIFO where a file should be, /dev/full, as root a read-only file system and a device without
// its driver, a Ctrl-C on a terminal) and by the platform layer's fault injection where there is
// none (device errors, work-file transfers in each phase of the sort).
// Every case checks the report line, the exit code, and that fileinfo.dat and configwc.bbs are
// byte for byte as they were. docs/reliability.md lists the cases and what they showed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "sample_board/board_generator.h"
#include "sample_board/board_table.h"
#include "sort/sort_engine.h"
#include "test_support.h"

namespace {

using platform::Fault;
using platform::FaultEffect;
using platform::FaultOperation;
using testing_support::BoardDirectory;
using testing_support::ExpectSortFailure;
using testing_support::RunBinary;
using testing_support::RunInProcess;
using testing_support::RunResult;
using testing_support::Symlink;
using testing_support::WriteGeneratedBoard;
using testing_support::WriteSampleBoard;

// The board's own files as they are on disk: bytes of each that is a regular file.
struct HostFiles {
  std::optional<std::string> FileInfo;
  std::optional<std::string> Config;
  bool operator==(const HostFiles&) const = default;
};

std::optional<std::string> RegularFileBytes(const BoardDirectory& board, const std::string& name) {
  struct stat status {};
  if (::lstat(board.PathOf(name).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  return board.Read(name);
}

HostFiles SnapshotHostFiles(const BoardDirectory& board) {
  return {RegularFileBytes(board, "fileinfo.dat"), RegularFileBytes(board, "configwc.bbs")};
}

void ExpectHostFilesUnchanged(const BoardDirectory& board, const HostFiles& before) {
  HostFiles after = SnapshotHostFiles(board);
  EXPECT_EQ(after.FileInfo.has_value(), before.FileInfo.has_value());
  EXPECT_EQ(after.Config.has_value(), before.Config.has_value());
  EXPECT_TRUE(after == before) << "a host file changed";
}

// Records all in area A, so that every list line after the first area header is an entry line.
void WriteOneAreaBoard(const BoardDirectory& board, int records) {
  sample_board::BoardTable table;
  sample_board::SetAreaName(table.Config, 'A', "General Utilities");
  for (int i = 0; i < records; ++i)
    table.Records.push_back(sample_board::MakeRecord({.Area = "A",
                                                      .FileName = "F" + std::to_string(i) + ".ZIP",
                                                      .UploadDate = "06/15/88",
                                                      .Size = 1024.0 * i,
                                                      .Description1 = "Entry " + std::to_string(i),
                                                      .Description2 = "of a large board"}));
  sample_board::WriteBoardFiles(table, board.Path());
}

// A bound Unix-domain socket under that name (the socket itself is closed, its name stays).
void MakeSocket(const BoardDirectory& board, const std::string& name) {
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = board.PathOf(name);
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  ::close(listener);
}

// A run that must end with this report and exit code, the host files untouched.
void ExpectFailure(const BoardDirectory& board, const HostFiles& before, const RunResult& run,
                   int failure, const char* location) {
  EXPECT_EQ(run.ExitCode, failure) << run.Screen;
  std::string report = testing_support::ReportLine(failure, location);
  ASSERT_GE(run.Screen.size(), report.size()) << run.Screen;
  EXPECT_EQ(run.Screen.substr(run.Screen.size() - report.size()), report) << run.Screen;
  ExpectHostFilesUnchanged(board, before);
}

struct RealFaultCase {
  const char* Name;
  std::function<void(const BoardDirectory&)> Setup;  // after the sample board is written
  std::vector<std::string> Parameters;
  int Failure;
  const char* Location;
};

TEST(ReliabilityTest, RealFaultsOfTheHostFilesAndListsAreReportedWithTheirNumbers) {
  auto remove = [](const char* name) {
    return [name](const BoardDirectory& board) { std::filesystem::remove(board.PathOf(name)); };
  };
  auto directory = [](const char* name) {
    return [name](const BoardDirectory& board) {
      std::filesystem::remove(board.PathOf(name));
      std::filesystem::create_directory(board.PathOf(name));
    };
  };
  auto truncate = [](const char* name, int bytes) {
    return [name, bytes](const BoardDirectory& board) {
      std::filesystem::resize_file(board.PathOf(name), static_cast<std::uintmax_t>(bytes));
    };
  };
  const int sampleBytes = 40 * 162;
  RealFaultCase cases[] = {
      {"fileinfo.dat missing", remove("fileinfo.dat"), {}, 2, "0001:0020"},
      {"configwc.bbs missing", remove("configwc.bbs"), {}, 2, "0001:0023"},
      {"ROSTER.CFG a link to nothing",
       [](const BoardDirectory& board) { Symlink("nowhere.cfg", board.PathOf("ROSTER.CFG")); },
       {},
       2,
       "0002:0020"},
      {"fileinfo.dat a link through a file",
       [](const BoardDirectory& board) {
         std::filesystem::rename(board.PathOf("fileinfo.dat"), board.PathOf("real.dat"));
         Symlink("real.dat/fileinfo.dat", board.PathOf("fileinfo.dat"));
       },
       {},
       3,
       "0001:0020"},
      {"fileinfo.dat a directory", directory("fileinfo.dat"), {}, 5, "0001:0020"},
      {"ROSTER.CFG a directory", directory("ROSTER.CFG"), {}, 5, "0002:0020"},
      {"monthly.lst a directory", directory("monthly.lst"), {}, 5, "0001:0040"},
      {"all.lst a directory", directory("all.lst"), {}, 5, "0001:0040"},
      {"configwc.bbs a socket",
       [](const BoardDirectory& board) {
         std::filesystem::remove(board.PathOf("configwc.bbs"));
         MakeSocket(board, "configwc.bbs");
       },
       {},
       5,
       "0001:0023"},
      {"all.lst a socket",
       [](const BoardDirectory& board) { MakeSocket(board, "all.lst"); },
       {},
       5,
       "0001:0040"},
      {"configwc.bbs one byte short", truncate("configwc.bbs", 5318), {}, 100, "0001:0024"},
      {"configwc.bbs empty", truncate("configwc.bbs", 0), {}, 100, "0001:0024"},
      {"a partial last record", truncate("fileinfo.dat", sampleBytes - 1), {}, 100, "0003:0012"},
  };
  for (const RealFaultCase& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    WriteSampleBoard(board);
    c.Setup(board);
    HostFiles before = SnapshotHostFiles(board);
    ExpectFailure(board, before, RunBinary(board, c.Parameters), c.Failure, c.Location);
  }
}

TEST(ReliabilityTest, AListThatOutgrowsItsBufferOnAFullDiskFailsWhileTheListsAreWritten) {
  // The board directory is a small file system of its own, full once the board is on it.
  BoardDirectory board;
  testing_support::FullFileSystem disk(board.Path(), 1024 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here (root only)";
  WriteOneAreaBoard(board, 2000);  // about 180 KB of all.lst
  disk.Fill();
  HostFiles before = SnapshotHostFiles(board);
  const testing_support::DirectorySnapshot entries = testing_support::TakeSnapshot(board);
  RunResult run = RunBinary(board, {});
  ExpectFailure(board, before, run, 101, "0003:0023");
  EXPECT_NE(run.Screen.find("Writing record number:\n"), std::string::npos);
  EXPECT_EQ(run.Screen.find("Finished!"), std::string::npos);
  EXPECT_TRUE(testing_support::TakeSnapshot(board) == entries) << "the directory changed";
}

TEST(ReliabilityTest, TooManyOpenFilesWithALoweredDescriptorLimit) {
  // Descriptors 0 to 2 are the standard ones; the run then takes 3 for the board directory (its
  // lock), 4 for fileinfo.dat, 5 for configwc.bbs and one for each list in order. Whichever open
  // fails, no list is made and nothing is left behind.
  struct Case {
    int Limit;
    std::vector<std::string> Parameters;
    const char* Location;
  } cases[] = {
      {4, {}, "0001:0020"},
      {5, {}, "0001:0023"},
      {6, {}, "0001:0040"},
      {7, {}, "0001:0040"},
      {7, {"/N:06/15/88"}, "0001:0040"},
      {8, {"/N:06/15/88"}, "0001:0040"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.Limit));
    BoardDirectory board;
    WriteSampleBoard(board);
    HostFiles before = SnapshotHostFiles(board);
    const testing_support::DirectorySnapshot entries = testing_support::TakeSnapshot(board);
    RunResult run = RunBinary(board, c.Parameters, {.OpenFileLimit = c.Limit});
    ExpectFailure(board, before, run, 4, c.Location);
    EXPECT_TRUE(testing_support::TakeSnapshot(board) == entries) << "the directory changed";
  }
  // The sample board needs no more than that: with one descriptor more it is listed.
  BoardDirectory board;
  WriteSampleBoard(board);
  EXPECT_EQ(RunBinary(board, {}, {.OpenFileLimit = 8}).ExitCode, 0);
}

TEST(ReliabilityTest, ABoardDirectoryRemovedUnderTheRunIsFileNotFoundNotPathNotFound) {
  // Every name is a plain name in the current directory, so no missing directory can be named:
  // a current directory that is gone shows as a missing file.
  BoardDirectory board;
  WriteSampleBoard(board);
  HostFiles before = SnapshotHostFiles(board);
  RunResult run = RunBinary(board, {}, {.RemoveDirectory = true});
  ExpectFailure(board, before, run, 2, "0001:0020");
}

// Both of these need root; elsewhere these numbers are produced by injection only.
TEST(ReliabilityTest, ABoardOnAReadOnlyFileSystemIs150) {
  // The board directory is a file system of its own, made read-only once the board is on it: the
  // list's temporary file cannot be made.
  BoardDirectory board;
  testing_support::FullFileSystem disk(board.Path(), 1024 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here (root only)";
  WriteSampleBoard(board);
  ASSERT_EQ(::mount("roster-test", board.Path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr),
            0)
      << std::strerror(errno);
  HostFiles before = SnapshotHostFiles(board);
  ExpectFailure(board, before, RunBinary(board, {}), 150, "0001:0040");
  EXPECT_FALSE(board.Exists("all.lst"));
}

TEST(ReliabilityTest, AHostFileOnADeviceWithoutItsDriverIs152) {
  // Character device 240 is kept for local use: no driver answers for it.
  BoardDirectory board;
  WriteSampleBoard(board);
  std::filesystem::remove(board.PathOf("configwc.bbs"));
  if (::mknod(board.PathOf("configwc.bbs").c_str(), S_IFCHR | 0666, makedev(240, 0)) != 0)
    GTEST_SKIP() << "no device node can be made here";
  HostFiles before = SnapshotHostFiles(board);
  ExpectFailure(board, before, RunBinary(board, {}), 152, "0001:0023");
}

TEST(ReliabilityTest, AListNameThatIsAFifoIs005AndTheFifoStays) {
  // A list is replaced whole or not at all, which a FIFO cannot be: it is left as it is, read by
  // someone or not.
  BoardDirectory board;
  WriteSampleBoard(board);
  ASSERT_EQ(::mkfifo(board.PathOf("all.lst").c_str(), 0644), 0);
  HostFiles before = SnapshotHostFiles(board);
  ExpectFailure(board, before, RunBinary(board, {}, {.TimeLimit = 20}), 5, "0001:0040");
  int reader = ::open(board.PathOf("all.lst").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  RunResult run = RunBinary(board, {}, {.TimeLimit = 20});
  char buffer[16];
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 0);  // nothing came through it
  ::close(reader);
  ExpectFailure(board, before, run, 5, "0001:0040");
  EXPECT_NE(run.Errors.find("cannot replace all.lst: it is not a regular file"), std::string::npos)
      << run.Errors;
  struct stat status {};
  ASSERT_EQ(::lstat(board.PathOf("all.lst").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// Runs in-process on the sample board with one fault armed.
RunResult RunWithFault(const BoardDirectory& board, const Fault& fault,
                       const std::vector<std::string>& parameters = {}) {
  platform::ScopedFault armed(fault);
  return RunInProcess(board, parameters);
}

TEST(ReliabilityTest, DeviceErrorsByInjectionAreReportedWithTheirNumbers) {
  // Each injected errno becomes its failure number through the same table as a real one.
  struct Case {
    Fault Injected;
    int Failure;
    const char* Location;
  } cases[] = {
      {{.Operation = FaultOperation::Create, .FileName = "all.lst", .Error = EROFS},
       150,
       "0001:0040"},
      {{.Operation = FaultOperation::Open, .FileName = "configwc.bbs", .Error = ENXIO},
       152,
       "0001:0023"},
      {{.Operation = FaultOperation::Open, .FileName = "ROSTER.CFG", .Error = ENXIO},
       152,
       "0002:0020"},
      {{.Operation = FaultOperation::Read, .FileName = "ROSTER.CFG", .Error = EIO},
       161,
       "0002:0021"},
      {{.Operation = FaultOperation::Read, .FileName = "configwc.bbs", .Error = EIO},
       161,
       "0001:0024"},
      {{.Operation = FaultOperation::Read, .FileName = "fileinfo.dat", .Error = EIO},
       161,
       "0003:0012"},
      {{.Operation = FaultOperation::Write, .FileName = "monthly.lst", .Error = EIO},
       160,
       "0001:0052"},
      {{.Operation = FaultOperation::Write, .FileName = "all.lst", .Error = EHWPOISON},
       162,
       "0001:0052"},
      {{.Operation = FaultOperation::Close, .FileName = "all.lst", .Error = EHWPOISON},
       162,
       "0001:0053"},
      {{.Operation = FaultOperation::Close, .FileName = "fileinfo.dat", .Error = EHWPOISON},
       162,
       "0001:0060"},
      {{.Operation = FaultOperation::Close, .FileName = "configwc.bbs", .Error = ENXIO},
       152,
       "0001:0061"},
      // The ninth screen line is the title of the banner.
      {{.Operation = FaultOperation::Console, .Occurrence = 9, .Error = EIO}, 160, "0001:0031"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Injected.FileName + " " + std::to_string(c.Failure) + " at " + c.Location);
    BoardDirectory board;
    WriteSampleBoard(board);
    board.Write("ROSTER.CFG", "/H:Sample board\r\n");
    HostFiles before = SnapshotHostFiles(board);
    ExpectFailure(board, before, RunWithFault(board, c.Injected), c.Failure, c.Location);
  }
}

// A run whose sort spills: 300 records, their keys 8 to a page, three buffers.
constexpr int SpillRecords = 300;
constexpr std::int32_t SpillBudget = 2416;

RunResult RunSpilling(const BoardDirectory& board, const std::optional<Fault>& fault) {
  platform::ScopedMemoryBudget memory(SpillBudget);
  std::optional<platform::ScopedFault> armed;
  if (fault) armed.emplace(*fault);
  return RunInProcess(board, {});
}

TEST(ReliabilityTest, WorkFileFaultsInEachPhaseOfTheSortEndInSortFailed) {
  // A clean run, and one stopped at the first read of the work file, give the numbers of page
  // transfers that the faults below are placed by.
  BoardDirectory reference;
  WriteGeneratedBoard(reference, SpillRecords);
  ASSERT_EQ(RunSpilling(reference, std::nullopt).ExitCode, 0);
  sortengine::SortStatistics clean = sortengine::LastSortStatistics();
  ASSERT_TRUE(clean.WorkFileCreated);
  RunSpilling(reference, Fault{.Operation = FaultOperation::Read,
                               .FileName = "SOWRK.$$$",
                               .Effect = FaultEffect::NothingMoved});
  // The writes up to and including the first one of the sort phase.
  const int firstSortWrite = static_cast<int>(sortengine::LastSortStatistics().PageWrites);
  ASSERT_GT(firstSortWrite, 1);

  const std::string cannotCreate = "could not create the work file SOWRK.$$$";
  const std::string cannotWrite = "could not write the work file SOWRK.$$$";
  const std::string cannotRead = "could not read the work file SOWRK.$$$";
  enum class Phase { Input, Sort, Output };
  struct Case {
    const char* Name;
    Phase FailingPhase;
    Fault Injected;
    const std::string& Reason;
  } cases[] = {
      {"create, input",
       Phase::Input,
       {.Operation = FaultOperation::Create, .FileName = "SOWRK.$$$", .Error = EACCES},
       cannotCreate},
      {"first write, input",
       Phase::Input,
       {.Operation = FaultOperation::Write,
        .FileName = "SOWRK.$$$",
        .Effect = FaultEffect::NothingMoved},
       cannotWrite},
      {"first write of the sort",
       Phase::Sort,
       {.Operation = FaultOperation::Write,
        .FileName = "SOWRK.$$$",
        .Occurrence = firstSortWrite,
        .Effect = FaultEffect::NothingMoved},
       cannotWrite},
      {"first read, sort",
       Phase::Sort,
       {.Operation = FaultOperation::Read,
        .FileName = "SOWRK.$$$",
        .Effect = FaultEffect::NothingMoved},
       cannotRead},
      {"last write, output",
       Phase::Output,
       {.Operation = FaultOperation::Write,
        .FileName = "SOWRK.$$$",
        .Occurrence = static_cast<int>(clean.PageWrites),
        .Effect = FaultEffect::NothingMoved},
       cannotWrite},
      {"last read, output",
       Phase::Output,
       {.Operation = FaultOperation::Read,
        .FileName = "SOWRK.$$$",
        .Occurrence = static_cast<int>(clean.PageReads),
        .Effect = FaultEffect::NothingMoved},
       cannotRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    WriteGeneratedBoard(board, SpillRecords);
    HostFiles before = SnapshotHostFiles(board);
    const testing_support::DirectorySnapshot entries = testing_support::TakeSnapshot(board);
    RunResult run = RunSpilling(board, c.Injected);
    ExpectSortFailure(board, entries, run, c.Reason);
    ExpectHostFilesUnchanged(board, before);
    // The output phase shows its title; a failure before it skips it.
    bool outputShown = run.Screen.find("Writing record number:") != std::string::npos;
    EXPECT_EQ(outputShown, c.FailingPhase == Phase::Output);
    EXPECT_FALSE(board.Exists("SOWRK.$$$"));
  }
}

TEST(ReliabilityTest, AWorkFileNameThatCannotBeFreedEndsInSortFailed) {
  // A directory of that name cannot be removed by its name: the work file cannot be made.
  BoardDirectory board;
  WriteGeneratedBoard(board, SpillRecords);
  std::filesystem::create_directory(board.PathOf("SOWRK.$$$"));
  HostFiles before = SnapshotHostFiles(board);
  const testing_support::DirectorySnapshot entries = testing_support::TakeSnapshot(board);
  ExpectSortFailure(board, entries, RunSpilling(board, std::nullopt),
                    "could not create the work file SOWRK.$$$");
  ExpectHostFilesUnchanged(board, before);
}

TEST(ReliabilityTest, AHostileWorkFileIsRemovedByItsNameAndNeverFollowed) {
  // Whatever stands under the work file's name when the sort spills is removed by the name, and
  // the work file made afresh: a link is never followed, so what it leads to stays as it was.
  struct Case {
    const char* Name;
    std::function<void(const BoardDirectory&)> Setup;
  } cases[] = {
      {"a link to fileinfo.dat",
       [](const BoardDirectory& board) { Symlink("fileinfo.dat", board.PathOf("SOWRK.$$$")); }},
      {"a link to /dev/zero",
       [](const BoardDirectory& board) { Symlink("/dev/zero", board.PathOf("SOWRK.$$$")); }},
      {"a link to /dev/full",
       [](const BoardDirectory& board) { Symlink("/dev/full", board.PathOf("SOWRK.$$$")); }},
      // A second name of configwc.bbs is refused before the sort starts
      // (board_file_guard_test.cpp).
  };
  BoardDirectory reference;
  WriteGeneratedBoard(reference, SpillRecords);
  ASSERT_EQ(RunSpilling(reference, std::nullopt).ExitCode, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    WriteGeneratedBoard(board, SpillRecords);
    c.Setup(board);
    HostFiles before = SnapshotHostFiles(board);
    RunResult run = RunSpilling(board, std::nullopt);
    EXPECT_EQ(run.ExitCode, 0) << run.Screen;
    EXPECT_TRUE(sortengine::LastSortStatistics().WorkFileCreated);
    ExpectHostFilesUnchanged(board, before);
    EXPECT_FALSE(board.Exists("SOWRK.$$$"));
    for (const char* list : {"monthly.lst", "all.lst"})
      EXPECT_EQ(board.Read(list), reference.Read(list)) << list;
  }
}

TEST(ReliabilityTest, OperatingSystemErrorsOfTheWorkFileEndTheRunAtTheNextCheck) {
  // The engine leaves such an error pending; the list generator's next check reports it.
  struct Case {
    Fault Injected;
    int Failure;
    const char* Location;
  } cases[] = {
      // In the input phase: the end test before the next record.
      {{.Operation = FaultOperation::Write, .FileName = "SOWRK.$$$", .Error = EIO},
       160,
       "0003:0011"},
      {{.Operation = FaultOperation::Seek, .FileName = "SOWRK.$$$", .Error = ENXIO},
       152,
       "0003:0011"},
      // In the sort phase: the first list closed after the failed sort.
      {{.Operation = FaultOperation::Read, .FileName = "SOWRK.$$$", .Error = EIO},
       161,
       "0001:0080"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Location);
    BoardDirectory board;
    WriteGeneratedBoard(board, SpillRecords);
    HostFiles before = SnapshotHostFiles(board);
    RunResult run = RunSpilling(board, c.Injected);
    ExpectFailure(board, before, run, c.Failure, c.Location);
  }
}

TEST(ReliabilityTest, AStaleWorkFileIsRemovedByItsNameAndTheNewOneMadeAfresh) {
  BoardDirectory board;
  WriteGeneratedBoard(board, SpillRecords);
  // A second name for the stale file shows what became of it after its own name is gone: nothing,
  // as the new work file is a file of its own.
  const std::string stale(1 << 20, 'x');
  board.Write("SOWRK.$$$", stale);
  ASSERT_EQ(::link(board.PathOf("SOWRK.$$$").c_str(), board.PathOf("stale.keep").c_str()), 0);
  HostFiles before = SnapshotHostFiles(board);
  RunResult run = RunSpilling(board, std::nullopt);
  EXPECT_EQ(run.ExitCode, 0) << run.Screen;
  ExpectHostFilesUnchanged(board, before);
  EXPECT_TRUE(sortengine::LastSortStatistics().WorkFileCreated);
  EXPECT_FALSE(board.Exists("SOWRK.$$$"));
  EXPECT_TRUE(board.Read("stale.keep") == stale);
}

TEST(ReliabilityTest, ARunEndedInsideTheSortRemovesItsWorkFileAndGivesBackItsMemory) {
  BoardDirectory board;
  WriteGeneratedBoard(board, SpillRecords);
  std::filesystem::resize_file(board.PathOf("fileinfo.dat"), SpillRecords * 162 - 50);
  HostFiles before = SnapshotHostFiles(board);
  std::int32_t freeAfter = 0;
  RunResult run;
  {
    platform::ScopedMemoryBudget memory(SpillBudget);
    run = RunInProcess(board, {});
    freeAfter = platform::LargestFreeBlock();
  }
  ExpectFailure(board, before, run, 100, "0003:0012");
  EXPECT_TRUE(sortengine::LastSortStatistics().WorkFileCreated);
  EXPECT_FALSE(board.Exists("SOWRK.$$$"));
  EXPECT_EQ(freeAfter, SpillBudget);
}

TEST(ReliabilityTest, DamagedRecordsAreListedInMemoryAndThroughTheWorkFile) {
  // Empty and short dates, a name length beyond its field, areas outside A to Z and the largest
  // size a record can hold: listed alike whether the sort keeps them in memory or spills.
  sample_board::BoardTable table = sample_board::DamagedBoard();
  std::vector<std::string> lists;
  for (std::int32_t budget : {platform::DefaultMemoryBudget, 2416}) {
    SCOPED_TRACE(budget);
    BoardDirectory board;
    sample_board::WriteBoardFiles(table, board.Path());
    HostFiles before = SnapshotHostFiles(board);
    platform::ScopedMemoryBudget memory(budget);
    RunResult run = RunInProcess(board, {"/N:", "/L:3"});
    EXPECT_EQ(run.ExitCode, 0) << run.Screen;
    ExpectHostFilesUnchanged(board, before);
    lists.push_back(board.Read("all.lst"));
  }
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0], lists[1]);
  // The record of the empty area is left out; the others are listed, the short date under the
  // since list's lone "/" bound too.
  EXPECT_EQ(lists[0].find("EMPTY.ZIP"), std::string::npos);
  for (const char* name : {"SHORT.ZIP       U/L on 1/2/93.", "ODD.ZIP", "HUGE.ZIP", "LONG.ZIP"})
    EXPECT_NE(lists[0].find(name), std::string::npos) << name;
}

// The stops: the real binary on a pseudo-terminal whose buffer the test fills beforehand, all but
// RunRoom bytes, so that the run blocks on a screen write once it has written that much: after its
// opening screens (about 430 bytes), part way through the record counter (about 48 KB in all for
// 30,000 records) while it writes the lists. Then comes the signal, sent or (for Ctrl-C) typed at
// the terminal (raw, so that only the run writes "^C"), and the test reads everything.
struct StopSource {
  int Signal;
  bool Typed;  // Ctrl-C typed at the terminal instead of the signal sent
};

constexpr std::size_t RunRoom = 8192;

struct InterruptedRun {
  testing_support::TerminalResult Run;
  bool Blocked = false;  // the run waited on its full screen before the stop
};

InterruptedRun InterruptOnTerminal(const BoardDirectory& board, StopSource source) {
  // A terminal that places the cursor, whatever the tests have.
  testing_support::TerminalRun terminal(board, {}, {.Term = "xterm", .Raw = true, .Room = RunRoom});
  InterruptedRun result;
  result.Blocked = terminal.WaitUntilBlocked();
  if (source.Typed) {
    terminal.TypeCtrlC();
  } else {
    terminal.Signal(source.Signal);
  }
  // Read everything: the run gets on, and acts on the stop.
  result.Run = terminal.Finish();
  return result;
}

TEST(ReliabilityTest, CtrlCPartWayThroughALargeBoardEndsWith255AndTouchesNothing) {
  constexpr int Records = 30000;
  for (StopSource source : {StopSource{SIGINT, false}, StopSource{SIGINT, true}}) {
    SCOPED_TRACE(source.Typed ? "Ctrl-C typed" : "SIGINT sent");
    BoardDirectory board;
    WriteGeneratedBoard(board, Records);
    ASSERT_EQ(RunBinary(board, {"/L:3"}).ExitCode, 0);  // the lists of the run before
    HostFiles before = SnapshotHostFiles(board);
    const testing_support::DirectorySnapshot entries = testing_support::TakeSnapshot(board);
    const InterruptedRun interrupted = InterruptOnTerminal(board, source);
    const testing_support::TerminalResult& run = interrupted.Run;
    ASSERT_FALSE(run.TimedOut);
    EXPECT_TRUE(interrupted.Blocked);
    ASSERT_TRUE(WIFEXITED(run.Status)) << "ended by signal " << WTERMSIG(run.Status);
    EXPECT_EQ(WEXITSTATUS(run.Status), 255);
    EXPECT_NE(run.Screen.find("Writing record number:"), std::string::npos);
    EXPECT_EQ(run.Screen.find("Finished!"), std::string::npos);
    EXPECT_EQ(run.Screen.find("Runtime error"), std::string::npos);
    // "^C" stands at the counter's place, which the counter had reached part way.
    const std::string counterPlace = "\x1b[13;48H";
    std::size_t caret = run.Screen.find(counterPlace + "^C\r\n");
    ASSERT_NE(caret, std::string::npos) << run.Screen.substr(run.Screen.size() - 200);
    std::size_t counter = run.Screen.rfind(counterPlace, caret - 1);
    ASSERT_NE(counter, std::string::npos);
    int shown = std::atoi(run.Screen.c_str() + counter + counterPlace.size());
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, Records);
    EXPECT_EQ(run.Errors, "roster: interrupted by SIGINT; the lists were left as they were\n");
    ExpectHostFilesUnchanged(board, before);
    // The lists of the run before stay as they were, and nothing of this run is left.
    EXPECT_TRUE(testing_support::TakeSnapshot(board) == entries) << "the directory changed";
  }
}

TEST(ReliabilityTest, StopSignalsWhileTheListsAreWrittenEndTheRunAndLeaveTheListsAsTheyWere) {
  // SIGTERM (a systemd stop), SIGHUP (a dropped session), SIGQUIT: the run, blocked on its screen
  // part way through the lists, ends at once with 128 plus the signal, and says so only on standard
  // error.
  constexpr int Records = 30000;
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(platform::SignalName(signal));
    BoardDirectory board;
    WriteGeneratedBoard(board, Records);
    ASSERT_EQ(RunBinary(board, {"/L:3"}).ExitCode, 0);  // the lists of the run before
    const testing_support::DirectorySnapshot entries = testing_support::TakeSnapshot(board);
    const InterruptedRun interrupted = InterruptOnTerminal(board, {signal, false});
    const testing_support::TerminalResult& run = interrupted.Run;
    ASSERT_FALSE(run.TimedOut);
    EXPECT_TRUE(interrupted.Blocked);
    ASSERT_TRUE(WIFEXITED(run.Status)) << "ended by signal " << WTERMSIG(run.Status);
    EXPECT_EQ(WEXITSTATUS(run.Status), 128 + signal);
    EXPECT_NE(run.Screen.find("Writing record number:"), std::string::npos);
    EXPECT_EQ(run.Screen.find("Finished!"), std::string::npos);
    EXPECT_EQ(run.Screen.find("^C"), std::string::npos);
    EXPECT_EQ(run.Errors, std::string("roster: interrupted by ") + platform::SignalName(signal) +
                              "; the lists were left as they were\n");
    EXPECT_TRUE(testing_support::TakeSnapshot(board) == entries) << "the directory changed";
  }
}

}  // namespace
