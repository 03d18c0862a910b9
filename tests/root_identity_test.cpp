// A run as root in a board directory of another user runs as that user: whole runs of the real
// binary as root (root only), each in a board of another user with one thing planted there, then
// the owner's own run; and the choice of who to become, in-process.
//
// Users by number have no entry in the user database here (checked), so a run as root becomes
// such an owner with the board directory's group alone. The owner's groups from the user database
// (initgroups) are shown with a user of this machine's database who belongs to a second group,
// where there is one.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/directories/run_identity.h"
#include "test_support.h"

namespace {

using platform::ChooseRunIdentity;
using platform::RunIdentity;
using platform::UserEntry;
using testing_support::BoardDirectory;
using testing_support::Confinement;
using testing_support::DirectorySnapshot;
using testing_support::ErrorReportLine;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TakeSnapshot;

constexpr unsigned Owner = 2001;        // the board's own user
constexpr unsigned PageUser = 2003;     // the web server's user, who owns the page directory
constexpr unsigned SharedGroup = 3001;  // the group of the board and of the page directory

const char* const BoardLists[] = {"since.lst", "monthly.lst", "all.lst"};
const char* const PageFiles[] = {"since.html",  "monthly.html", "all.html",   "since.lst",
                                 "monthly.lst", "all.lst",      "index.html", "new-files.atom"};

// The board's owner: a user by number, or one of the user database.
struct BoardOwner {
  unsigned User;
  unsigned Group;      // the owner's group, which the board directory has
  unsigned PageGroup;  // the group of the page directory that the owner shares
  std::string Name;    // as --check names the owner
};

// A user of the user database, not root, who belongs to a group besides the primary one (in the
// group database); none where the machine has no such user.
std::optional<BoardOwner> UserWithSecondGroup() {
  std::optional<BoardOwner> found;
  ::setgrent();
  while (const group* entry = ::getgrent()) {
    for (char** member = entry->gr_mem; *member != nullptr && !found; ++member) {
      const passwd* user = ::getpwnam(*member);
      if (user == nullptr || user->pw_uid == 0 || user->pw_gid == entry->gr_gid) continue;
      found = BoardOwner{user->pw_uid, user->pw_gid, entry->gr_gid, user->pw_name};
    }
    if (found) break;
  }
  ::endgrent();
  return found;
}

// Every entry under the path, and the path itself, given the owner and group.
void Own(const std::string& path, unsigned owner, unsigned group) {
  ASSERT_EQ(::lchown(path.c_str(), owner, group), 0) << path;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path))) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
    ASSERT_EQ(::lchown(entry.path().c_str(), owner, group), 0) << entry.path();
}

void ExpectOwnedFile(const std::string& path, unsigned owner, unsigned group, mode_t mode) {
  SCOPED_TRACE(path);
  struct stat status {};
  ASSERT_EQ(::lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_uid, owner);
  EXPECT_EQ(status.st_gid, group);
  EXPECT_EQ(status.st_mode & 07777, mode);
}

// The line of --check after its first one.
std::string RunAsLine(const std::string& screen) {
  const std::size_t start = screen.find('\n');
  if (start == std::string::npos) return "";
  return screen.substr(start + 1, screen.find('\n', start + 1) - start - 1);
}

// Where a row plays: the owner's board (www in it), and a directory of root's only, mode 0700,
// that holds a secret (0600) and another site's page directory.
struct Setting {
  BoardDirectory Board;
  BoardDirectory RootOnly;
  std::string Secret() const { return RootOnly.PathOf("secret"); }
  std::string OtherSite() const { return RootOnly.PathOf("site"); }
};

