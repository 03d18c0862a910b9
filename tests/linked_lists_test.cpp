// The lists beside the pages: hard links of the board directory's new lists where the page
// directory is on the same file system, written copies where it is not (a tmpfs) or where a link
// would not have the owner, group and mode that the page directory gives its new files; published
// with the rest, all or none.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "page_tools.h"
#include "platform/faults.h"
#include "test_support.h"

namespace {

using testing_support::BoardDirectory;
using testing_support::DirectorySnapshot;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TakeSnapshot;

const std::vector<std::string> ListNames = {"since.lst", "monthly.lst", "all.lst"};

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

// A directory of its own on /dev/shm where that is a tmpfs (another file system than the board's,
// which is under the system's temporary folder); removed with what it holds.
class TmpfsDirectory {
 public:
  TmpfsDirectory() {
    struct statfs system {};
    if (::statfs("/dev/shm", &system) != 0 || system.f_type != 0x01021994) return;  // TMPFS_MAGIC
    char name[] = "/dev/shm/roster-linked-XXXXXX";
    if (::mkdtemp(name) != nullptr) path_ = name;
  }
  ~TmpfsDirectory() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  TmpfsDirectory(const TmpfsDirectory&) = delete;
  TmpfsDirectory& operator=(const TmpfsDirectory&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

TEST(LinkedListsTest, EachListBesideThePagesIsALinkOnOneFileSystemAndACopyElsewhere) {
  TmpfsDirectory tmpfs;
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* Name;
    bool Tmpfs;      // the page directory on /dev/shm
    unsigned Group;  // the page directory's group, shared (g+w), as root; 0: none
    bool Linked;
  } cases[] = {
      {"a page directory on the board's file system", false, 0, true},
      {"a page directory on a tmpfs", true, 0, false},
      {"a page directory that its own group shares", false, 2001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Tmpfs && tmpfs.Path().empty()) {
      std::cout << "skipped (" << c.Name << "): /dev/shm is not a tmpfs\n";
      continue;
    }
    if (c.Group != 0 && !root) {
      std::cout << "skipped (" << c.Name << "): needs root to give a directory another group\n";
      continue;
    }
    BoardDirectory board;
    testing_support::WriteSampleBoard(board);
    const std::string pages = c.Tmpfs ? tmpfs.Path() : board.PathOf("pages");
    if (!c.Tmpfs) std::filesystem::create_directory(pages);
    if (c.Group != 0) {
      ASSERT_EQ(::chown(pages.c_str(), 0, c.Group), 0);
      ASSERT_EQ(::chmod(pages.c_str(), 0775), 0);
    }
    const RunResult run = RunBinary(board, {"/N:01/01/85", "/W:" + pages});
    ASSERT_EQ(run.ExitCode, 0) << run.Screen << run.Errors;
    for (const std::string& list : ListNames) {
      SCOPED_TRACE(list);
      const std::string beside = pages + "/" + list;
      EXPECT_TRUE(testing_support::ReadWholeFile(beside) == board.Read(list));
      const struct stat own = StatusOf(board.PathOf(list));
      const struct stat copy = StatusOf(beside);
      EXPECT_EQ(own.st_ino == copy.st_ino && own.st_dev == copy.st_dev, c.Linked);
      EXPECT_EQ(copy.st_nlink, c.Linked ? 2u : 1u);
      if (c.Group != 0) {
        // The page directory's rule for a new file: its group, and the group's write bit.
        EXPECT_EQ(copy.st_gid, c.Group);
        EXPECT_NE(copy.st_mode & S_IWGRP, 0u);
      }
    }
    // No temporary file is left anywhere.
    for (const std::string& directory : {board.Path(), pages})
      for (const auto& entry : std::filesystem::directory_iterator(directory))
        EXPECT_EQ(entry.path().filename().string().rfind(".roster-tmp.", 0), std::string::npos)
            << entry.path();
  }
}

// A rename that fails after the first list beside the pages is published (the exchange of the
// second, pages/monthly.lst: two renameat2 calls a file that stands already, three lists and six
// pages before it) puts every file back: the links of the run before stand again, with their
// bytes, and nothing of this run is left.
TEST(LinkedListsTest, AFailedRenamePutsTheLinksOfTheRunBeforeBack) {
  if (testing_support::UsableStrace().empty())
    GTEST_SKIP() << "strace is not installed or may not trace here";
  BoardDirectory board;
  testing_support::WriteSampleBoard(board);
  std::filesystem::create_directory(board.PathOf("pages"));
  ASSERT_EQ(RunBinary(board, {"/N:01/01/95", "/W:pages"}).ExitCode, 0);
  const DirectorySnapshot boardBefore = TakeSnapshot(board);
  const DirectorySnapshot pagesBefore = TakeSnapshot(board.PathOf("pages"));
  std::map<std::string, ino_t> inodes;
  for (const std::string& list : ListNames) inodes[list] = StatusOf(board.PathOf(list)).st_ino;
  const RunResult run = testing_support::RunUnderStrace(
      board, {"/N:01/01/85", "/W:pages"}, {"-e", "inject=renameat2:error=EIO:when=22"});
  EXPECT_EQ(run.ExitCode, 160) << run.Screen << run.Errors;
  EXPECT_EQ(run.Errors,
            testing_support::ErrorReportLine("cannot replace pages/monthly.lst: Input/output error",
                                             160, "0001:0076"));
  EXPECT_TRUE(TakeSnapshot(board) == boardBefore) << "the board directory changed";
  EXPECT_TRUE(TakeSnapshot(board.PathOf("pages")) == pagesBefore) << "the page directory changed";
  for (const std::string& list : ListNames) {
    SCOPED_TRACE(list);
    EXPECT_EQ(StatusOf(board.PathOf(list)).st_ino, inodes[list]);
    EXPECT_EQ(StatusOf(board.PathOf("pages/" + list)).st_ino, inodes[list]);
  }
}

// On a tmpfs the list beside the pages is written and synced as a file of its own, and a sync
// that fails ends the run as it always has, leaving both directories as they were.
TEST(LinkedListsTest, AFailedSyncOfACopyOnAnotherFileSystemChangesNothing) {
  TmpfsDirectory tmpfs;
  if (tmpfs.Path().empty()) GTEST_SKIP() << "/dev/shm is not a tmpfs";
  BoardDirectory board;
  testing_support::WriteSampleBoard(board);
  const std::vector<std::string> parameters = {"/N:01/01/85", "/W:" + tmpfs.Path()};
  ASSERT_EQ(RunBinary(board, {"/N:01/01/95", "/W:" + tmpfs.Path()}).ExitCode, 0);
  const DirectorySnapshot boardBefore = TakeSnapshot(board);
  const DirectorySnapshot pagesBefore = TakeSnapshot(tmpfs.Path());
  RunResult run;
  {
    platform::ScopedFault fault({.Operation = platform::FaultOperation::Sync,
                                 .FileName = tmpfs.Path() + "/since.lst",
                                 .Error = EIO});
    run = testing_support::RunInProcess(board, parameters);
  }
  EXPECT_EQ(run.ExitCode, 160) << run.Screen << run.Errors;
  EXPECT_NE(run.Screen.find(testing_support::ReportLine(160, "0004:0042")), std::string::npos)
      << run.Screen;
  EXPECT_TRUE(TakeSnapshot(board) == boardBefore) << "the board directory changed";
  EXPECT_TRUE(TakeSnapshot(tmpfs.Path()) == pagesBefore) << "the page directory changed";
}

}  // namespace
