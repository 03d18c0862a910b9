// --check against the run. On each set-up, --check and then a run on the same directories agree on
// going ahead and on the failure number, both say what is wrong in the same words, the check
// changes nothing, and a run that fails leaves every file as it was: nothing published, no
// temporary file left. What --check shows of a good board belongs to driver_test.cpp.
//
// Whole runs of the real binary. As root every run is made by a second user (2001) who owns the
// board, so that permission bits count, and the rows that need root (a page directory of root's,
// the append-only and immutable flags, a read-only mount) are made; where they cannot be made the
// row is skipped with a message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::BoardDirectory;
using testing_support::Confinement;
using testing_support::DirectorySnapshot;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TakeSnapshot;

constexpr unsigned BoardUser = 2001;

bool RunningAsRoot() { return ::geteuid() == 0; }

// What a row changed outside the board's files, put back when the row ends however it ends (an
// append-only or immutable directory cannot even be removed): the last change first.
class Undo {
 public:
  Undo() = default;
  Undo(const Undo&) = delete;
  Undo& operator=(const Undo&) = delete;
  ~Undo() {
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) (*step)();
  }
  void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }

 private:
  std::vector<std::function<void()>> steps_;
};

// The inode flags of the file or directory at path, changed by FS_IOC_SETFLAGS as chattr does.
// Returns "" when they were set (and their clearing is in undo), else why not.
std::string SetFlags(Undo& undo, const std::string& path, int flags) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return "cannot open " + path;
  int now = 0;
  std::string failure;
  if (::ioctl(descriptor, FS_IOC_GETFLAGS, &now) != 0) {
    failure = "its file system has no such flags";
  } else {
    int set = now | flags;
    if (::ioctl(descriptor, FS_IOC_SETFLAGS, &set) != 0) failure = "chattr is refused here";
  }
  ::close(descriptor);
  if (!failure.empty()) return failure;
  undo.Add([path] {
    const int again = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int kept = 0;
    if (again >= 0 && ::ioctl(again, FS_IOC_GETFLAGS, &kept) == 0) {
      kept &= ~(FS_APPEND_FL | FS_IMMUTABLE_FL);
      ::ioctl(again, FS_IOC_SETFLAGS, &kept);
    }
    if (again >= 0) ::close(again);
  });
  return "";
}