TEST(RootIdentityTest, ARootRunInABoardOfAnotherUserHasExactlyTheOwnersRights) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs as root with boards of other users need root";
  for (unsigned user : {Owner, PageUser})
    ASSERT_EQ(::getpwuid(user), nullptr) << "user " << user << " has an entry here";
  const mode_t mask = ::umask(022);
  const BoardOwner byNumber{Owner, SharedGroup, SharedGroup, std::to_string(Owner)};
  struct Case {
    const char* Name;
    BoardOwner Of;
    std::vector<std::string> Parameters;
    std::function<void(const Setting&)> Plant;
    int ExitCode;
    // All of standard error; the owner's own run gives the same.
    std::function<std::string(const Setting&)> Errors;
  };
  std::vector<Case> cases = {
      {"configwc.bbs a link to a file that only root may read",
       byNumber,
       {"/N:01/01/85", "/W:www"},
       [](const Setting& setting) {
         std::filesystem::remove(setting.Board.PathOf("configwc.bbs"));
         testing_support::Symlink(setting.Secret(), setting.Board.PathOf("configwc.bbs"));
       },
       5,
       [](const Setting& setting) {
         return ErrorReportLine("cannot open configwc.bbs in " +
                                    std::filesystem::canonical(setting.Board.Path()).string() +
                                    ": Permission denied",
                                5, "0001:0023");
       }},
      {"the owner's ROSTER.CFG sends the pages into a directory that only root may write",
       byNumber,
       {"/N:01/01/85"},
       [](const Setting& setting) {
         setting.Board.Write("ROSTER.CFG", "/W:" + setting.OtherSite() + "\r\n");
       },
       5,
       [](const Setting& setting) {
         return ErrorReportLine(
             "cannot open the page directory " + setting.OtherSite() + " (/W:): Permission denied",
             5, "0004:0010");
       }},
      {"a page directory of a third user, set-group-ID, in the group of the board",
       byNumber,
       {"/N:01/01/85", "/W:www"},
       [](const Setting& setting) {
         Own(setting.Board.PathOf("www"), PageUser, SharedGroup);
         ASSERT_EQ(::chmod(setting.Board.PathOf("www").c_str(), 02775), 0);
       },
       0,
       [](const Setting&) { return std::string(); }},
  };
  if (const std::optional<BoardOwner> member = UserWithSecondGroup()) {
    cases.push_back(
        {"the same, for a user of the user database who shares the page directory's group as a "
         "second group",
         *member,
         {"/N:01/01/85", "/W:www"},
         [member](const Setting& setting) {
           Own(setting.Board.PathOf("www"), PageUser, member->PageGroup);
           ASSERT_EQ(::chmod(setting.Board.PathOf("www").c_str(), 02775), 0);
         },
         0,
         [](const Setting&) { return std::string(); }});
  } else {
    std::cout << "[ SKIPPED  ] no user of the user database belongs to a second group: the "
                 "owner's groups from it are not shown\n";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Setting setting;
    testing_support::WriteSampleBoard(setting.Board);
    std::filesystem::create_directory(setting.Board.PathOf("www"));
    Own(setting.Board.Path(), c.Of.User, c.Of.Group);
    ASSERT_EQ(::chmod(setting.Board.Path().c_str(), 0755), 0);
    // As long as configwc.bbs, so that a run that read it would go ahead.
    setting.RootOnly.Write("secret", std::string(8192, 'S'));
    ASSERT_EQ(::chmod(setting.Secret().c_str(), 0600), 0);
    std::filesystem::create_directory(setting.OtherSite());
    setting.RootOnly.Write("site/index.html", "the other site's entry page\n");
    c.Plant(setting);
    if (::testing::Test::HasFatalFailure()) continue;
    const Confinement asOwner{
        .User = c.Of.User, .Group = c.Of.Group, .SupplementaryGroup = c.Of.PageGroup};
    const DirectorySnapshot boardBefore = TakeSnapshot(setting.Board);
    const DirectorySnapshot pagesBefore = TakeSnapshot(setting.Board.PathOf("www"));
    const DirectorySnapshot rootOnlyBefore = TakeSnapshot(setting.RootOnly);
    const DirectorySnapshot siteBefore = TakeSnapshot(setting.OtherSite());

    std::vector<std::string> checkParameters = c.Parameters;
    checkParameters.insert(checkParameters.begin(), "--check");
    RunResult check = RunBinary(setting.Board, checkParameters);
    EXPECT_EQ(RunAsLine(check.Screen), "Run as: " + c.Of.Name + " (the board directory's owner)");
    EXPECT_EQ(check.ExitCode, c.ExitCode) << check.Errors;
    RunResult run = RunBinary(setting.Board, c.Parameters);

    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Screen << run.Errors;
    EXPECT_EQ(run.Errors, c.Errors(setting));
    EXPECT_TRUE(TakeSnapshot(setting.RootOnly) == rootOnlyBefore) << "root's directory changed";
    EXPECT_TRUE(TakeSnapshot(setting.OtherSite()) == siteBefore) << "the other site changed";
    if (c.ExitCode != 0) {
      EXPECT_TRUE(TakeSnapshot(setting.Board) == boardBefore) << "the board directory changed";
      EXPECT_TRUE(TakeSnapshot(setting.Board.PathOf("www")) == pagesBefore) << "pages changed";
      // The owner's own run fails in the same way.
      RunResult own = RunBinary(setting.Board, c.Parameters, asOwner);
      EXPECT_EQ(own.ExitCode, run.ExitCode);
      EXPECT_EQ(own.Errors, run.Errors);
      continue;
    }
    // The lists are the owner's, in the board directory's group; the pages the owner's too, in
    // the page directory's group, which may write them.
    for (int next = 0; next < 2; ++next) {
      SCOPED_TRACE(next == 0 ? "after the run as root" : "after the owner's next run");
      for (const char* list : BoardLists)
        ExpectOwnedFile(setting.Board.PathOf(list), c.Of.User, c.Of.Group, 0644);
      for (const char* page : PageFiles)
        ExpectOwnedFile(setting.Board.PathOf(std::string("www/") + page), c.Of.User, c.Of.PageGroup,
                        0664);
      if (next == 1) break;
      RunResult own = RunBinary(setting.Board, c.Parameters, asOwner);
      EXPECT_EQ(own.ExitCode, 0) << own.Errors;
      EXPECT_EQ(own.Errors, "");
    }
  }
  ::umask(mask);
}

