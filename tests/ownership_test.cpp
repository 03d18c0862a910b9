// Whose the published lists and pages are, and with which permission bits: whole runs of the real
// binary as root and as other users over lists of an earlier run with given owners and modes.
// How a list is replaced, and what a failure leaves, belong to publication_test.cpp; the report of
// a failure in general to reliability_test.cpp.
//
// A replaced file keeps the old one's bits (never setuid, setgid or sticky), owner and group only
// when the old one belongs to the run's user or to the directory's owner; else, and for a new
// file, it is the run's user's, and in a directory that its group may write also the directory's
// group's, with the group's write bit. A run as root in a board directory of another user is that
// user's run (root_identity_test.cpp). A list that the user may not write and that is another
// user's is named as that user's in the report. Real users by number (root only).
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::BoardDirectory;
using testing_support::Confinement;
using testing_support::DirectorySnapshot;
using testing_support::EarlierOptions;
using testing_support::ErrorReportLine;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TakeSnapshot;
using testing_support::WriteSampleBoard;

const char* const Lists[] = {"since.lst", "monthly.lst", "all.lst"};

const std::vector<std::string> RunOptions = {"/N:01/01/85"};

// Users and groups of no account on this machine (checked where a name would show).
constexpr unsigned Operator = 2001;  // the board's own user
constexpr unsigned Other = 2002;
constexpr unsigned Staff = 3000;  // a group that both share
constexpr unsigned BoardGroup = 3001;

// What an output file must be afterwards.
struct Ownership {
  std::string Name;
  unsigned Owner;
  unsigned Group;
  mode_t Mode;
};

std::vector<Ownership> AllLists(unsigned owner, unsigned group, mode_t mode) {
  std::vector<Ownership> lists;
  for (const char* list : Lists) lists.push_back({list, owner, group, mode});
  return lists;
}

