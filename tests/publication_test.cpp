// The publication of the lists: when and how a run replaces them, and what it leaves when it
// cannot. Why a run fails, and the report of it, belong to reliability_test.cpp; here a failure is
// checked for what it leaves behind.
//
// How the lists are published: each is replaced whole at the end of a good run and never written
// through a link, its temporary file made new; a run that ends in any other way (a failure, a stop,
// SIGKILL) leaves every list as it was; one run at a time in a board directory; and the report
// reaches standard error whatever standard output is. The real binary where a user would meet the
// case, with real links, limits, users, signals and full or read-only file systems; injection (the
// fault seam, or strace for the system's own answer) only for a failed close, rename or sync.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lists/run_state.h"
#include "page_tools.h"
#include "platform/faults.h"
#include "platform/files/record_file.h"
#include "platform/memory.h"
#include "platform/publication/temporary_files.h"
#include "test_support.h"

namespace {

using platform::FaultEffect;
using platform::FaultOperation;
using testing_support::BackgroundRun;
using testing_support::BoardDirectory;
using testing_support::Confinement;
using testing_support::DirectoryEntries;
using testing_support::DirectorySnapshot;
using testing_support::EarlierOptions;
using testing_support::HardLink;
using testing_support::RunBinary;
using testing_support::RunInProcess;
using testing_support::RunResult;
using testing_support::Symlink;
using testing_support::TakeSnapshot;
using testing_support::WriteGeneratedBoard;
using testing_support::WriteSampleBoard;

const char* const Lists[] = {"since.lst", "monthly.lst", "all.lst"};
const std::set<std::string> ListNames = {"since.lst", "monthly.lst", "all.lst"};

bool RunningAsRoot() { return ::geteuid() == 0; }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif

// The lines of a trace that strace wrote with -f, each without the process number before it.
std::vector<std::string> TraceLines(const std::string& tracePath) {
  std::vector<std::string> lines;
  const std::string trace = testing_support::ReadWholeFile(tracePath);
  for (std::size_t start = 0; start < trace.size();) {
    std::size_t end = trace.find('\n', start);
    if (end == std::string::npos) end = trace.size();
    std::string line = trace.substr(start, end - start);
    const std::size_t call = line.find_first_not_of("0123456789 ");
    lines.push_back(call == std::string::npos ? "" : line.substr(call));
    start = end + 1;
  }
  return lines;
}

// Which of a run's close calls, counted from 1, closes the temporary file of that output
// (".roster-tmp.since.lst.XXXXXX"), as strace counts them for an injection's when=; 0 when none
// does. Found in a run of a copy of the board with the same parameters, which closes the same
// files in the same order.
int CloseOfTemporaryFile(const BoardDirectory& board, const std::vector<std::string>& parameters,
                         const std::string& output) {
  BoardDirectory copy;
  for (const std::string& name : DirectoryEntries(board.Path())) copy.Write(name, board.Read(name));
  const std::string tracePath = copy.Path() + ".trace";
  const RunResult run =
      testing_support::RunUnderStrace(copy, parameters, {"-y", "-e", "trace=close"}, tracePath);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  const std::vector<std::string> lines = TraceLines(tracePath);
  std::filesystem::remove(tracePath);
  int closes = 0;
  for (const std::string& line : lines) {
    if (line.rfind("close(", 0) != 0) continue;
    ++closes;
    if (line.find("/.roster-tmp." + output + ".") != std::string::npos) return closes;
  }
  return 0;
}

// The snapshot without the lists: what a good run must leave as it was.
DirectorySnapshot WithoutLists(DirectorySnapshot snapshot) {
  for (const std::string& list : ListNames) snapshot.erase(list);
  return snapshot;
}

// A list as a good run leaves it: a regular file of its own (no second name) with these bytes.
void ExpectPublishedList(const BoardDirectory& board, const std::string& list,
                         const std::string& bytes) {
  struct stat status {};
  ASSERT_EQ(::lstat(board.PathOf(list).c_str(), &status), 0) << list;
  EXPECT_TRUE(S_ISREG(status.st_mode)) << list;
  EXPECT_EQ(status.st_nlink, 1u) << list;
  EXPECT_TRUE(board.Read(list) == bytes) << list;
}

// The sample board with an option file, and the lists that a good run with these parameters makes
// of it (in a directory of their own).
struct SampleLists {
  explicit SampleLists(const std::vector<std::string>& parameters) {
    Prepare(reference);
    RunResult run = RunBinary(reference, parameters);
    EXPECT_EQ(run.ExitCode, 0) << run.Screen;
  }
  static void Prepare(const BoardDirectory& board) {
    WriteSampleBoard(board);
    board.Write("ROSTER.CFG", "/H:The Sample Board\r\n/P:Call 555-0100\r\n");
  }
  std::string Of(const std::string& list) const { return reference.Read(list); }
  BoardDirectory reference;
};

TEST(PublicationTest, ListNamesAreReplacedAsNamesAndNothingIsWrittenThroughThem) {
  const std::vector<std::string> parameters = {"/N:01/01/90"};
  SampleLists expected(parameters);
  BoardDirectory outside;  // a directory beside the board, with a file that a link leads to
  outside.Write("precious.txt", "not a list\n");
  struct Case {
    const char* Name;
    std::function<void(const BoardDirectory&)> Setup;
    int ExitCode;
  } cases[] = {
      // A second name of a file that the run reads is refused: replacing it would take that file
      // away where the board's name is a link to it (board_file_guard_test.cpp).
      {"all.lst a hard link to fileinfo.dat",
       [](const BoardDirectory& b) { HardLink(b.PathOf("fileinfo.dat"), b.PathOf("all.lst")); }, 5},
      {"monthly.lst a hard link to configwc.bbs",
       [](const BoardDirectory& b) { HardLink(b.PathOf("configwc.bbs"), b.PathOf("monthly.lst")); },
       5},
      {"all.lst a hard link to ROSTER.CFG",
       [](const BoardDirectory& b) { HardLink(b.PathOf("ROSTER.CFG"), b.PathOf("all.lst")); }, 5},
      {"all.lst a symbolic link to fileinfo.dat",
       [](const BoardDirectory& b) { Symlink("fileinfo.dat", b.PathOf("all.lst")); }, 0},
      {"since.lst a symbolic link to a file outside the board",
       [&outside](const BoardDirectory& b) {
         Symlink(outside.PathOf("precious.txt"), b.PathOf("since.lst"));
       },
       0},
      {"all.lst a dangling symbolic link",
       [](const BoardDirectory& b) { Symlink("nowhere/at/all", b.PathOf("all.lst")); }, 0},
      {"all.lst a symbolic link to /dev/null",
       [](const BoardDirectory& b) { Symlink("/dev/null", b.PathOf("all.lst")); }, 0},
      {"monthly.lst a symbolic link to all.lst",
       [](const BoardDirectory& b) {
         b.Write("all.lst", "an old all.lst\r\n");
         Symlink("all.lst", b.PathOf("monthly.lst"));
       },
       0},
      {"all.lst a symbolic link to itself",
       [](const BoardDirectory& b) { Symlink("all.lst", b.PathOf("all.lst")); }, 0},
      {"since.lst a symbolic link through a file",
       [](const BoardDirectory& b) { Symlink("configwc.bbs/since.lst", b.PathOf("since.lst")); },
       0},
      {"all.lst a directory",
       [](const BoardDirectory& b) { std::filesystem::create_directory(b.PathOf("all.lst")); }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    SampleLists::Prepare(board);
    c.Setup(board);
    const DirectorySnapshot before = TakeSnapshot(board);
    RunResult run = RunBinary(board, parameters);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Screen << run.Errors;
    EXPECT_TRUE(outside.Read("precious.txt") == "not a list\n");
    if (c.ExitCode != 0) {
      EXPECT_TRUE(TakeSnapshot(board) == before) << "the directory changed";
      continue;
    }
    // Every other file is as it was, and each list is a new regular file with the right bytes.
    EXPECT_TRUE(WithoutLists(TakeSnapshot(board)) == WithoutLists(before))
        << "a file other than a list changed";
    for (const char* list : Lists) ExpectPublishedList(board, list, expected.Of(list));
  }
}

TEST(PublicationTest, AReplacedListKeepsThePermissionBitsOwnerAndGroupOfTheOldOne) {
  // As root the board is another user's, which /tmp, shared, may not hold for a root run.
  BoardDirectory board(testing_support::BoardPlace::InFolderOfItsOwn);
  WriteSampleBoard(board);
  board.Write("all.lst", "old\r\n");
  ASSERT_EQ(::chmod(board.PathOf("all.lst").c_str(), 0640), 0);
  const bool root = RunningAsRoot();
  const uid_t owner = root ? 65534 : ::geteuid();
  const gid_t group = root ? 65534 : ::getegid();
  if (root) {
    // The board's own user's list (only a file of the directory's owner or of the run's user is
    // taken over).
    ASSERT_EQ(::chown(board.Path().c_str(), owner, group), 0);
    ASSERT_EQ(::chown(board.PathOf("all.lst").c_str(), owner, group), 0);
  }
  const mode_t mask = ::umask(022);
  RunResult run = RunBinary(board, {});
  ::umask(mask);
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  struct stat status {};
  ASSERT_EQ(::stat(board.PathOf("all.lst").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(status.st_uid, owner);
  EXPECT_EQ(status.st_gid, group);
  EXPECT_NE(board.Read("all.lst"), "old\r\n");
  // A list that did not exist gets the bits of any new file: 0666 less the umask.
  ASSERT_EQ(::stat(board.PathOf("monthly.lst").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST(PublicationTest, WhatAKilledRunLeftIsRemovedAndNothingElse) {
  BoardDirectory board;
  WriteSampleBoard(board);
  const std::vector<std::string> leftovers = {".roster-tmp.all.lst.Ab3dE9",
                                              ".roster-tmp.monthly.lst.zzzzzz"};
  for (const std::string& name : leftovers) board.Write(name, "half a list");
  // Names that only look alike stay, and so does a leftover name that leads to a board file.
  board.Write(".roster-tmp.notes", "mine");
  board.Write(".roster-tmp.all.lst.short", "mine");
  HardLink(board.PathOf("fileinfo.dat"), board.PathOf(".roster-tmp.all.lst.QQQQQQ"));
  ASSERT_EQ(RunBinary(board, {}).ExitCode, 0);
  for (const std::string& name : leftovers) EXPECT_FALSE(board.Exists(name)) << name;
  EXPECT_EQ(DirectoryEntries(board.Path()),
            (std::vector<std::string>{".roster-tmp.all.lst.QQQQQQ", ".roster-tmp.all.lst.short",
                                      ".roster-tmp.notes", "all.lst", "configwc.bbs",
                                      "fileinfo.dat", "monthly.lst"}));
  EXPECT_TRUE(platform::IsTemporaryName(".roster-tmp.all.lst.Ab3dE9"));
  EXPECT_FALSE(platform::IsTemporaryName(".roster-tmp.all.lst.short"));
}

TEST(PublicationTest, EveryTemporaryFileIsMadeNewAndNeverThroughALink) {
  if (testing_support::UsableStrace().empty())
    GTEST_SKIP() << "strace is not installed or may not trace here";
  BoardDirectory board;
  WriteSampleBoard(board);
  std::filesystem::create_directory(board.PathOf("pages"));
  const std::string tracePath = board.Path() + ".trace";
  const RunResult run = testing_support::RunUnderStrace(board, {"/N:01/01/90", "/W:pages"},
                                                        {"-e", "trace=openat"}, tracePath);
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  const std::vector<std::string> lines = TraceLines(tracePath);
  std::filesystem::remove(tracePath);
  // Each temporary file's openat, by the output it stands for: O_EXCL makes it a new file, not
  // one that someone made under that name, and O_NOFOLLOW refuses a link put there.
  const std::string prefix = ".roster-tmp.";
  std::vector<std::string> outputs;
  for (const std::string& line : lines) {
    const std::size_t name = line.find("\"" + prefix);
    if (line.rfind("openat(", 0) != 0 || name == std::string::npos) continue;
    const std::size_t nameEnd = line.find('"', name + 1);
    ASSERT_NE(nameEnd, std::string::npos) << line;
    const std::string temporary = line.substr(name + 1, nameEnd - name - 1);
    // The flags, as in "O_WRONLY|O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC", between bars.
    const std::string flags =
        "|" + line.substr(nameEnd + 3, line.find(',', nameEnd + 3) - nameEnd - 3) + "|";
    // A list's finished file is opened for reading (O_RDONLY) before a link of it is made in the
    // page directory; that open follows no link either.
    const bool reads = flags.find("|O_RDONLY|") != std::string::npos;
    if (reads) {
      EXPECT_TRUE(flags.find("|O_NOFOLLOW|") != std::string::npos) << line;
      continue;
    }
    outputs.push_back(temporary.substr(prefix.size(), temporary.rfind('.') - prefix.size()));
    for (const std::string flag : {"O_CREAT", "O_EXCL", "O_NOFOLLOW"})
      EXPECT_TRUE(flags.find("|" + flag + "|") != std::string::npos)
          << flag << " missing in " << line;
  }
  std::sort(outputs.begin(), outputs.end());
  EXPECT_EQ(outputs, (std::vector<std::string>{
                         "all.html",    "all.html.gz",    "all.lst",        "all.lst",
                         "area-A.html", "area-A.html.gz", "area-B.html",    "area-B.html.gz",
                         "area-C.html", "area-C.html.gz", "area-D.html",    "area-D.html.gz",
                         "area-G.html", "area-G.html.gz", "area-M.html",    "area-M.html.gz",
                         "index.html",  "index.html.gz",  "monthly.html",   "monthly.html.gz",
                         "monthly.lst", "monthly.lst",    "new-files.atom", "new-files.atom.gz",
                         "since.html",  "since.html.gz",  "since.lst",      "since.lst"}));
}

// A failure, and how it is made: a whole run of the real binary, or one in-process with a fault.
struct FailureCase {
  const char* Name;
  std::function<void(const BoardDirectory&)> Setup;  // after the earlier lists are made
  std::function<RunResult(const BoardDirectory&)> Run;
  int ExitCode;
  const char* Errors;  // a part of what standard error must say
};

TEST(PublicationTest, EveryFailureLeavesTheListsOfTheRunBeforeByteForByte) {
  const std::vector<std::string> now = {"/N:01/01/85"};
  auto binary = [now](Confinement confinement = {}) {
    return [now, confinement](const BoardDirectory& board) {
      return RunBinary(board, now, confinement);
    };
  };
  auto injected = [now](platform::Fault fault, std::int32_t budget = 0) {
    return [now, fault, budget](const BoardDirectory& board) {
      std::optional<platform::ScopedMemoryBudget> memory;
      if (budget != 0) memory.emplace(budget);
      platform::ScopedFault armed(fault);
      return RunInProcess(board, now);
    };
  };
  auto nothing = [](const BoardDirectory&) {};
  std::vector<FailureCase> cases = {
      // The reader has gone before the run's first screen line: a reader that went later could
      // go after the publication, whose failed "Finished!" then says the lists were published.
      {"standard output closed by its reader", nothing,
       binary({.Output = testing_support::ScreenOutput::Broken}), 160,
       "cannot write to standard output: Broken pipe (Runtime error 160 at 0001:0011)"},
      {"a file-size limit", nothing, binary({.FileSizeLimit = 4096}), 101,
       "cannot write since.lst: File too large (Runtime error 101 at 0001:0052)"},
      {"more than 32767 records",
       [](const BoardDirectory& board) { WriteGeneratedBoard(board, 32768); }, binary(), 99,
       "sort failed: more than 32767 records; the lists were left as they were"},
      {"an injected close failure", nothing,
       injected({.Operation = FaultOperation::Close, .FileName = "all.lst", .Error = EIO}), 160,
       "cannot close all.lst: Input/output error (Runtime error 160 at 0001:0053)"},
      {"an injected sync failure of a list", nothing,
       injected({.Operation = FaultOperation::Sync, .FileName = "monthly.lst", .Error = EIO}), 160,
       "cannot write monthly.lst: Input/output error (Runtime error 160 at 0001:0053)"},
      {"an injected failed rename of the first list", nothing,
       injected({.Operation = FaultOperation::Rename, .FileName = "since.lst", .Error = EIO}), 160,
       "cannot replace since.lst: Input/output error (Runtime error 160 at 0001:0076)"},
      {"an injected failed rename of the last list, after two were replaced", nothing,
       injected({.Operation = FaultOperation::Rename, .FileName = "all.lst", .Error = EROFS}), 150,
       "cannot replace all.lst: Read-only file system (Runtime error 150 at 0001:0076)"},
      {"an injected failed sync of the board directory after the renames", nothing,
       injected(
           {.Operation = FaultOperation::Sync, .FileName = "the board directory", .Error = EIO}),
       160, "cannot sync the board directory: Input/output error (Runtime error 160 at 0001:0076)"},
      {"a work file name that cannot be freed, through the spilling sort",
       [](const BoardDirectory& board) {
         std::filesystem::create_directory(board.PathOf("SOWRK.$$$"));
       },
       [now](const BoardDirectory& board) {
         platform::ScopedMemoryBudget memory(2416);
         return RunInProcess(board, now);
       },
       99,
       "sort failed: could not create the work file SOWRK.$$$; the lists were left as they were"},
      {"SIGTERM while fileinfo.dat is read", nothing,
       injected({.Operation = FaultOperation::Read,
                 .FileName = "fileinfo.dat",
                 .Effect = FaultEffect::Stop,
                 .Signal = SIGTERM}),
       128 + SIGTERM, "interrupted by SIGTERM; the lists were left as they were"},
      {"SIGHUP while the sort reads its work file", nothing,
       injected({.Operation = FaultOperation::Read,
                 .FileName = "SOWRK.$$$",
                 .Effect = FaultEffect::Stop,
                 .Signal = SIGHUP},
                2416),
       128 + SIGHUP, "interrupted by SIGHUP; the lists were left as they were"},
  };
  if (!AddressSanitizer) {
    // The sanitizer's own memory needs more address space than any limit that shows this.
    cases.push_back({"an address-space limit", nothing, binary({.AddressSpaceLimit = 8 << 20}), 203,
                     "cannot allocate memory: not enough memory is available (Runtime error 203 "
                     "at 0001:0090)"});
  }
  if (!testing_support::UsableStrace().empty()) {
    // The system's own answer to the close of a list, which no injected fault reaches: strace
    // fails that one close call with EIO.
    cases.push_back({"a real close failure of since.lst's temporary file", nothing,
                     [now](const BoardDirectory& board) {
                       const int close = CloseOfTemporaryFile(board, now, "since.lst");
                       EXPECT_GT(close, 0) << "no close of since.lst's temporary file";
                       return testing_support::RunUnderStrace(
                           board, now,
                           {"-e", "inject=close:error=EIO:when=" + std::to_string(close)});
                     },
                     160,
                     "cannot close since.lst: Input/output error (Runtime error 160 at "
                     "0001:0053)"});
  } else {
    std::cout << "strace is not installed or may not trace here: the real close failure of a "
                 "list is left out\n";
  }
  if (RunningAsRoot()) {
    cases.push_back({"a read-only list, for a user who may not write it",
                     [](const BoardDirectory& board) {
                       // A board directory the user may write as a member of its group (one
                       // that others may write is refused before any list is looked at).
                       ASSERT_EQ(::chown(board.Path().c_str(), 0, 65534), 0);
                       ASSERT_EQ(::chmod(board.Path().c_str(), 0775), 0);
                       // Lists the user may write, but for monthly.lst.
                       for (const std::string& name : DirectoryEntries(board.Path()))
                         ASSERT_EQ(::chmod(board.PathOf(name).c_str(), 0666), 0);
                       ASSERT_EQ(::chmod(board.PathOf("monthly.lst").c_str(), 0444), 0);
                     },
                     binary({.User = 65534}), 5,
                     "cannot replace monthly.lst: Permission denied; monthly.lst belongs to root "
                     "(Runtime error 005 at 0001:0040)"});
    cases.push_back({"a board directory where no new file can be made",
                     [](const BoardDirectory& board) {
                       ASSERT_EQ(::chmod(board.Path().c_str(), 0755), 0);
                       for (const std::string& name : DirectoryEntries(board.Path()))
                         ASSERT_EQ(::chmod(board.PathOf(name).c_str(), 0666), 0);
                     },
                     binary({.User = 65534}), 5,
                     "cannot create since.lst: Permission denied (Runtime error 005 at "
                     "0001:0040)"});
  } else {
    cases.push_back({"a read-only list",
                     [](const BoardDirectory& board) {
                       ASSERT_EQ(::chmod(board.PathOf("monthly.lst").c_str(), 0444), 0);
                     },
                     binary(), 5,
                     "cannot replace monthly.lst: Permission denied (Runtime error 005 at "
                     "0001:0040)"});
  }
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    WriteGeneratedBoard(board, 300);
    ASSERT_EQ(RunBinary(board, EarlierOptions).ExitCode, 0);
    c.Setup(board);
    const DirectorySnapshot before = TakeSnapshot(board);
    RunResult run = c.Run(board);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Screen << run.Errors;
    EXPECT_NE(run.Errors.find(c.Errors), std::string::npos) << run.Errors;
    EXPECT_TRUE(TakeSnapshot(board) == before) << "the directory changed";
  }
  // The same on a full disk, where the board directory is a small file system of its own.
  BoardDirectory board;
  testing_support::FullFileSystem disk(board.Path(), 1024 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here (root only)";
  WriteGeneratedBoard(board, 2000);
  ASSERT_EQ(RunBinary(board, EarlierOptions).ExitCode, 0);
  disk.Fill();
  const DirectorySnapshot before = TakeSnapshot(board);
  RunResult run = RunBinary(board, now);
  EXPECT_EQ(run.ExitCode, 101) << run.Errors;
  EXPECT_NE(run.Errors.find(": No space left on device (Runtime error 101 at "), std::string::npos)
      << run.Errors;
  EXPECT_TRUE(TakeSnapshot(board) == before) << "the directory changed";
}

TEST(PublicationTest, SigkillAtAnyMomentLeavesEachListOldOrNewAndTheNextRunCleansUp) {
  BoardDirectory board;
  WriteGeneratedBoard(board, 32767);
  ASSERT_EQ(RunBinary(board, EarlierOptions).ExitCode, 0);
  std::map<std::string, std::string> old;
  for (const char* list : Lists) old[list] = board.Read(list);
  // The new lists, from a run of the same board in a directory of its own.
  BoardDirectory reference;
  for (const char* file : {"fileinfo.dat", "configwc.bbs"}) reference.Write(file, board.Read(file));
  const std::vector<std::string> now = {"/N:01/01/95", "/X:C"};
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunBinary(reference, now).ExitCode, 0);
  const auto runTime = std::chrono::steady_clock::now() - start;
  std::map<std::string, std::string> fresh;
  for (const char* list : Lists) fresh[list] = reference.Read(list);

  std::mt19937 random(20261222);
  std::uniform_int_distribution<long long> moment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count() * 5 / 4);
  int killedBeforeTheEnd = 0;
  for (int attempt = 0; attempt < 12; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    for (const char* list : Lists) board.Write(list, old[list]);
    BackgroundRun run(board, now);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    if (run.Kill(SIGKILL) == 128 + SIGKILL) ++killedBeforeTheEnd;
    for (const char* list : Lists) {
      const std::string bytes = board.Read(list);
      EXPECT_TRUE(bytes == old[list] || bytes == fresh[list]) << list << " is neither";
    }
  }
  EXPECT_GT(killedBeforeTheEnd, 0);
  // A run after them removes whatever temporary files the killed runs left, and nothing else.
  ASSERT_EQ(RunBinary(board, now).ExitCode, 0);
  EXPECT_EQ(DirectoryEntries(board.Path()),
            (std::vector<std::string>{"all.lst", "configwc.bbs", "fileinfo.dat", "monthly.lst",
                                      "since.lst"}));
  for (const char* list : Lists) EXPECT_TRUE(board.Read(list) == fresh[list]) << list;
}

// A page directory that another run holds (its lock taken here) refuses the run, naming the
// directory by its full path, and the board is left as it was.
TEST(PublicationTest, ARunIsRefusedWhileAnotherHoldsItsPageDirectory) {
  BoardDirectory board;
  testing_support::WriteSampleBoard(board);
  ASSERT_EQ(::mkdir(board.PathOf("www").c_str(), 0755), 0);
  ASSERT_EQ(RunBinary(board, {"/W:www"}).ExitCode, 0);
  const int lock = ::open(board.PathOf("www").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const DirectorySnapshot before = TakeSnapshot(board);
  const RunResult run = RunBinary(board, {"/L:3", "/W:www"});
  ::close(lock);
  EXPECT_EQ(run.ExitCode, 5);
  EXPECT_EQ(run.Errors, testing_support::ErrorReportLine(
                            "cannot lock the page directory www (/W:): another run of roster is "
                            "working in " +
                                std::filesystem::canonical(board.PathOf("www")).string(),
                            5, "0004:0010"));
  EXPECT_TRUE(TakeSnapshot(board) == before) << "the refused run changed something";
}

TEST(PublicationTest, ASecondRunIsRefusedAtOnceWhileTheFirstWorksInTheBoard) {
  BoardDirectory board;
  WriteGeneratedBoard(board, 30000);
  ASSERT_EQ(RunBinary(board, EarlierOptions).ExitCode, 0);
  BackgroundRun first(board, {"/N:01/01/95"});
  // Once it has shown the record count it holds the lock; it is held there, stopped.
  ASSERT_TRUE(first.ReadUntil("# of Records: 30000"));
  first.Kill(SIGSTOP);
  const DirectorySnapshot before = TakeSnapshot(board);
  RunResult second = RunBinary(board, {"/L:3"}, {.TimeLimit = 10});
  EXPECT_EQ(second.ExitCode, 5) << second.Screen;
  EXPECT_NE(second.Screen.find(testing_support::ReportLine(5, "0001:0018")), std::string::npos)
      << second.Screen;
  EXPECT_EQ(second.Errors, testing_support::ErrorReportLine(
                               "cannot lock the board directory: another run of roster is working "
                               "in " +
                                   std::filesystem::canonical(board.Path()).string(),
                               5, "0001:0018"));
  EXPECT_TRUE(TakeSnapshot(board) == before) << "the refused run changed something";
  first.Kill(SIGCONT);
  RunResult done = first.Finish();
  EXPECT_EQ(done.ExitCode, 0) << done.Errors;
  // The first run's lists are whole: each ends with its closing block.
  for (const char* list : Lists) {
    const std::string bytes = board.Read(list);
    const std::string closing = testing_support::ListClosing();
    ASSERT_GE(bytes.size(), closing.size()) << list;
    EXPECT_EQ(bytes.substr(bytes.size() - closing.size()), closing) << list;
    EXPECT_EQ(bytes.find("Uploaded by: "), std::string::npos) << list << " has the other options";
  }
}

TEST(PublicationTest, TheReportReachesStandardErrorWhateverStandardOutputIs) {
  struct Case {
    const char* Name;
    testing_support::ScreenOutput Output;
    const char* Reason;  // why standard output could not be written
    int Failure;
  } cases[] = {
      {"standard output closed", testing_support::ScreenOutput::Closed, "Bad file descriptor", 103},
      {"standard output on a full device", testing_support::ScreenOutput::Full,
       "No space left on device", 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    WriteSampleBoard(board);
    ASSERT_EQ(RunBinary(board, EarlierOptions).ExitCode, 0);
    const DirectorySnapshot before = TakeSnapshot(board);
    RunResult run = RunBinary(board, {}, {.Output = c.Output});
    EXPECT_EQ(run.Errors, testing_support::ErrorReportLine(
                              std::string("cannot write to standard output: ") + c.Reason,
                              c.Failure, "0001:0011"));
    EXPECT_TRUE(TakeSnapshot(board) == before) << "the directory changed";
  }
}

TEST(PublicationTest, AStandardOutputThatIsSetNotToWaitIsWaitedFor) {
  // On a terminal the counter writes tens of kilobytes; the terminal holds a few and is read only
  // after a while, so the run meets EAGAIN, and waits instead of failing.
  BoardDirectory board;
  WriteGeneratedBoard(board, 20000);
  testing_support::TerminalRun terminal(board, {}, {.Term = "xterm", .NonBlockingOutput = true});
  // The terminal fills meanwhile, and the run waits on it.
  EXPECT_TRUE(terminal.WaitUntilBlocked());
  const testing_support::TerminalResult run = terminal.Finish();
  ASSERT_FALSE(run.TimedOut);
  EXPECT_TRUE(WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 0) << run.Status;
  EXPECT_GT(run.Screen.size(), std::size_t{16384});
  EXPECT_NE(run.Screen.find("Finished!"), std::string::npos);
  EXPECT_EQ(run.Errors, "") << "something was reported";
}

TEST(PublicationTest, InputStopsOnceTheSortHasFailed) {
  // A sparse fileinfo.dat far larger than the sort takes: the run reads the records the sort can
  // take and one more, and no further.
  BoardDirectory board;
  WriteGeneratedBoard(board, 10);
  {
    int file = ::open(board.PathOf("fileinfo.dat").c_str(), O_WRONLY);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::ftruncate(file, off_t{162} * 4'000'000), 0);
    ::close(file);
  }
  RunResult run = RunInProcess(board, {});
  EXPECT_EQ(run.ExitCode, 99) << run.Screen;
  EXPECT_EQ(roster::FileInfoFile.Position, std::int64_t{162} * 32768);
}

}  // namespace
