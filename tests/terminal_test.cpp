// The screen on a real pseudo-terminal: with TERM unset, empty or "dumb" a run writes plain lines
// and not one escape byte; with TERM naming a terminal it clears the screen and places the cursor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "test_support.h"

namespace {

using testing_support::BoardDirectory;

struct TerminalRun {
  int Status = -1;  // from waitpid
  std::string Output;
  bool TimedOut = false;
};

// Runs build/roster in the directory with a new pseudo-terminal as its controlling terminal,
// standard input and standard output, and TERM set to the value (nullptr: not set at all).
TerminalRun RunOnPseudoTerminal(const BoardDirectory& board, const char* term) {
  TerminalRun result;
  std::string slaveName;
  const int master = testing_support::OpenPseudoTerminal(slaveName);
  if (master < 0) return result;
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int slave = ::open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
    const int errors = ::open("/dev/null", O_WRONLY);
    if (slave < 0 || errors < 0) ::_exit(120);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(errors, STDERR_FILENO);
    ::close(slave);
    ::close(errors);
    ::close(master);
    if (term == nullptr ? ::unsetenv("TERM") != 0 : ::setenv("TERM", term, 1) != 0) ::_exit(121);
    if (::chdir(board.Path().c_str()) != 0) ::_exit(122);
    std::string binary = ROSTER_BINARY;
    char* argv[] = {binary.data(), nullptr};
    ::execv(binary.c_str(), argv);
    ::_exit(123);
  }
  // Read until the run has ended and the terminal holds nothing more.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 50) > 0 && (ready.revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got > 0) {
        result.Output.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
    }
    if (ended) break;
    ended = ::waitpid(child, &result.Status, WNOHANG) == child;
    if (!ended) ::usleep(10000);
  }
  if (!ended) {
    result.TimedOut = true;
    ::kill(child, SIGKILL);
    ::waitpid(child, &result.Status, 0);
  }
  ::close(master);
  return result;
}

TEST(TerminalTest, NoEscapeByteUnlessTermNamesATerminal) {
  BoardDirectory board;
  board.WriteBoard({testing_support::WorkedExampleRecord()}, roster::BoardConfig{});
  struct Case {
    const char* term;  // nullptr: not set
    bool escapes;
  } cases[] = {{nullptr, false}, {"", false}, {"dumb", false}, {"xterm", true}};
  for (const Case& c : cases) {
    const std::string name = c.term == nullptr ? "TERM unset" : "TERM=" + std::string(c.term);
    TerminalRun run = RunOnPseudoTerminal(board, c.term);
    ASSERT_FALSE(run.TimedOut) << name;
    ASSERT_TRUE(WIFEXITED(run.Status)) << name;
    EXPECT_EQ(WEXITSTATUS(run.Status), 0) << name << ":\n" << run.Output;
    EXPECT_NE(run.Output.find("Finished!"), std::string::npos) << name;
    EXPECT_EQ(run.Output.find('\x1b') != std::string::npos, c.escapes) << name << ":\n"
                                                                       << run.Output;
  }
}

}  // namespace