// The directory at path made read-only by a read-only bind mount of itself. Returns "" when it is
// (and its unmount is in undo), else why not.
std::string MountReadOnly(Undo& undo, const std::string& path) {
  if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
    return "cannot bind-mount here";
  undo.Add([path] { ::umount2(path.c_str(), MNT_DETACH); });
  if (::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
    return "cannot make a mount read-only here";
  return "";
}

std::string NeedsRoot() { return RunningAsRoot() ? "" : "needs root"; }

void Chmod(const BoardDirectory& board, const std::string& name, mode_t mode) {
  ASSERT_EQ(::chmod(board.PathOf(name).c_str(), mode), 0) << name;
}

// A set-up, the parameters of its check and run, and what both must end with.
struct Case {
  const char* Name;
  // Changes the prepared board; returns "" or why the row cannot be made here.
  std::function<std::string(const BoardDirectory&, Undo&)> Make;
  std::vector<std::string> Parameters;
  int Check;         // --check's exit code: 0, 1 with warnings, or the failure number
  int Run;           // the run's
  std::string Says;  // a text that standard error holds in both; "" for nothing there
};

// A board of fifty records with the lists and pages of an earlier run (in www) that differ from
// those of the runs under test, owned by the user who runs.
void PrepareBoard(const BoardDirectory& board) {
  testing_support::WriteGeneratedBoard(board, 50);
  std::filesystem::create_directory(board.PathOf("www"));
  std::vector<std::string> earlier = testing_support::EarlierOptions;
  earlier.push_back("/W:www");
  ASSERT_EQ(RunBinary(board, earlier).ExitCode, 0);
  if (!RunningAsRoot()) return;
  ASSERT_EQ(::chown(board.Path().c_str(), BoardUser, BoardUser), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(board.Path()))
    ASSERT_EQ(::lchown(entry.path().c_str(), BoardUser, BoardUser), 0) << entry.path();
}

TEST(CheckAgreesTest, CheckAndRunAgreeOnEverySetUp) {
  const std::string pages = "/W:www";
  const auto none = [](const BoardDirectory&, Undo&) { return std::string(); };
  const auto flag = [](const char* name, int flags) {
    return [name, flags](const BoardDirectory& board, Undo& undo) {
      return SetFlags(undo, name[0] == '\0' ? board.Path() : board.PathOf(name), flags);
    };
  };
  const std::vector<Case> cases = {
      {"a good board", none, {}, 0, 0, ""},
      {"a good board with /W:", none, {pages}, 0, 0, ""},
      {"a board with a warning", none, {"/L3"}, 1, 0, "holds no option; it is ignored"},
      {"an empty board",
       [](const BoardDirectory& board, Undo&) {
         board.Write("fileinfo.dat", "");
         return std::string();
       },
       {pages},
       1,
       0,
       "roster: warning: fileinfo.dat holds no record: every list will be empty\n"},
      {"32,767 records",
       [](const BoardDirectory& board, Undo&) {
         testing_support::WriteGeneratedBoard(board, 32767);
         return std::string();
       },
       {},
       0,
       0,
       ""},
      {"32,768 records",
       [](const BoardDirectory& board, Undo&) {
         testing_support::WriteGeneratedBoard(board, 32768);
         return std::string();
       },
       {pages},
       99,
       99,
       "roster: sort failed: more than 32767 records; the lists were left as they were\n"},
      {"a partial last record",
       [](const BoardDirectory& board, Undo&) {
         board.Write("fileinfo.dat", board.Read("fileinfo.dat") + std::string(100, '\0'));
         return std::string();
       },
       {},
       100,
       100,
       "the file ends inside a record"},
      {"a missing configwc.bbs",
       [](const BoardDirectory& board, Undo&) {
         std::filesystem::remove(board.PathOf("configwc.bbs"));
         return std::string();
       },
       {},
       2,
       2,
       "cannot open configwc.bbs in "},
      {"a missing page directory", none, {"/W:nowhere"}, 3, 3, "cannot open the page directory"},
      {"a read-only list",
       [](const BoardDirectory& board, Undo&) {
         Chmod(board, "all.lst", 0444);
         return std::string();
       },
       {},
       5,
       5,
       "cannot replace all.lst: Permission denied"},
      {"a board directory the user may not write",
       [](const BoardDirectory& board, Undo& undo) {
         Chmod(board, ".", 0555);
         undo.Add([&board] { ::chmod(board.Path().c_str(), 0755); });
         return std::string();
       },
       {},
       5,
       5,
       "Permission denied"},
      {"a page directory the user may not write",
       [](const BoardDirectory& board, Undo& undo) {
         Chmod(board, "www", 0555);
         undo.Add([&board] { ::chmod(board.PathOf("www").c_str(), 0755); });
         return std::string();
       },
       {pages},
       5,
       5,
       "Permission denied"},
      {"a page directory of root's",
       [](const BoardDirectory& board, Undo&) {
         if (!RunningAsRoot()) return NeedsRoot();
         EXPECT_EQ(::chown(board.PathOf("www").c_str(), 0, 0), 0);
         return std::string();
       },
       {pages},
       5,
       5,
       "Permission denied"},
      {"a page directory others may write",
       [](const BoardDirectory& board, Undo&) {
         Chmod(board, "www", 0777);
         return std::string();
       },
       {pages},
       5,
       5,
       "cannot use the page directory www: others may write to it"},
      {"an append-only page directory",
       flag("www", FS_APPEND_FL),
       {pages},
       5,
       5,
       "cannot use the page directory www: it is append-only, so no file in it can be renamed or "
       "removed; clear the flag with chattr -a www"},
      {"an immutable page directory",
       flag("www", FS_IMMUTABLE_FL),
       {pages},
       5,
       5,
       "cannot use the page directory www: it is immutable, so no file in it can be made, renamed "
       "or removed; clear the flag with chattr -i www"},
      {"an append-only board directory",
       flag("", FS_APPEND_FL),
       {},
       5,
       5,
       "it is append-only, so no file in it can be renamed or removed; clear the flag with chattr "
       "-a "},
      {"an immutable list",
       flag("all.lst", FS_IMMUTABLE_FL),
       {},
       5,
       5,
       "cannot replace all.lst: it is immutable, so it cannot be replaced; clear the flag with "
       "chattr -i all.lst"},
      {"an immutable and append-only page",
       flag("www/all.html", FS_IMMUTABLE_FL | FS_APPEND_FL),
       {pages},
       5,
       5,
       "cannot replace www/all.html: it is immutable and append-only, so it cannot be replaced; "
       "clear the flags with chattr -i -a www/all.html"},
      {"an empty page directory on a read-only file system",
       [](const BoardDirectory& board, Undo& undo) {
         // No page to replace whose check could tell: only making a file can.
         if (!RunningAsRoot()) return NeedsRoot();
         for (const std::string& entry : testing_support::DirectoryEntries(board.PathOf("www")))
           std::filesystem::remove(board.PathOf("www/" + entry));
         return MountReadOnly(undo, board.PathOf("www"));
       },
       {pages},
       150,
       150,
       "Read-only file system"},
  };
  Confinement confinement;
  if (RunningAsRoot()) confinement.User = BoardUser;
  for (const Case& setUp : cases) {
    SCOPED_TRACE(setUp.Name);
    BoardDirectory board;
    PrepareBoard(board);
    Undo undo;
    const std::string cannot = setUp.Make(board, undo);
    if (!cannot.empty()) {
      std::cout << "skipped the set-up \"" << setUp.Name << "\": " << cannot << "\n";
      continue;
    }
    const DirectorySnapshot boardBefore = TakeSnapshot(board);
    const DirectorySnapshot pagesBefore = TakeSnapshot(board.PathOf("www"));
    std::vector<std::string> parameters = {"--check"};
    parameters.insert(parameters.end(), setUp.Parameters.begin(), setUp.Parameters.end());
    const RunResult check = RunBinary(board, parameters, confinement);
    EXPECT_TRUE(TakeSnapshot(board) == boardBefore) << "the check changed the board directory";
    EXPECT_TRUE(TakeSnapshot(board.PathOf("www")) == pagesBefore) << "the check changed www";
    const RunResult run = RunBinary(board, setUp.Parameters, confinement);

    EXPECT_EQ(check.ExitCode, setUp.Check) << check.Screen << check.Errors;
    EXPECT_EQ(run.ExitCode, setUp.Run) << run.Errors;
    // Going ahead (with or without warnings) or the same failure.
    EXPECT_EQ(check.ExitCode <= 1, run.ExitCode == 0);
    if (run.ExitCode != 0) {
      EXPECT_EQ(check.ExitCode, run.ExitCode);
    }
    if (setUp.Says.empty()) {
      EXPECT_EQ(check.Errors, "");
      EXPECT_EQ(run.Errors, "");
    } else {
      EXPECT_NE(check.Errors.find(setUp.Says), std::string::npos) << check.Errors;
      EXPECT_NE(run.Errors.find(setUp.Says), std::string::npos) << run.Errors;
    }
    if (setUp.Check <= 1) {
      EXPECT_NE(check.Screen.find("\nA run would go ahead"), std::string::npos) << check.Screen;
      EXPECT_FALSE(TakeSnapshot(board) == boardBefore) << "the run published nothing";
      continue;
    }
    // A run that fails replaces nothing and leaves no temporary file, by every file's bytes.
    EXPECT_TRUE(TakeSnapshot(board) == boardBefore) << "the run changed the board directory";
    EXPECT_TRUE(TakeSnapshot(board.PathOf("www")) == pagesBefore) << "the run changed www";
  }
}

}  // namespace
