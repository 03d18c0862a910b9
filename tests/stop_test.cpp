// The stops where the run waits on something outside it: output that no one takes (a full pipe on
// standard output or standard error, a terminal that no one reads) and a ROSTER.CFG that never
// ends. Each is the real binary and a real signal, and the test waits for the end with a deadline
// that only a run that hangs misses. A stop while the lists are written on a terminal that is read
// belongs to reliability_test.cpp, what a stopped run leaves of the lists to publication_test.cpp,
// the console's stop flag itself to console_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "platform/process.h"
#include "test_support.h"

namespace {

using platform::FaultEffect;
using platform::FaultOperation;
using testing_support::BoardDirectory;
using testing_support::DirectoryEntries;
using testing_support::DirectorySnapshot;
using testing_support::EarlierOptions;
using testing_support::ErrorReportLine;
using testing_support::ReadWholeFile;
using testing_support::ReportLine;
using testing_support::RunBinary;
using testing_support::RunInProcess;
using testing_support::RunResult;
using testing_support::TakeSnapshot;

// How long a stopped run may take before the test calls it hung: far more than the tenth of a
// second that a stopped run's output waits, so that only a run that waits for good misses it.
constexpr std::chrono::seconds EndDeadline{5};

std::string StopLine(int signal) {
  return std::string("roster: interrupted by ") + platform::SignalName(signal) +
         "; the lists were left as they were\n";
}

char ProcessState(pid_t process) {
  const std::string text = ReadWholeFile("/proc/" + std::to_string(process) + "/stat");
  const std::size_t end = text.rfind(')');  // the state follows the command name in parentheses
  return end != std::string::npos && end + 2 < text.size() ? text[end + 2] : '\0';
}

// Waits until the condition holds and the run sleeps in three readings 20 ms apart (a run that is
// not held up never sleeps); false when the run ended, or EndDeadline passed, first.
bool WaitUntilAsleep(pid_t process, const std::function<bool()>& condition) {
  const auto until = std::chrono::steady_clock::now() + EndDeadline;
  for (int sleeping = 0; std::chrono::steady_clock::now() < until;) {
    ::usleep(20000);
    const char state = ProcessState(process);
    if (state == '\0' || state == 'Z') return false;
    sleeping = state == 'S' && condition() ? sleeping + 1 : 0;
    if (sleeping == 3) return true;
  }
  return false;
}

// The exit code of the run once it has ended; nothing when EndDeadline passed first (the run is
// then killed).
std::optional<int> WaitForEnd(pid_t process) {
  const auto until = std::chrono::steady_clock::now() + EndDeadline;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(process, &status, WNOHANG) == process) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      ADD_FAILURE() << "the run was ended by signal " << WTERMSIG(status);
      return -1;
    }
    ::usleep(10000);
  }
  ::kill(process, SIGKILL);
  ::waitpid(process, &status, 0);
  return std::nullopt;
}

// A pipe filled to the brim beforehand, whose read end the test holds and never reads while the
// run goes on: every write to it waits. The write end the run gets waits as a pipe does (the
// filling is done with O_NONBLOCK, which is taken off again).
class FullPipe {
 public:
  FullPipe() {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return;
    }
    read_ = ends[0];
    write_ = ends[1];
    const int flags = ::fcntl(write_, F_GETFL);
    ::fcntl(write_, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, '.');
    for (ssize_t put; (put = ::write(write_, block.data(), block.size())) > 0;)
      filled_ += static_cast<std::size_t>(put);
    for (ssize_t put; (put = ::write(write_, block.data(), 1)) > 0;)
      filled_ += static_cast<std::size_t>(put);
    ::fcntl(write_, F_SETFL, flags);
  }
  ~FullPipe() {
    CloseWriteEnd();
    if (read_ >= 0) ::close(read_);
  }
  FullPipe(const FullPipe&) = delete;
  FullPipe& operator=(const FullPipe&) = delete;

  int WriteEnd() const { return write_; }
  void CloseWriteEnd() {
    if (write_ >= 0) ::close(write_);
    write_ = -1;
  }
  // What came through the pipe after the filling (once every write end is closed).
  std::string Received() const {
    std::string all;
    char buffer[4096];
    for (ssize_t got; (got = ::read(read_, buffer, sizeof buffer)) > 0;)
      all.append(buffer, static_cast<std::size_t>(got));
    if (all.size() < filled_) return "(the filling is gone: " + std::to_string(all.size()) + ")";
    return all.substr(filled_);
  }

 private:
  int read_ = -1;
  int write_ = -1;
  std::size_t filled_ = 0;
};