TEST(RootIdentityTest, AChangeOfIdentityThatFailsEndsTheRunBeforeAnythingIsRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "a board of another user needs root";
  if (!std::filesystem::exists("/usr/bin/setpriv"))
    GTEST_SKIP() << "setpriv (util-linux) is not installed";
  BoardDirectory board;
  testing_support::WriteSampleBoard(board);
  board.Write("ROSTER.CFG", "/H:Not to be read\r\n");
  Own(board.Path(), Owner, SharedGroup);
  ASSERT_EQ(::chmod(board.Path().c_str(), 0755), 0);
  const DirectorySnapshot before = TakeSnapshot(board);
  struct Case {
    const char* Name;
    const char* Dropped;  // the capabilities that the run as root lacks
    const char* Step;
  } cases[] = {
      {"root that may not set its groups", "-setgid,-setuid", "setgroups"},
      {"root that may set its groups but not its user", "-setuid", "setresuid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string dropped = c.Dropped;
    RunResult run =
        RunBinary(board, {"/N:01/01/85"},
                  {.StartedBy = {"setpriv", "--bounding-set=" + dropped, "--inh-caps=" + dropped}});
    EXPECT_EQ(run.ExitCode, 5);
    EXPECT_EQ(run.Errors,
              ErrorReportLine("cannot run as the board directory's owner " + std::to_string(Owner) +
                                  ": " + c.Step + ": Operation not permitted",
                              5, "0001:0006"));
    // The report alone: nothing of ROSTER.CFG was shown, no board file was read.
    EXPECT_EQ(run.Screen, testing_support::ReportLine(5, "0001:0006"));
    EXPECT_TRUE(TakeSnapshot(board) == before) << "the board directory changed";
  }
}

TEST(RootIdentityTest, RootBecomesTheOwnerOfAnotherUsersBoardDirectory) {
  auto lookup = [](uid_t user) -> std::optional<UserEntry> {
    if (user == 0) return UserEntry{"root", 0};
    if (user == 2005) return UserEntry{"bbs", 4000};
    return std::nullopt;
  };
  struct Case {
    const char* Name;
    uid_t Effective;
    uid_t DirectoryOwner;
    gid_t DirectoryGroup;
    RunIdentity Expected;
  } cases[] = {
      {"root in root's directory stays root", 0, 0, 3001, {false, 0, 0, false, "root"}},
      {"root in the directory of a user with an entry takes the entry's name and group",
       0,
       2005,
       3001,
       {true, 2005, 4000, true, "bbs"}},
      {"root in the directory of a user without one takes the directory's group",
       0,
       2001,
       3001,
       {true, 2001, 3001, false, "2001"}},
      {"another user stays who it is", 2005, 2001, 3001, {false, 2005, 0, false, "bbs"}},
      {"a user without an entry is named by the number",
       2002,
       0,
       0,
       {false, 2002, 0, false, "2002"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const RunIdentity chosen =
        ChooseRunIdentity(c.Effective, c.DirectoryOwner, c.DirectoryGroup, lookup);
    EXPECT_EQ(chosen.Changes, c.Expected.Changes);
    EXPECT_EQ(chosen.User, c.Expected.User);
    EXPECT_EQ(chosen.Group, c.Expected.Group);
    EXPECT_EQ(chosen.FromUserDatabase, c.Expected.FromUserDatabase);
    EXPECT_EQ(chosen.Name, c.Expected.Name);
  }
}

}  // namespace
