// The write-back that a run starts for all its lists and pages at once, when everything but their
// last lines is written and before the first of them is synced: what the system is asked (strace
// sees it), that the request is only a hint (its failure, real or injected, changes nothing), and
// that a write-out that fails then is reported by the close of its file, as the close's own
// write-out would have been.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "page_tools.h"
#include "platform/faults.h"
#include "platform/files/text_output.h"
#include "platform/io_result.h"
#include "test_support.h"

namespace {

using platform::Fault;
using platform::FaultOperation;
using platform::ScopedFault;
using testing_support::BoardDirectory;
using testing_support::ReadWholeFile;
using testing_support::RunResult;

const std::vector<std::string> RunOptions = {"/N:01/01/85", "/W:pages"};
const std::vector<std::string> OutputNames = {"since.lst",
                                              "monthly.lst",
                                              "all.lst",
                                              "pages/since.lst",
                                              "pages/monthly.lst",
                                              "pages/all.lst",
                                              "pages/since.html",
                                              "pages/monthly.html",
                                              "pages/all.html",
                                              "pages/index.html",
                                              "pages/new-files.atom",
                                              "pages/since.html.gz",
                                              "pages/monthly.html.gz",
                                              "pages/all.html.gz",
                                              "pages/index.html.gz",
                                              "pages/new-files.atom.gz"};

#define SKIP_WITHOUT_STRACE()                  \
  if (testing_support::UsableStrace().empty()) \
  GTEST_SKIP() << "strace is not installed or may not trace here"

// A board of many records, so that each list and page fills its buffer many times over.
void WriteBoard(const BoardDirectory& board) {
  testing_support::WriteGeneratedBoard(board, 2000);
  std::filesystem::create_directory(board.PathOf("pages"));
  ::chmod(board.PathOf("pages").c_str(), 0755);
}

// The lists and pages of the board, the pages' time of making masked.
std::map<std::string, std::string> Outputs(const BoardDirectory& board) {
  static const std::regex madeAt("<time datetime=\"[^\"]*\">[^<]*</time>");
  std::map<std::string, std::string> outputs;
  // A gzip copy is compared by what it holds, since its bytes follow the run's moment in the page.
  for (const std::string& name : OutputNames) {
    const std::string bytes =
        name.ends_with(".gz") ? testing_support::Gunzip(board.Read(name)) : board.Read(name);
    outputs[name] = std::regex_replace(bytes, madeAt, "<time>(masked)</time>");
  }
  return outputs;
}

// The temporary file's final name in a traced descriptor ("3</tmp/x/.roster-tmp.all.lst.Ab12Cd>"
// gives "all.lst", one in pages/ "pages/all.lst"), or "" for any other file.
std::string OutputOfTracedDescriptor(const std::string& call) {
  static const std::regex temporary(R"(\((\d+)<[^>]*?(/pages)?/\.roster-tmp\.([^>/]+)\.\w{6}>)");
  std::smatch found;
  if (!std::regex_search(call, found, temporary)) return "";
  return (found[2].matched ? "pages/" : "") + found[3].str();
}

TEST(WriteBackTest, EveryListAndPageIsAskedToBeWrittenBackBeforeTheFirstIsSynced) {
  SKIP_WITHOUT_STRACE();
  BoardDirectory board;
  WriteBoard(board);
  const std::string trace = board.Path() + ".trace";
  RunResult run = testing_support::RunUnderStrace(
      board, RunOptions, {"-y", "-e", "trace=sync_file_range,fsync"}, trace);
  ASSERT_EQ(run.ExitCode, 0) << run.Screen << run.Errors;
  std::ifstream lines(trace);
  std::map<std::string, int> askedBefore;  // each output's requests before the first sync
  std::map<std::string, int> synced;
  bool anySynced = false;
  // The areas' pages are written one after another while the rows stream, each closed (and
  // synced) after its area's last row, so only at most one of them is open at a time.
  std::map<std::string, int> areaPagesSynced;
  for (std::string line; std::getline(lines, line);) {
    const std::string output = OutputOfTracedDescriptor(line);
    if (output.rfind("pages/area-", 0) == 0) {
      if (line.find("fsync(") != std::string::npos) ++areaPagesSynced[output];
      continue;
    }
    if (line.find("sync_file_range(") != std::string::npos) {
      // The whole file, to be started only (what it answers does not matter: it is a hint).
      EXPECT_NE(line.find(">, 0, 0, SYNC_FILE_RANGE_WRITE)"), std::string::npos) << line;
      EXPECT_FALSE(anySynced) << "a request after a sync: " << line;
      if (!anySynced) ++askedBefore[output];
    } else if (line.find("fsync(") != std::string::npos) {
      anySynced = true;
      if (!output.empty()) ++synced[output];
    }
  }
  std::filesystem::remove(trace);
  for (const std::string& name : OutputNames) {
    EXPECT_EQ(askedBefore[name], 1) << name;
    // Each file is still synced before it is closed; a list beside the pages is a link of the
    // list (pages/ is on the board's file system), synced as the list is, and its own empty file
    // is closed unsynced when the link takes its name.
    const bool linked = name.rfind("pages/", 0) == 0 && name.ends_with(".lst");
    EXPECT_EQ(synced[name], linked ? 0 : 1) << name;
  }
  EXPECT_EQ(askedBefore.size(), OutputNames.size()) << "a request for a file that is no output";
  EXPECT_FALSE(areaPagesSynced.empty());
  for (const auto& [name, syncs] : areaPagesSynced) EXPECT_EQ(syncs, 1) << name;
}

TEST(WriteBackTest, AFailedRequestChangesNothing) {
  BoardDirectory board;
  WriteBoard(board);
  ASSERT_EQ(testing_support::RunInProcess(board, RunOptions).ExitCode, 0);
  const std::map<std::string, std::string> expected = Outputs(board);

  // The system's own refusals, made real by strace, and any failure through the fault seam.
  for (const char* error : {"ENOSYS", "EINVAL", "ESPIPE", "EIO"}) {
    if (testing_support::UsableStrace().empty()) break;
    SCOPED_TRACE(error);
    RunResult run = testing_support::RunUnderStrace(
        board, RunOptions, {"-e", std::string("inject=sync_file_range:error=") + error}, "");
    EXPECT_EQ(run.ExitCode, 0) << run.Screen << run.Errors;
    EXPECT_EQ(run.Errors, "");
    EXPECT_EQ(Outputs(board), expected);
  }
  for (const std::string& name : OutputNames) {
    SCOPED_TRACE(name);
    ScopedFault fault({.Operation = FaultOperation::WriteBack, .FileName = name, .Error = EIO});
    RunResult run = testing_support::RunInProcess(board, RunOptions);
    EXPECT_EQ(run.ExitCode, 0) << run.Screen;
    EXPECT_EQ(run.Errors, "");
    EXPECT_EQ(Outputs(board), expected);
  }
}

TEST(WriteBackTest, AWriteOutThatFailsIsReportedByTheCloseOfItsFile) {
  // The sample board's lists and pages are far below a buffer, so their first write-out is the
  // one before the syncs; its failure is told where the close's write-out would tell it.
  struct Case {
    std::string Name;
    int Error;
    int Failure;
    const char* Location;
  } cases[] = {
      {"since.lst", EIO, 160, "0001:0052"},
      {"all.lst", ENOSPC, 101, "0001:0052"},
      {"pages/monthly.html", EIO, 160, "0004:0031"},
      {"pages/all.html", EDQUOT, 101, "0004:0031"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    testing_support::WriteSampleBoard(board);
    std::filesystem::create_directory(board.PathOf("pages"));
    ::chmod(board.PathOf("pages").c_str(), 0755);
    const testing_support::DirectorySnapshot before = testing_support::TakeSnapshot(board);
    RunResult run;
    {
      ScopedFault fault({.Operation = FaultOperation::Write, .FileName = c.Name, .Error = c.Error});
      run = testing_support::RunInProcess(board, RunOptions);
    }
    EXPECT_EQ(run.ExitCode, c.Failure);
    const std::string report = testing_support::ReportLine(c.Failure, c.Location);
    ASSERT_GE(run.Screen.size(), report.size()) << run.Screen;
    EXPECT_EQ(run.Screen.substr(run.Screen.size() - report.size()), report) << run.Screen;
    EXPECT_NE(run.Errors.find("roster: cannot write " + c.Name + ": " +
                              std::string(std::strerror(c.Error)) + " (" +
                              testing_support::RuntimeError(c.Failure, c.Location) + ")"),
              std::string::npos)
        << run.Errors;
    // Nothing was published, and no temporary file is left.
    EXPECT_EQ(testing_support::TakeSnapshot(board), before);
  }
}

// A text file on its own: what the write-out puts on disk before the close, and a failed one held
// for the close.
class WriteBackFileTest : public ::testing::Test {
 protected:
  testing_support::WorkingDirectory directory_;
};

TEST_F(WriteBackFileTest, TheBufferIsOnDiskBeforeTheCloseAndAFailureWaitsForIt) {
  platform::TextFileOut file;
  platform::CreateTextFile(file, "out.txt");
  ASSERT_EQ(platform::TakeIoResult(), 0);
  platform::WriteTextLine(file, "first");
  platform::StartWritingBack(file);
  EXPECT_EQ(platform::TakeIoResult(), 0);
  EXPECT_EQ(ReadWholeFile("out.txt"), "first\r\n");
  platform::WriteTextLine(file, "second");
  {
    ScopedFault fault({.Operation = FaultOperation::Write, .FileName = "out.txt", .Error = EIO});
    platform::StartWritingBack(file);
  }
  EXPECT_FALSE(platform::IoResultPending());  // held, not reported yet
  platform::WriteTextLine(file, "third");
  platform::CloseTextFile(file);
  EXPECT_EQ(platform::TakeIoResult(), platform::FailureForErrno(EIO, platform::IoContext::Write));
  EXPECT_EQ(platform::LastFailureDetail().Action, "write out.txt");
  EXPECT_GE(file.Descriptor, 0);  // a failed write-out leaves the file open, as the close's does
  EXPECT_EQ(ReadWholeFile("out.txt"), "first\r\n");  // neither the lost buffer nor what came after
  // Once told, the failure is gone: the file writes and closes again.
  platform::WriteTextLine(file, "fourth");
  platform::CloseTextFile(file);
  EXPECT_EQ(platform::TakeIoResult(), 0);
  EXPECT_EQ(ReadWholeFile("out.txt"), "first\r\nfourth\r\n");
}

}  // namespace
