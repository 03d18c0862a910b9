// Directories that other users may write: a board directory or a page directory that others may
// write (mode 0777 or 1777, or an entry of its ACL) is refused before anything in it is read or
// written, and so is one on whose way from / a directory is others may write (but for a sticky one
// whose next entry is root's or the run's user's); the reason says how to make it safe. One that
// the group may write is used as any other. The report of other
// failures belongs to reliability_test.cpp, what a failure leaves to publication_test.cpp.
//
// Whole runs of the real binary, with the files that another user planted in the directory; as
// root the planting user is a real second user (65534), and the group-writable directories are
// used by a member of the group who is not the owner. The remedy for a file system that keeps no
// permission bits (FAT, NTFS, SMB) is checked through the platform's choice of remedy by file
// system type, as this machine can mount none of them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/directories/access_acl.h"
#include "platform/directories/directory_check.h"
#include "test_support.h"

namespace {

using platform::PermissionBits;
using testing_support::BoardDirectory;
using testing_support::Confinement;
using testing_support::DirectorySnapshot;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::TakeSnapshot;

constexpr unsigned OtherUser = 65534;

bool RunningAsRoot() { return ::geteuid() == 0; }

// The operator's board under upper-case names, with the operator's roster.cfg, and the lists and
// pages of an earlier run in www.
void WriteOperatorsBoard(const BoardDirectory& board) {
  testing_support::WriteSampleBoard(board);
  std::filesystem::rename(board.PathOf("fileinfo.dat"), board.PathOf("FILEINFO.DAT"));
  std::filesystem::rename(board.PathOf("configwc.bbs"), board.PathOf("CONFIGWC.BBS"));
  board.Write("roster.cfg", "/H:The operator's board\r\n");
  std::filesystem::create_directory(board.PathOf("www"));
  RunResult earlier = RunBinary(board, {"/W:www", "/L:3", "/N:01/01/80", "/H:Earlier lists"});
  ASSERT_EQ(earlier.ExitCode, 0) << earlier.Screen << earlier.Errors;
  ASSERT_TRUE(board.Exists("all.lst") && board.Exists("www/all.html"));
}

// What another user leaves in a directory that others may write: a ROSTER.CFG that takes the
// heading and sends the pages elsewhere (its exact spelling wins over roster.cfg), and a
// fileinfo.dat of one record (its exact spelling wins over FILEINFO.DAT); as root, owned by that
// user.
void PlantFiles(const BoardDirectory& board, const std::string& elsewhere, bool optionFileIsFifo) {
  if (optionFileIsFifo)
    ASSERT_EQ(::mkfifo(board.PathOf("ROSTER.CFG").c_str(), 0644), 0);
  else
    board.Write("ROSTER.CFG", "/H:PWNED\r\n/W:" + elsewhere + "\r\n");
  board.Write("fileinfo.dat",
              testing_support::RecordBytes({testing_support::WorkedExampleRecord()}));
  if (!RunningAsRoot()) return;
  for (const char* planted : {"ROSTER.CFG", "fileinfo.dat"})
    ASSERT_EQ(::lchown(board.PathOf(planted).c_str(), OtherUser, OtherUser), 0);
}

TEST(SharedDirectoryTest, ADirectoryOthersMayWriteIsRefusedBeforeAnythingIsReadOrWritten) {
  BoardDirectory elsewhere;  // where the planted ROSTER.CFG sends the pages
  struct Case {
    const char* Name;
    mode_t BoardMode;  // 0: as made (0700)
    mode_t PageMode;   // 0: as made (0755 under the tests' umask)
    bool Planted;      // another user's ROSTER.CFG and fileinfo.dat in the board directory
    bool OptionFileIsFifo;
    std::vector<std::string> Parameters;
    const char* Location;
    const char* Mode;
  } cases[] = {
      {"a board directory of mode 0777",
       0777,
       0,
       true,
       false,
       {"/N:01/01/85"},
       "0001:0005",
       "0777"},
      {"a board directory of mode 1777",
       01777,
       0,
       true,
       false,
       {"/N:01/01/85", "/W:www"},
       "0001:0005",
       "1777"},
      {"a board directory of mode 1777 whose ROSTER.CFG is a FIFO",
       01777,
       0,
       true,
       true,
       {"/N:01/01/85"},
       "0001:0005",
       "1777"},
      {"a page directory of mode 0777",
       0,
       0777,
       false,
       false,
       {"/N:01/01/85", "/W:www"},
       "0004:0010",
       "0777"},
      {"a page directory of mode 1777, from the operator's option file",
       0,
       01777,
       false,
       false,
       {"/N:01/01/85"},
       "0004:0010",
       "1777"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    WriteOperatorsBoard(board);
    if (c.BoardMode != 0) {
      ASSERT_EQ(::chmod(board.Path().c_str(), c.BoardMode), 0);
    }
    if (c.PageMode != 0) {
      ASSERT_EQ(::chmod(board.PathOf("www").c_str(), c.PageMode), 0);
      board.Write("roster.cfg", "/H:The operator's board\r\n/W:www\r\n");
    }
    if (c.Planted) PlantFiles(board, elsewhere.Path(), c.OptionFileIsFifo);
    const DirectorySnapshot boardBefore = TakeSnapshot(board);
    const DirectorySnapshot pagesBefore = TakeSnapshot(board.PathOf("www"));

    RunResult run = RunBinary(board, c.Parameters, Confinement{.TimeLimit = 20});

    EXPECT_EQ(run.ExitCode, 5) << run.Screen << run.Errors;
    const bool boardRefused = c.BoardMode != 0;
    const std::string name =
        boardRefused ? std::filesystem::canonical(board.Path()).string() : std::string("www");
    const std::string what = boardRefused ? "the board directory " : "the page directory ";
    // A directory with the sticky bit is shared by its nature: no chmod for it.
    const std::string reason =
        c.Mode[0] == '1'
            ? std::string("it is shared (mode 1777: anyone may add files to it); keep the ") +
                  (boardRefused ? "board in a directory of its own"
                                : "pages in a directory of their own")
            : "others may write to it (mode " + std::string(c.Mode) +
                  "); make it safe with chmod o-w " + name;
    EXPECT_EQ(run.Errors, testing_support::ErrorReportLine(
                              "cannot use " + what + name + ": " + reason, 5, c.Location));
    const std::string report = testing_support::ReportLine(5, c.Location);
    if (boardRefused) {
      // The report alone: no parameter of the option file was shown, no board file was read.
      EXPECT_EQ(run.Screen, report);
    } else {
      ASSERT_GE(run.Screen.size(), report.size());
      EXPECT_EQ(run.Screen.substr(run.Screen.size() - report.size()), report);
      EXPECT_NE(run.Screen.find("Heading: The operator's board"), std::string::npos);
    }
    EXPECT_TRUE(TakeSnapshot(board) == boardBefore) << "the board directory changed";
    EXPECT_TRUE(TakeSnapshot(board.PathOf("www")) == pagesBefore) << "the pages changed";
    EXPECT_TRUE(TakeSnapshot(elsewhere).empty()) << "pages were written where ROSTER.CFG said";
  }
}

TEST(SharedDirectoryTest, ABoardAndPageDirectoryThatTheGroupMayWriteAreUsed) {
  BoardDirectory board;
  testing_support::WriteSampleBoard(board);
  board.Write("roster.cfg", "/H:Kept by the group\r\n");
  std::filesystem::create_directory(board.PathOf("www"));
  Confinement confinement;
  if (RunningAsRoot()) {
    // Owned by root, written by a member of the group: the run may write only as the group.
    for (const std::string& directory : {board.Path(), board.PathOf("www")}) {
      ASSERT_EQ(::chown(directory.c_str(), 0, OtherUser), 0);
    }
    confinement.User = OtherUser;
  }
  ASSERT_EQ(::chmod(board.Path().c_str(), 0770), 0);
  ASSERT_EQ(::chmod(board.PathOf("www").c_str(), 02775), 0);

  RunResult run = RunBinary(board, {"/N:01/01/85", "/W:www"}, confinement);

  EXPECT_EQ(run.ExitCode, 0) << run.Screen << run.Errors;
  EXPECT_EQ(run.Errors, "");
  EXPECT_NE(run.Screen.find("Heading: Kept by the group"), std::string::npos) << run.Screen;
  EXPECT_NE(run.Screen.find("Finished!"), std::string::npos) << run.Screen;
  for (const char* made : {"since.lst", "monthly.lst", "all.lst", "www/since.html",
                           "www/monthly.html", "www/all.html"})
    EXPECT_NE(board.Read(made).find("Kept by the group"), std::string::npos) << made;
}

// A set-up of directories around a board, under a base directory of the tests' user (0755, in
// /tmp, which lets it pass as the user's own); "@" in its strings stands for the base's path.
struct Way {
  const char* Name;
  const char* Board;                      // the board directory, from the base
  std::vector<std::string> Parameters{};  // after -C and the board
  // Run after an earlier run has made the lists and www/ in the board: what the case is about.
  std::function<void(const std::string& base)> Arrange{};
  bool AsUserOfBoard = false;         // as root: the board is handed to OtherUser, who runs it
  unsigned RunAs = 0;                 // as root: the user who runs it (0: root itself)
  const char* PageDirectory = "www";  // what is looked at for "nothing was written", from the board
  int ExitCode = 0;
  const char* Location = "";
  std::string Errors = "";  // the failure's "cannot ..." text
};

std::string WithBase(std::string text, const std::string& base) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
    text.replace(at, 1, base), at += base.size();
  return text;
}

void MakeDirectory(const std::string& path, mode_t mode) {
  ASSERT_TRUE(std::filesystem::create_directories(path) || std::filesystem::is_directory(path));
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void HandOver(const std::string& path, unsigned user) {
  ASSERT_EQ(::lchown(path.c_str(), user, user), 0) << path;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
    ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
}

void RunWays(const std::vector<Way>& ways) {
  BoardDirectory sample;
  testing_support::WriteSampleBoard(sample);
  for (const Way& c : ways) {
    SCOPED_TRACE(c.Name);
    BoardDirectory made;
    ASSERT_EQ(::chmod(made.Path().c_str(), 0755), 0);
    const std::string base = std::filesystem::canonical(made.Path()).string();
    const std::string board = base + "/" + c.Board;
    MakeDirectory(board + "/www", 0755);
    for (const char* file : {"fileinfo.dat", "configwc.bbs"})
      std::filesystem::copy_file(sample.PathOf(file), board + "/" + file);
    RunResult earlier = RunBinary(made, {"-C", board, "/W:www", "/L:3", "/H:Earlier lists"});
    ASSERT_EQ(earlier.ExitCode, 0) << earlier.Screen << earlier.Errors;
    c.Arrange(base);
    Confinement confinement{.TimeLimit = 20};
    if (c.AsUserOfBoard && RunningAsRoot()) {
      HandOver(board, OtherUser);
      confinement.User = OtherUser;
    }
    if (c.RunAs != 0 && RunningAsRoot()) confinement.User = c.RunAs;
    if (::testing::Test::HasFatalFailure()) return;
    const std::string pages = board + "/" + c.PageDirectory;
    const DirectorySnapshot boardBefore = TakeSnapshot(board);
    const DirectorySnapshot pagesBefore = TakeSnapshot(pages);
    std::vector<std::string> parameters = {"-C", board, "/N:01/01/85"};
    for (const std::string& parameter : c.Parameters)
      parameters.push_back(WithBase(parameter, base));

    RunResult run = RunBinary(made, parameters, confinement);

    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Screen << run.Errors;
    if (c.ExitCode == 0) {
      EXPECT_EQ(run.Errors, "");
      EXPECT_NE(run.Screen.find("Finished!"), std::string::npos) << run.Screen;
      continue;
    }
    EXPECT_EQ(run.Errors,
              testing_support::ErrorReportLine(WithBase(c.Errors, base), c.ExitCode, c.Location));
    const std::string report = testing_support::ReportLine(c.ExitCode, c.Location);
    if (std::string(c.Location) == "0001:0005") {
      EXPECT_EQ(run.Screen, report) << "something was shown, so read, before the refusal";
    }
    EXPECT_TRUE(TakeSnapshot(board) == boardBefore) << "the board directory changed";
    EXPECT_TRUE(TakeSnapshot(pages) == pagesBefore) << "the page directory changed";
  }
}

TEST(SharedDirectoryTest, ADirectoryOnTheWayThatOthersMayWriteIsRefusedButASharedStickyOneIsNot) {
  const std::string owner = std::to_string(OtherUser);
  std::vector<Way> ways = {
      {.Name = "a page directory whose parent others may write",
       .Board = "board",
       .Parameters = {"/W:@/web/www"},
       .Arrange =
           [](const std::string& base) {
             MakeDirectory(base + "/web/www", 0755);
             MakeDirectory(base + "/web", 0777);
           },
       .PageDirectory = "../web/www",
       .ExitCode = 5,
       .Location = "0004:0010",
       .Errors = "cannot use the page directory @/web/www: others may write to @/web (mode 0777), "
                 "on the way to it; make it safe with chmod o-w @/web"},
      {.Name = "the same, looked at by --check",
       .Board = "board",
       .Parameters = {"--check", "/W:@/web/www"},
       .Arrange =
           [](const std::string& base) {
             MakeDirectory(base + "/web/www", 0755);
             MakeDirectory(base + "/web", 0777);
           },
       .PageDirectory = "../web/www",
       .ExitCode = 5,
       .Location = "0001:0007",
       .Errors = "cannot use the page directory @/web/www: others may write to @/web (mode 0777), "
                 "on the way to it; make it safe with chmod o-w @/web"},
      {.Name = "a board directory whose grandparent others may write",
       .Board = "open/club/board",
       .Arrange = [](const std::string& base) { MakeDirectory(base + "/open", 0777); },
       .ExitCode = 5,
       .Location = "0001:0005",
       .Errors = "cannot use the board directory @/open/club/board: others may write to @/open "
                 "(mode 0777), on the way to it; make it safe with chmod o-w @/open"},
      {.Name = "a board in a sticky directory that everyone may write, the run's user's",
       .Board = "shared/board",
       .Parameters = {"/W:www"},
       .Arrange = [](const std::string& base) { MakeDirectory(base + "/shared", 01777); },
       .AsUserOfBoard = true},
      {.Name = "a page directory reached by a link into a directory that others may write",
       .Board = "board",
       .Parameters = {"/W:pages"},
       .Arrange =
           [](const std::string& base) {
             MakeDirectory(base + "/web/www", 0755);
             MakeDirectory(base + "/web", 0777);
             std::filesystem::create_directory_symlink(base + "/web/www", base + "/board/pages");
           },
       .PageDirectory = "pages",
       .ExitCode = 5,
       .Location = "0004:0010",
       .Errors = "cannot use the page directory pages: others may write to @/web (mode 0777), on "
                 "the way to it; make it safe with chmod o-w @/web"},
      {.Name = "a link to a safe page directory, in a directory that others may write",
       .Board = "board",
       .Parameters = {"/W:@/open/www"},
       .Arrange =
           [](const std::string& base) {
             MakeDirectory(base + "/safe/www", 0755);
             MakeDirectory(base + "/open", 0777);
             std::filesystem::create_directory_symlink("../safe/www", base + "/open/www");
           },
       .PageDirectory = "../safe/www",
       .ExitCode = 5,
       .Location = "0004:0010",
       .Errors = "cannot use the page directory @/open/www: others may write to @/open (mode "
                 "0777), on the way to it; make it safe with chmod o-w @/open"},
      {.Name = "a link to a page directory on a safe way, through ..",
       .Board = "board",
       .Parameters = {"/W:pages"},
       .Arrange =
           [](const std::string& base) {
             MakeDirectory(base + "/safe/www", 0755);
             std::filesystem::create_directory_symlink("../safe/www", base + "/board/pages");
           }},
  };
  if (RunningAsRoot()) {
    ways.push_back(
        // Run by a user who is not the board's owner (a run as root would be the owner's).
        {.Name = "a board in a sticky directory that everyone may write, another user's",
         .Board = "shared/board",
         .Arrange =
             [](const std::string& base) {
               MakeDirectory(base + "/shared", 01777);
               HandOver(base + "/shared/board", OtherUser);
             },
         .RunAs = 2002,
         .ExitCode = 5,
         .Location = "0001:0005",
         .Errors = "cannot use the board directory @/shared/board: @/shared is shared (mode 1777: "
                   "anyone may add files to it) and @/shared/board belongs to user " +
                   owner + "; keep the board in a directory of its own"});
    ways.push_back({.Name = "a page directory that others may write, another user's",
                    .Board = "board",
                    .Parameters = {"/W:www"},
                    .Arrange =
                        [](const std::string& base) {
                          ASSERT_EQ(::chown((base + "/board/www").c_str(), OtherUser, OtherUser),
                                    0);
                          MakeDirectory(base + "/board/www", 0777);
                        },
                    .ExitCode = 5,
                    .Location = "0004:0010",
                    .Errors = "cannot use the page directory www: others may write to it (mode "
                              "0777) and it belongs to user " +
                              owner + "; keep the pages in a directory of their own"});
  }
  RunWays(ways);
}

// Whether setfacl can give a directory an ACL here (Debian's acl package, a file system with
// ACLs).
bool AclsCanBeSet() {
  BoardDirectory probe;
  return std::system(("setfacl -m u:65534:rwx " + probe.Path() + " 2>/dev/null").c_str()) == 0;
}

std::function<void(const std::string&)> SetAcl(std::string entries, std::string directory) {
  return [entries, directory](const std::string& base) {
    ASSERT_EQ(std::system(("setfacl " + entries + " " + base + "/" + directory).c_str()), 0);
  };
}

TEST(SharedDirectoryTest, AnAclEntryThatLetsAnotherUserOrGroupWriteIsRefused) {
  if (!AclsCanBeSet())
    GTEST_SKIP() << "setfacl is missing (Debian package acl) or /tmp has no ACLs here";
  const std::string self = std::to_string(::geteuid());
  RunWays({
      {.Name = "a named user's write on the board directory",
       .Board = "board",
       .Arrange = SetAcl("-m u:65534:rwx", "board"),
       .ExitCode = 5,
       .Location = "0001:0005",
       .Errors = "cannot use the board directory @/board: the ACL entry user:65534 may write to "
                 "it; make it safe with setfacl -x u:65534 @/board"},
      {.Name = "a named group's write on the page directory",
       .Board = "board",
       .Parameters = {"/W:www"},
       .Arrange = SetAcl("-m g:65534:rwx", "board/www"),
       .ExitCode = 5,
       .Location = "0004:0010",
       .Errors = "cannot use the page directory www: the ACL entry group:65534 may write to it; "
                 "make it safe with setfacl -x g:65534 www"},
      {.Name = "a named user's write on a directory on the way",
       .Board = "club/board",
       .Arrange = SetAcl("-m u:65534:rwx", "club"),
       .ExitCode = 5,
       .Location = "0001:0005",
       .Errors = "cannot use the board directory @/club/board: the ACL entry user:65534 may write "
                 "to @/club, on the way to it; make it safe with setfacl -x u:65534 @/club"},
      {.Name = "the owner's own entry",
       .Board = "board",
       .Parameters = {"/W:www"},
       .Arrange = SetAcl("-m u:" + self + ":rwx", "board")},
      {.Name = "a named user's write that the mask takes away",
       .Board = "board",
       .Parameters = {"/W:www"},
       .Arrange = SetAcl("-n -m u:65534:rwx,m::r-x", "board")},
  });
}

// The value of system.posix_acl_access: version 2, then the entries (tag, perm, id).
std::string AclBytes(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  std::string bytes;
  auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  put(2, 4);
  for (const auto& entry : entries) {
    put(entry[0], 2);
    put(entry[1], 2);
    put(entry[2], 4);
  }
  return bytes;
}

TEST(SharedDirectoryTest, TheAclParserFindsTheFirstNamedWriterWithinTheMask) {
  using Kind = platform::AclWriter::Kind;
  constexpr std::uint32_t UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10,
                          Other = 0x20, Any = 0xffffffff;
  const uid_t owner = 1000;
  const gid_t group = 100;
  const std::string minimal = AclBytes({{UserObj, 7, Any}, {GroupObj, 5, Any}, {Other, 5, Any}});
  struct Case {
    const char* Name;
    std::string Bytes;
    Kind Found;
    bool IsGroup;
    std::uint32_t Id;
  } cases[] = {
      {"the three entries of the mode", minimal, Kind::None, false, 0},
      {"a named user who may write",
       AclBytes({{UserObj, 7, Any},
                 {User, 7, 65534},
                 {GroupObj, 5, Any},
                 {Mask, 7, Any},
                 {Other, 5, Any}}),
       Kind::Named, false, 65534},
      {"a named group who may write, after one who may only read",
       AclBytes({{UserObj, 7, Any},
                 {User, 5, 2001},
                 {GroupObj, 5, Any},
                 {Group, 3, 3000},
                 {Mask, 7, Any},
                 {Other, 5, Any}}),
       Kind::Named, true, 3000},
      {"the owner and the owning group named",
       AclBytes({{UserObj, 7, Any},
                 {User, 7, owner},
                 {GroupObj, 7, Any},
                 {Group, 7, group},
                 {Mask, 7, Any},
                 {Other, 5, Any}}),
       Kind::None, false, 0},
      {"a named user's write outside the mask",
       AclBytes({{UserObj, 7, Any},
                 {User, 7, 65534},
                 {GroupObj, 5, Any},
                 {Mask, 5, Any},
                 {Other, 5, Any}}),
       Kind::None, false, 0},
      {"a named user's write with no mask", AclBytes({{UserObj, 7, Any}, {User, 2, 65534}}),
       Kind::Named, false, 65534},
      {"too short for the version", std::string("\x02\x00\x00", 3), Kind::Garbled, false, 0},
      {"another version", "\x01" + minimal.substr(1), Kind::Garbled, false, 0},
      {"a partial entry", AclBytes({{UserObj, 7, Any}, {User, 7, 65534}}).substr(0, 17),
       Kind::Garbled, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const platform::AclWriter writer = platform::FindAclWriter(c.Bytes, owner, group);
    EXPECT_EQ(writer.Found, c.Found);
    if (c.Found != Kind::Named) continue;
    EXPECT_EQ(writer.IsGroup, c.IsGroup);
    EXPECT_EQ(writer.Id, c.Id);
  }
}

TEST(SharedDirectoryTest, TheRemedyFollowsTheFileSystem) {
  const dev_t disk = makedev(8, 1);        // a block device
  const dev_t anonymous = makedev(0, 53);  // what a file system without one gets
  struct Case {
    const char* Name;
    long Type;
    dev_t Device;
    PermissionBits Bits;
  } cases[] = {
      {"ext4", 0xef53, disk, PermissionBits::Kept},
      {"tmpfs", 0x01021994, anonymous, PermissionBits::Kept},
      {"vfat and msdos", 0x4d44, disk, PermissionBits::NotKept},
      {"exfat", 0x2011bab0, disk, PermissionBits::NotKept},
      {"ntfs3", 0x7366746e, disk, PermissionBits::NotKept},
      {"ntfs", 0x5346544e, disk, PermissionBits::NotKept},
      {"fuseblk (ntfs-3g)", 0x65735546, disk, PermissionBits::NotKept},
      {"fuse without a block device (sshfs)", 0x65735546, anonymous, PermissionBits::Kept},
      {"cifs", static_cast<long>(0xff534d42), anonymous, PermissionBits::NotKeptShare},
      {"smb2", static_cast<long>(0xfe534d42), anonymous, PermissionBits::NotKeptShare},
      {"smbfs", 0x517b, anonymous, PermissionBits::NotKeptShare},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(platform::PermissionBitsOf(c.Type, c.Device), c.Bits);
  }

  struct Reason {
    const char* Name;
    mode_t Mode;
    PermissionBits Bits;
    const char* Expected;
  } reasons[] = {
      {"/srv/bbs", 041777, PermissionBits::Kept,
       "others may write to it (mode 1777); make it safe with chmod o-w /srv/bbs"},
      {"/srv/my board's files", 040757, PermissionBits::Kept,
       "others may write to it (mode 0757); make it safe with chmod o-w '/srv/my board'\\''s "
       "files'"},
      {"-www", 040777, PermissionBits::Kept,
       "others may write to it (mode 0777); make it safe with chmod o-w ./-www"},
      {"/media/usb/bbs", 040777, PermissionBits::NotKept,
       "others may write to it (mode 0777), and its file system keeps no permission bits; make it "
       "safe by mounting it with the option dmask=022"},
      {"/mnt/share/bbs", 040777, PermissionBits::NotKeptShare,
       "others may write to it (mode 0777), and its network share keeps no permission bits; make "
       "it safe by mounting it with the option dir_mode=0755"},
  };
  for (const Reason& r : reasons) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(platform::OthersMayWriteReason(r.Name, r.Mode, r.Bits), r.Expected);
  }
}

}  // namespace
