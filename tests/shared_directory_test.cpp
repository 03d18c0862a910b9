// Directories that other users may write: a board directory or a page directory that others may
// write (mode 0777 or 1777) is refused before anything in it is read or written, and the reason
// says how to make it safe; one that the group may write is used as any other. The report of other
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

#include <filesystem>
#include <string>
#include <vector>

#include "platform/directory_check.h"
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
    EXPECT_EQ(run.Errors, testing_support::ErrorReportLine(
                              "cannot use " + what + name + ": others may write to it (mode " +
                                  c.Mode + "); make it safe with chmod o-w " + name,
                              5, c.Location));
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
