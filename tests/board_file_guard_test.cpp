// What a run writes never costs it a file that it reads: a list, page or work-file name that is
// one of those files (a second name of one, or the file that a link of a board file's name leads
// to) is refused before anything is written, and again before the first rename. Also the lock's
// failures (a file system without locks, an interrupted try, a failing one), and a page directory
// where no file can be made. What other failures leave of the lists, and a link under a list's
// name (replaced, never followed), belong to publication_test.cpp; the reports of faults elsewhere
// in the run to reliability_test.cpp.
//
// Whole runs of the real binary on real links and real directories (/proc, /sys), each from the
// lists and pages of an earlier run with other options, with strace for the lock's failures, which
// no file system here gives on request; the create of a temporary file in-process by injection,
// where no real directory answers EROFS or EMFILE on request; and the publication's own check of
// the final names at the platform level, where the names change between the create and the
// publication.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "platform/files/open_files.h"
#include "platform/files/record_file.h"
#include "platform/files/text_output.h"
#include "platform/io_result.h"
#include "platform/publication/publication.h"
#include "platform/publication/publish_directories.h"
#include "platform/publication/temporary_files.h"
#include "test_support.h"

namespace {

using testing_support::BoardDirectory;
using testing_support::Confinement;
using testing_support::DirectorySnapshot;
using testing_support::ErrorReportLine;
using testing_support::HardLink;
using testing_support::ReportLine;
using testing_support::RunBinary;
using testing_support::RunResult;
using testing_support::Symlink;
using testing_support::TakeSnapshot;

// The lists and pages that stand before each run: made with other options than the run's.
std::vector<std::string> EarlierOptionsWithPages() {
  std::vector<std::string> options = testing_support::EarlierOptions;
  options.push_back("/W:pages");
  return options;
}
const char* const Outputs[] = {"since.lst",        "monthly.lst",        "all.lst",
                               "pages/since.html", "pages/monthly.html", "pages/all.html"};

// The sample board, a directory for its pages, and the lists and pages of an earlier run.
void PrepareBoard(const BoardDirectory& board) {
  testing_support::WriteSampleBoard(board);
  std::filesystem::create_directory(board.PathOf("pages"));
  RunResult earlier = RunBinary(board, EarlierOptionsWithPages());
  ASSERT_EQ(earlier.ExitCode, 0) << earlier.Errors;
}

// Everything in the board directory and in its pages: every entry's bytes or link target, and
// which file each name is (its inode), so that a name replaced by a copy of the same bytes counts
// as a change.
struct Everything {
  DirectorySnapshot Board;
  DirectorySnapshot Pages;
  std::map<std::string, ino_t> Inodes;
  bool operator==(const Everything&) const = default;
};

Everything TakeEverything(const BoardDirectory& board) {
  Everything everything{TakeSnapshot(board), TakeSnapshot(board.PathOf("pages")), {}};
  for (const std::string& directory : {std::string(), std::string("pages/")})
    for (const std::string& name : testing_support::DirectoryEntries(board.PathOf(directory))) {
      struct stat status {};
      if (::lstat(board.PathOf(directory + name).c_str(), &status) == 0)
        everything.Inodes[directory + name] = status.st_ino;
    }
  return everything;
}

// The page's text with the moment of its run ("Made on ...") taken out, so that the pages of two
// runs a minute apart compare.
std::string WithoutRunMoment(std::string page) {
  const std::string start = "<p class=\"run\">";
  const std::size_t at = page.find(start);
  const std::size_t end = at == std::string::npos ? at : page.find("</p>", at);
  if (end != std::string::npos) page.erase(at, end - at);
  return page;
}

// Each list and page of the run is the one that a clean run with the same parameters (which make
// every list and page) makes, and a regular file; a page is a file of its own, a list has a second
// name only as the list beside the pages (pages/ is on the board's file system); the board's files
// are as they were.
void ExpectPublished(const BoardDirectory& board, const std::vector<std::string>& parameters,
                     const Everything& before) {
  BoardDirectory reference;
  testing_support::WriteSampleBoard(reference);
  std::filesystem::create_directory(reference.PathOf("pages"));
  ASSERT_EQ(RunBinary(reference, parameters).ExitCode, 0);
  for (const char* output : Outputs) {
    SCOPED_TRACE(output);
    struct stat status {};
    ASSERT_EQ(::lstat(board.PathOf(output).c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    const bool list = std::string_view(output).ends_with(".lst");
    EXPECT_EQ(status.st_nlink, list ? 2u : 1u);
    if (list) {
      struct stat beside {};
      ASSERT_EQ(::lstat(board.PathOf(std::string("pages/") + output).c_str(), &beside), 0);
      EXPECT_EQ(beside.st_ino, status.st_ino);
    }
    EXPECT_TRUE(WithoutRunMoment(board.Read(output)) == WithoutRunMoment(reference.Read(output)));
  }
  for (const char* host : {"fileinfo.dat", "configwc.bbs"})
    EXPECT_TRUE("file:" + board.Read(host) == before.Board.at(host)) << host;
}

std::string ReadOnlyReason(const std::string& file) {
  return "it is " + file + ", a file that this run only reads";
}

TEST(BoardFileGuardTest, ANameTheRunWritesThatIsAFileItReadsIsRefusedAndNothingChanges) {
  // Each arrangement puts one of the files that the run reads under a name that it would replace
  // (a list or a page) or remove (the sort's work file, which a spilling sort clears away first).
  const auto moveAndLinkBack = [](const std::string& file, const std::string& name) {
    return [file, name](const BoardDirectory& board) {
      std::filesystem::rename(board.PathOf(file), board.PathOf(name));
      Symlink(name, board.PathOf(file));
    };
  };
  const auto secondName = [](const std::string& file, const std::string& name) {
    return [file, name](const BoardDirectory& board) {
      std::filesystem::remove(board.PathOf(name));
      HardLink(board.PathOf(file), board.PathOf(name));
    };
  };
  struct Case {
    const char* Name;
    std::function<void(const BoardDirectory&)> Arrange;
    std::vector<std::string> Parameters;
    const char* Location;
    std::string Errors;
  } cases[] = {
      {"fileinfo.dat moved to all.lst, with a link back",
       moveAndLinkBack("fileinfo.dat", "all.lst"),
       {},
       "0001:0040",
       "cannot replace all.lst: " + ReadOnlyReason("fileinfo.dat")},
      {"configwc.bbs moved to pages/all.html, with a link back",
       moveAndLinkBack("configwc.bbs", "pages/all.html"),
       {"/W:pages"},
       "0004:0011",
       "cannot replace pages/all.html: " + ReadOnlyReason("configwc.bbs")},
      {"the option file, found as roster.cfg, with a second name since.lst",
       [secondName](const BoardDirectory& board) {
         board.Write("roster.cfg", "/H:From the option file\r\n");
         secondName("roster.cfg", "since.lst")(board);
       },
       {"/N:01/01/85"},
       "0001:0040",
       "cannot replace since.lst: " + ReadOnlyReason("roster.cfg")},
      {"FILEINFO.DAT in capitals, with a second name monthly.lst",
       [secondName](const BoardDirectory& board) {
         std::filesystem::rename(board.PathOf("fileinfo.dat"), board.PathOf("FILEINFO.DAT"));
         secondName("FILEINFO.DAT", "monthly.lst")(board);
       },
       {},
       "0001:0040",
       "cannot replace monthly.lst: " + ReadOnlyReason("FILEINFO.DAT")},
      {"fileinfo.dat moved to SOWRK.$$$, with a link back",
       moveAndLinkBack("fileinfo.dat", "SOWRK.$$$"),
       {"/W:pages"},
       "0001:0025",
       "cannot use the work file SOWRK.$$$: " + ReadOnlyReason("fileinfo.dat")},
      {"configwc.bbs with a second name SOWRK.$$$",
       secondName("configwc.bbs", "SOWRK.$$$"),
       {"/W:pages"},
       "0001:0025",
       "cannot use the work file SOWRK.$$$: " + ReadOnlyReason("configwc.bbs")},
      {"ROSTER.CFG moved to SOWRK.$$$, with a link back",
       [moveAndLinkBack](const BoardDirectory& board) {
         board.Write("ROSTER.CFG", "/P:Call 555-0100\r\n");
         moveAndLinkBack("ROSTER.CFG", "SOWRK.$$$")(board);
       },
       {},
       "0001:0025",
       "cannot use the work file SOWRK.$$$: " + ReadOnlyReason("ROSTER.CFG")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    PrepareBoard(board);
    const std::string database = board.Read("fileinfo.dat");
    const std::string configuration = board.Read("configwc.bbs");
    c.Arrange(board);
    const Everything before = TakeEverything(board);
    RunResult run = RunBinary(board, c.Parameters);
    EXPECT_EQ(run.ExitCode, 5) << run.Screen << run.Errors;
    const std::string report = ReportLine(5, c.Location);
    ASSERT_GE(run.Screen.size(), report.size()) << run.Screen;
    EXPECT_EQ(run.Screen.substr(run.Screen.size() - report.size()), report);
    EXPECT_EQ(run.Errors, ErrorReportLine(c.Errors, 5, c.Location));
    EXPECT_TRUE(TakeEverything(board) == before) << "a file changed, or one was made or removed";
    // The board's files, read by their names (through a link where there is one), as they were.
    const bool capitals = board.Exists("FILEINFO.DAT");
    EXPECT_TRUE(board.Read(capitals ? "FILEINFO.DAT" : "fileinfo.dat") == database);
    EXPECT_TRUE(board.Read("configwc.bbs") == configuration);
  }
}

TEST(BoardFileGuardTest, TheFinalNamesAreCheckedAgainForFilesTheRunReadsBeforeTheFirstRename) {
  // A name that becomes a second name of fileinfo.dat after the run made its temporary file, while
  // the list is being written: the publication refuses it, and every name stays as it was.
  testing_support::WorkingDirectory directory;
  const BoardDirectory& board = directory.Board();
  board.Write("fileinfo.dat", std::string(162, 'r'));
  board.Write("monthly.lst", "the old monthly.lst\r\n");
  platform::LockBoardDirectory();
  platform::RecordFile database;
  platform::OpenRecordFile(database, "fileinfo.dat", 162);
  platform::TextFileOut monthly;
  platform::TextFileOut all;
  platform::CreateOutputFile(monthly, platform::BoardDirectoryNumber, "monthly.lst");
  platform::CreateOutputFile(all, platform::BoardDirectoryNumber, "all.lst");
  platform::WriteTextLine(monthly, "the new monthly.lst");
  platform::WriteTextLine(all, "the new all.lst");
  platform::CloseTextFile(monthly);
  platform::CloseTextFile(all);
  ASSERT_FALSE(platform::IoResultPending());
  HardLink(board.PathOf("fileinfo.dat"), board.PathOf("all.lst"));
  platform::PublishOutputFiles();
  EXPECT_EQ(platform::TakeIoResult(), 5);
  EXPECT_EQ(platform::DescribeFailure(platform::LastFailureDetail()),
            "cannot replace all.lst: " + ReadOnlyReason("fileinfo.dat"));
  platform::CloseRecordFile(database);
  platform::EndPublication();
  platform::AbandonOpenFiles();
  EXPECT_EQ(testing_support::DirectoryEntries(board.Path()),
            (std::vector<std::string>{"all.lst", "fileinfo.dat", "monthly.lst"}));
  EXPECT_EQ(board.Read("monthly.lst"), "the old monthly.lst\r\n");
  EXPECT_EQ(board.Read("fileinfo.dat"), std::string(162, 'r'));
  struct stat status {};
  ASSERT_EQ(::stat(board.PathOf("fileinfo.dat").c_str(), &status), 0);
  EXPECT_EQ(status.st_nlink, 2u);  // all.lst is still its second name
}

// True when strace runs here and can trace a child (ptrace may be refused in a container).
bool StraceWorks() { return std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") == 0; }

TEST(BoardFileGuardTest, ALockThatFailsGoesOnWithAWarningOnlyWhereThereAreNoLocks) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or cannot trace here";
  // The first flock is the board directory's, the second the page directory's.
  struct Case {
    const char* Injected;
    int ExitCode;
    const char* Location;  // of the report, after a failure
    std::string Errors;
  } cases[] = {
      {"flock:error=ENOLCK:when=1", 0, "",
       "roster: warning: cannot lock the board directory: No locks available; running without "
       "the lock\n"},
      {"flock:error=EINVAL:when=2", 0, "",
       "roster: warning: cannot lock the page directory pages (/W:): Invalid argument; running "
       "without the lock\n"},
      {"flock:error=EINTR:when=1", 0, "", ""},  // tried again, and taken
      {"flock:error=EIO:when=1", 160, "0001:0018",
       ErrorReportLine("cannot lock the board directory: Input/output error", 160, "0001:0018")},
      {"flock:error=EIO:when=2", 160, "0004:0010",
       ErrorReportLine("cannot lock the page directory pages (/W:): Input/output error", 160,
                       "0004:0010")},
  };
  const std::vector<std::string> parameters = {"/N:01/01/85", "/W:pages"};
  // LeakSanitizer cannot work under ptrace: a sanitizer build's run under strace checks no leaks
  // (every other run of it does).
  std::string sanitizer = "detect_leaks=0";
  if (const char* set = std::getenv("ASAN_OPTIONS"); set != nullptr && *set != '\0')
    sanitizer = std::string(set) + ":" + sanitizer;
  const std::vector<std::string> tracer = {
      "strace", "-f",          "-qq", "-o", "/dev/null", "-E", "ASAN_OPTIONS=" + sanitizer,
      "-e",     "trace=flock", "-e"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Injected);
    BoardDirectory board;
    PrepareBoard(board);
    const Everything before = TakeEverything(board);
    Confinement traced;
    traced.StartedBy = tracer;
    traced.StartedBy.push_back(std::string("inject=") + c.Injected);
    RunResult run = RunBinary(board, parameters, traced);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Screen << run.Errors;
    EXPECT_EQ(run.Errors, c.Errors);
    if (c.ExitCode == 0) {
      EXPECT_NE(run.Screen.find("Finished!"), std::string::npos) << run.Screen;
      ExpectPublished(board, parameters, before);
    } else {
      EXPECT_NE(run.Screen.find(ReportLine(c.ExitCode, c.Location)), std::string::npos)
          << run.Screen;
      EXPECT_TRUE(TakeEverything(board) == before) << "a file changed, or one was made or removed";
    }
  }
}

TEST(BoardFileGuardTest, APageDirectoryWhereNoFileCanBeMadeIsAccessDenied) {
  // /proc opens as a directory and takes the lock, but holds only what the kernel provides: a new
  // file there is ENOENT. /sys answers EACCES, as a directory that may not be written does.
  struct Case {
    const char* Directory;
    const char* Reason;
  } cases[] = {
      {"/proc", "No such file or directory"},
      {"/sys", "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Directory);
    if (!std::filesystem::is_directory(std::string(c.Directory) + "/self") &&
        !std::filesystem::is_directory(std::string(c.Directory) + "/kernel"))
      GTEST_SKIP() << c.Directory << " is not mounted here";
    BoardDirectory board;
    PrepareBoard(board);
    const Everything before = TakeEverything(board);
    RunResult run = RunBinary(board, {std::string("/W:") + c.Directory});
    EXPECT_EQ(run.ExitCode, 5) << run.Screen << run.Errors;
    EXPECT_NE(run.Screen.find(ReportLine(5, "0004:0011")), std::string::npos) << run.Screen;
    EXPECT_EQ(run.Errors, ErrorReportLine(std::string("cannot create ") + c.Directory +
                                              "/monthly.html: " + c.Reason,
                                          5, "0004:0011"));
    EXPECT_TRUE(TakeEverything(board) == before) << "a file changed, or one was made or removed";
  }
}

TEST(BoardFileGuardTest, ATemporaryFileThatCannotBeMadeKeepsTheTablesNumberButWhereNoneCanBe) {
  // Only the answers that mean no file can be made in the directory at all become 5; the others
  // keep the number that the table gives them.
  struct Case {
    const char* Name;  // the output whose temporary file cannot be made
    int Error;
    int Failure;
    const char* Location;
  } cases[] = {
      {"pages/all.html", ENOENT, 5, "0004:0011"}, {"pages/all.html", EPERM, 5, "0004:0011"},
      {"all.lst", EOPNOTSUPP, 5, "0001:0040"},    {"pages/all.html", EROFS, 150, "0004:0011"},
      {"pages/all.html", EMFILE, 4, "0004:0011"}, {"all.lst", ENOSPC, 101, "0001:0040"},
      {"pages/all.html", EACCES, 5, "0004:0011"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + std::strerror(c.Error));
    BoardDirectory board;
    PrepareBoard(board);
    const Everything before = TakeEverything(board);
    RunResult run;
    {
      platform::ScopedFault fault(
          {.Operation = platform::FaultOperation::Create, .FileName = c.Name, .Error = c.Error});
      run = testing_support::RunInProcess(board, {"/W:pages"});
    }
    EXPECT_EQ(run.ExitCode, c.Failure) << run.Screen << run.Errors;
    EXPECT_EQ(run.Errors, ErrorReportLine(std::string("cannot create ") + c.Name + ": " +
                                              std::strerror(c.Error),
                                          c.Failure, c.Location));
    EXPECT_TRUE(TakeEverything(board) == before) << "a file changed, or one was made or removed";
  }
}

}  // namespace