// A sample board with the lists of an earlier run in place.
void WriteBoardWithEarlierLists(const BoardDirectory& board) {
  testing_support::WriteSampleBoard(board);
  ASSERT_EQ(RunBinary(board, EarlierOptions).ExitCode, 0);
}

bool HasTemporaryFile(const BoardDirectory& board) {
  for (const std::string& name : DirectoryEntries(board.Path()))
    if (name.rfind(".roster-tmp.", 0) == 0) return true;
  return false;
}

TEST(StopTest, AStopEndsARunWhoseOutputWaitsOnAFullPipe) {
  // Standard output or standard error a pipe that no one reads, full before the run starts: the
  // run waits on its first write there, then comes the signal. The output is given up, the run
  // ends with the stop's exit code and its line on standard error (given up too where standard
  // error is the full pipe), and it leaves the board directory as it was: the lists of the run
  // before, no temporary file, the lock free for the next run.
  struct Case {
    const char* Name;
    bool ScreenFull;
    bool ErrorsFull;
    std::vector<std::string> Parameters;
    bool FailAtAllList;  // all.lst a directory: the run fails with 005 and writes its report
    int Signal;
    int ExitCode;
    std::string ScreenEnd;  // how standard output ends, where it is a file
    std::string Errors;     // standard error, a file or what came through its pipe
  } cases[] = {
      {"standard output full, SIGTERM",
       true,
       false,
       {},
       false,
       SIGTERM,
       143,
       "",
       StopLine(SIGTERM)},
      {"standard output full, Ctrl-C", true, false, {}, false, SIGINT, 255, "", StopLine(SIGINT)},
      {"standard output full while the help is written, Ctrl-C",
       true,
       false,
       {"--help"},
       false,
       SIGINT,
       255,
       "",
       StopLine(SIGINT)},
      {"standard output and standard error full, SIGTERM",
       true,
       true,
       {},
       false,
       SIGTERM,
       143,
       "",
       ""},
      {"standard error full while the report is written, SIGTERM",
       false,
       true,
       {},
       true,
       SIGTERM,
       143,
       ReportLine(5, "0001:0040"),
       ""},
      {"standard error full while the report is written, Ctrl-C",
       false,
       true,
       {},
       true,
       SIGINT,
       255,
       ReportLine(5, "0001:0040") + "^C\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardDirectory board;
    WriteBoardWithEarlierLists(board);
    if (c.FailAtAllList) {
      ASSERT_EQ(::unlink(board.PathOf("all.lst").c_str()), 0);
      ASSERT_EQ(::mkdir(board.PathOf("all.lst").c_str(), 0755), 0);
    }
    const DirectorySnapshot before = TakeSnapshot(board);
    const std::string screenPath = board.Path() + ".stopped.out";
    const std::string errorsPath = board.Path() + ".stopped.err";
    FullPipe screenPipe;
    FullPipe errorsPipe;
    const int screenFile = ::open(screenPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errorsFile = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t run = testing_support::StartBinary(
        board, c.Parameters, {}, c.ScreenFull ? screenPipe.WriteEnd() : screenFile,
        c.ErrorsFull ? errorsPipe.WriteEnd() : errorsFile);
    ::close(screenFile);
    ::close(errorsFile);
    screenPipe.CloseWriteEnd();
    errorsPipe.CloseWriteEnd();
    // Where the report waits, it is on the screen already.
    const std::string awaited = c.ScreenEnd.empty() ? "" : ReportLine(5, "0001:0040");
    EXPECT_TRUE(WaitUntilAsleep(run, [&] {
      return ReadWholeFile(screenPath).find(awaited) != std::string::npos;
    })) << "the run did not wait";
    ::kill(run, c.Signal);
    const std::optional<int> exitCode = WaitForEnd(run);
    ASSERT_TRUE(exitCode.has_value()) << "the stopped run did not end";
    EXPECT_EQ(*exitCode, c.ExitCode);
    const std::string screen = c.ScreenFull ? screenPipe.Received() : ReadWholeFile(screenPath);
    if (c.ScreenFull) {
      EXPECT_EQ(screen, "");  // nothing got through
    } else {
      ASSERT_GE(screen.size(), c.ScreenEnd.size());
      EXPECT_EQ(screen.substr(screen.size() - c.ScreenEnd.size()), c.ScreenEnd);
    }
    EXPECT_EQ(c.ErrorsFull ? errorsPipe.Received() : ReadWholeFile(errorsPath), c.Errors);
    ::unlink(screenPath.c_str());
    ::unlink(errorsPath.c_str());
    EXPECT_TRUE(TakeSnapshot(board) == before) << "the directory changed";
    // The next run gets the lock and its lists.
    if (c.FailAtAllList) {
      ASSERT_EQ(::rmdir(board.PathOf("all.lst").c_str()), 0);
    }
    const RunResult next = RunBinary(board, {});
    EXPECT_EQ(next.ExitCode, 0) << next.Errors;
  }
}

TEST(StopTest, AStopEndsARunWhoseTerminalIsNotReadWhileTheListsAreWritten) {
  // A terminal whose reader has stopped (as with Ctrl-S): its buffer full but for 8 KB, so that
  // the run waits part way through its record counter, with the lock taken and the lists' temporary
  // files made. The terminal is not read until the run has ended: the stop gives up the output
  // (no "^C" gets through), and the run ends and cleans up.
  constexpr int Records = 30000;
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(platform::SignalName(signal));
    BoardDirectory board;
    testing_support::WriteGeneratedBoard(board, Records);
    ASSERT_EQ(RunBinary(board, EarlierOptions).ExitCode, 0);
    const DirectorySnapshot before = TakeSnapshot(board);
    testing_support::TerminalRun terminal(board, {}, {.Term = "xterm", .Raw = true, .Room = 8192});
    EXPECT_TRUE(terminal.WaitUntilBlocked());
    EXPECT_TRUE(HasTemporaryFile(board));
    terminal.Signal(signal);
    EXPECT_TRUE(terminal.EndsUnread(EndDeadline)) << "the stopped run did not end";
    const testing_support::TerminalResult run = terminal.Finish();
    ASSERT_FALSE(run.TimedOut);
    ASSERT_TRUE(WIFEXITED(run.Status)) << "ended by signal " << WTERMSIG(run.Status);
    EXPECT_EQ(WEXITSTATUS(run.Status), signal == SIGINT ? 255 : 128 + signal);
    EXPECT_NE(run.Screen.find("Writing record number:"), std::string::npos);
    EXPECT_EQ(run.Screen.find("^C"), std::string::npos);
    EXPECT_EQ(run.Screen.find("Finished!"), std::string::npos);
    EXPECT_EQ(run.Errors, StopLine(signal));
    EXPECT_TRUE(TakeSnapshot(board) == before) << "the directory changed";
    const RunResult next = RunBinary(board, {});
    EXPECT_EQ(next.ExitCode, 0) << next.Errors;
  }
}

TEST(StopTest, AStopEndsTheReadingOfAnOptionFileWithoutEnd) {
  // ROSTER.CFG a sparse file of a tebibyte: one line of zeros that takes an hour to read. Once
  // the run has read 16 MiB of it, the signal comes; the run ends before anything else is read or
  // shown (the break shows only "^C").
  struct Case {
    int Signal;
    int ExitCode;
    std::string Screen;
  } cases[] = {{SIGTERM, 143, ""}, {SIGINT, 255, "^C\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::SignalName(c.Signal));
    BoardDirectory board;
    WriteBoardWithEarlierLists(board);
    // The snapshot is taken without the option file, which is too big to be held.
    const DirectorySnapshot before = TakeSnapshot(board);
    const int file = ::open(board.PathOf("ROSTER.CFG").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::ftruncate(file, off_t{1} << 40), 0) << std::strerror(errno);
    ::close(file);
    const std::string screenPath = board.Path() + ".stopped.out";
    const std::string errorsPath = board.Path() + ".stopped.err";
    const int screen = ::open(screenPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t run = testing_support::StartBinary(board, {}, {}, screen, errors);
    ::close(screen);
    ::close(errors);
    // The bytes the run has read, from /proc: past 16 MiB it is inside ROSTER.CFG (the program's
    // start reads a few hundred KB at most, with the sanitizers' own reading of /proc).
    constexpr long long Inside = 16LL << 20;
    const auto bytesRead = [&] {
      const std::string io = ReadWholeFile("/proc/" + std::to_string(run) + "/io");
      const std::size_t at = io.find("rchar: ");
      return at == std::string::npos ? 0LL : std::atoll(io.c_str() + at + 7);
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (bytesRead() < Inside && std::chrono::steady_clock::now() < until) ::usleep(10000);
    EXPECT_GE(bytesRead(), Inside) << "the run did not get into ROSTER.CFG";
    ::kill(run, c.Signal);
    const std::optional<int> exitCode = WaitForEnd(run);
    ASSERT_TRUE(exitCode.has_value()) << "the stopped run did not end";
    EXPECT_EQ(*exitCode, c.ExitCode);
    EXPECT_EQ(ReadWholeFile(screenPath), c.Screen);
    EXPECT_EQ(ReadWholeFile(errorsPath), StopLine(c.Signal));
    ::unlink(screenPath.c_str());
    ::unlink(errorsPath.c_str());
    struct stat status {};
    ASSERT_EQ(::stat(board.PathOf("ROSTER.CFG").c_str(), &status), 0);
    EXPECT_EQ(status.st_size, off_t{1} << 40);
    ASSERT_EQ(::unlink(board.PathOf("ROSTER.CFG").c_str()), 0);
    EXPECT_TRUE(TakeSnapshot(board) == before) << "the directory changed";
  }
}

TEST(StopTest, ALineOfTheOptionFileReadWhileAStopCameIsNotUsed) {
  // In-process, the stop recorded during the open or the one read of ROSTER.CFG (as the signal
  // handler would): the run ends before it uses the file's first line, whose /N: value of no
  // accepted form would otherwise be warned of on standard error.
  struct Case {
    FaultOperation Operation;
    int Signal;
    int ExitCode;
    std::string Screen;
  } cases[] = {
      {FaultOperation::Open, SIGHUP, 129, ""},
      {FaultOperation::Read, SIGTERM, 143, ""},
      {FaultOperation::Read, SIGINT, 255, "^C\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::SignalName(c.Signal));
    BoardDirectory board;
    WriteBoardWithEarlierLists(board);
    board.Write("ROSTER.CFG", "/N:someday\r\n/H:Heading\r\n");
    const DirectorySnapshot before = TakeSnapshot(board);
    platform::ScopedFault fault({.Operation = c.Operation,
                                 .FileName = "ROSTER.CFG",
                                 .Effect = FaultEffect::Stop,
                                 .Signal = c.Signal});
    const RunResult run = RunInProcess(board, {});
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_EQ(run.Screen, c.Screen);
    EXPECT_EQ(run.Errors, StopLine(c.Signal));
    EXPECT_TRUE(TakeSnapshot(board) == before) << "the directory changed";
  }
}

TEST(StopTest, AFifoAsTheOptionFileIsRefusedAtOnce) {
  // A FIFO named ROSTER.CFG is opened without waiting for a writer, then refused as not a regular
  // file: the run ends by itself with 005, with no writer and with one that holds the FIFO open
  // and never writes. (A run that waited there would meet the time limit's SIGALRM.)
  for (bool writerHoldsIt : {false, true}) {
    SCOPED_TRACE(writerHoldsIt ? "a writer holds it open" : "no writer");
    BoardDirectory board;
    WriteBoardWithEarlierLists(board);
    ASSERT_EQ(::mkfifo(board.PathOf("ROSTER.CFG").c_str(), 0644), 0);
    // Opened for reading and writing, the FIFO does not wait for the other end.
    const int writer =
        writerHoldsIt ? ::open(board.PathOf("ROSTER.CFG").c_str(), O_RDWR | O_CLOEXEC) : -1;
    if (writerHoldsIt) {
      ASSERT_GE(writer, 0) << std::strerror(errno);
    }
    const DirectorySnapshot before = TakeSnapshot(board);
    const RunResult run = RunBinary(board, {}, {.TimeLimit = 5});
    if (writer >= 0) ::close(writer);
    EXPECT_EQ(run.ExitCode, 5);
    EXPECT_EQ(run.Screen, ReportLine(5, "0002:0020"));
    EXPECT_EQ(run.Errors, ErrorReportLine("cannot open ROSTER.CFG in " +
                                              std::filesystem::canonical(board.Path()).string() +
                                              ": it is not a regular file",
                                          5, "0002:0020"));
    EXPECT_TRUE(TakeSnapshot(board) == before) << "the directory changed";
  }
}

}  // namespace