// The file (or directory) at that name given the owner, group and mode; the mode last, as a change
// of owner clears the setuid and setgid bits.
void Own(const BoardDirectory& board, const std::string& name, unsigned owner, unsigned group,
         mode_t mode) {
  const std::string path = name.empty() ? board.Path() : board.PathOf(name);
  ASSERT_EQ(::lchown(path.c_str(), owner, group), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void OwnLists(const BoardDirectory& board, unsigned owner, unsigned group, mode_t mode) {
  for (const char* list : Lists) Own(board, list, owner, group, mode);
}

void RemoveLists(const BoardDirectory& board) {
  for (const char* list : Lists) ASSERT_TRUE(std::filesystem::remove(board.PathOf(list))) << list;
}

std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(OwnershipTest, ReplacedFilesTakeOverOnlyWhatIsSafeAndRootRunsMakeThemTheBoardOwners) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of other users need root";
  const mode_t mask = ::umask(022);  // a new file gets 0644
  struct Case {
    const char* Name;
    std::vector<std::string> Extra;  // parameters of both the earlier run and the run
    // After the earlier run as root, whose lists are root's, 0644, in root's directory of 0700.
    std::function<void(const BoardDirectory&)> Arrange;
    Confinement RunAs;
    int ExitCode;
    std::string Errors;  // all of standard error
    std::vector<Ownership> Files;
  } cases[] = {
      {"old lists with setuid, setgid and sticky bits: only the permission bits are kept",
       {},
       [](const BoardDirectory& board) {
         Own(board, "since.lst", 0, 0, 04755);
         Own(board, "monthly.lst", 0, 0, 01640);
         Own(board, "all.lst", 0, 0, 06777);
       },
       {},
       0,
       "",
       {{"since.lst", 0, 0, 0755}, {"monthly.lst", 0, 0, 0640}, {"all.lst", 0, 0, 0777}}},
      {"a list planted by another user in a root run is made anew; root's own keeps its bits",
       {},
       [](const BoardDirectory& board) {
         Own(board, "since.lst", Operator, Operator, 0666);
         Own(board, "monthly.lst", 0, 0, 0600);
       },
       {},
       0,
       "",
       {{"since.lst", 0, 0, 0644}, {"monthly.lst", 0, 0, 0600}, {"all.lst", 0, 0, 0644}}},
      {"the lists of the directory's owner keep their owner, group and bits in a root run",
       {},
       [](const BoardDirectory& board) {
         Own(board, "", Operator, Staff, 0750);
         OwnLists(board, Operator, Staff, 0644);
         Own(board, "all.lst", Operator, Staff, 0640);
       },
       {},
       0,
       "",
       {{"since.lst", Operator, Staff, 0644},
        {"monthly.lst", Operator, Staff, 0644},
        {"all.lst", Operator, Staff, 0640}}},
      {"the group is kept where only the group may be set",
       {},
       [](const BoardDirectory& board) {
         Own(board, "", Operator, Staff, 0770);
         OwnLists(board, Operator, Staff, 0660);
       },
       {.User = Other, .Group = Other, .SupplementaryGroup = Staff},
       0,
       "",
       AllLists(Other, Staff, 0660)},
      {"a trial run as root on a board of another user, with no lists yet",
       {},
       [](const BoardDirectory& board) {
         RemoveLists(board);
         Own(board, "", Operator, BoardGroup, 0755);
       },
       {},
       0,
       "",
       AllLists(Operator, BoardGroup, 0644)},
      {"a run as the board's user after a trial run as root",
       {},
       [](const BoardDirectory& board) {
         RemoveLists(board);
         Own(board, "", Operator, Operator, 0755);
         RunResult trial = RunBinary(board, EarlierOptions);
         ASSERT_EQ(trial.ExitCode, 0) << trial.Errors;
       },
       {.User = Operator},
       0,
       "",
       AllLists(Operator, Operator, 0644)},
      {"in a root run on root's board, a page planted by another user in the page directory of "
       "a third is made anew; the page directory owner's page keeps its owner, group and bits",
       {"/W:www"},
       [](const BoardDirectory& board) {
         Own(board, "www", Operator, Operator, 0755);
         Own(board, "www/all.html", Other, Other, 0666);
         Own(board, "www/monthly.html", Operator, Staff, 0640);
       },
       {},
       0,
       "",
       {{"since.lst", 0, 0, 0644},
        {"monthly.lst", 0, 0, 0644},
        {"all.lst", 0, 0, 0644},
        {"www/since.html", 0, 0, 0644},
        {"www/monthly.html", Operator, Staff, 0640},
        {"www/all.html", 0, 0, 0644}}},
      {"a member of the group after a trial run as root in root's board directory that the group "
       "may write (not set-group-ID: the run gives its new lists the directory's group)",
       {},
       [](const BoardDirectory& board) {
         RemoveLists(board);
         Own(board, "", 0, BoardGroup, 0775);
         RunResult trial = RunBinary(board, EarlierOptions);
         ASSERT_EQ(trial.ExitCode, 0) << trial.Errors;
       },
       {.User = Other, .Group = Other, .SupplementaryGroup = BoardGroup},
       0,
       "",
       AllLists(Other, BoardGroup, 0664)},
      {"root's list that the board's user may not write is named as root's",
       {},
       [](const BoardDirectory& board) { Own(board, "", Operator, Operator, 0755); },
       {.User = Operator},
       5,
       ErrorReportLine("cannot replace since.lst: Permission denied; since.lst belongs to root", 5,
                       "0001:0040"),
       AllLists(0, 0, 0644)},
      {"a list of a user without a name is named by the number",
       {},
       [](const BoardDirectory& board) {
         Own(board, "", Other, Other, 0755);
         OwnLists(board, Operator, Operator, 0644);
       },
       {.User = Other},
       5,
       ErrorReportLine("cannot replace since.lst: Permission denied; since.lst belongs to " +
                           std::to_string(Operator),
                       5, "0001:0040"),
       AllLists(Operator, Operator, 0644)},
      {"a read-only list of the run's own user is not named as anyone's",
       {},
       [](const BoardDirectory& board) {
         Own(board, "", Operator, Operator, 0755);
         OwnLists(board, Operator, Operator, 0644);
         Own(board, "monthly.lst", Operator, Operator, 0444);
       },
       {.User = Operator},
       5,
       ErrorReportLine("cannot replace monthly.lst: Permission denied", 5, "0001:0040"),
       {{"since.lst", Operator, Operator, 0644},
        {"monthly.lst", Operator, Operator, 0444},
        {"all.lst", Operator, Operator, 0644}}},
  };
  ASSERT_EQ(::getpwuid(Operator), nullptr) << "user " << Operator << " has a name here";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // What the run makes, made in a directory of its own.
    BoardDirectory reference;
    WriteSampleBoard(reference);
    std::filesystem::create_directory(reference.PathOf("www"));
    ASSERT_EQ(RunBinary(reference, Joined(RunOptions, c.Extra)).ExitCode, 0);

    // Handed to other users, the board needs a folder of its own: in /tmp, another user's
    // directory is refused to a run as anyone else.
    BoardDirectory board(testing_support::BoardPlace::InFolderOfItsOwn);
    WriteSampleBoard(board);
    std::filesystem::create_directory(board.PathOf("www"));
    ASSERT_EQ(RunBinary(board, Joined(EarlierOptions, c.Extra)).ExitCode, 0);
    c.Arrange(board);
    if (::testing::Test::HasFatalFailure()) continue;
    const DirectorySnapshot before = TakeSnapshot(board);
    RunResult run = RunBinary(board, Joined(RunOptions, c.Extra), c.RunAs);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Screen << run.Errors;
    EXPECT_EQ(run.Errors, c.Errors);
    if (c.ExitCode != 0) {
      EXPECT_TRUE(TakeSnapshot(board) == before) << "the directory changed";
    }
    for (const Ownership& file : c.Files) {
      SCOPED_TRACE(file.Name);
      struct stat status {};
      ASSERT_EQ(::lstat(board.PathOf(file.Name).c_str(), &status), 0);
      EXPECT_TRUE(S_ISREG(status.st_mode));
      EXPECT_EQ(status.st_uid, file.Owner);
      EXPECT_EQ(status.st_gid, file.Group);
      EXPECT_EQ(status.st_mode & 07777, file.Mode);
      if (c.ExitCode == 0) {
        // A page tells the minute of its run, which two runs need not share.
        static const std::regex madeAt("<time datetime=\"[^\"]*\">[^<]*</time>");
        EXPECT_TRUE(std::regex_replace(board.Read(file.Name), madeAt, "") ==
                    std::regex_replace(reference.Read(file.Name), madeAt, ""));
      }
    }
  }
  ::umask(mask);
}

}  // namespace
