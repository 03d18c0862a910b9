// Temporary board directories, whole files, runs of the program (on files, a pipe or a
// pseudo-terminal), expected list texts and reports, and the check of a failed sort for the tests.
#include "test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/console/console.h"
#include "run/driver.h"
#include "sample_board/board_dates.h"
#include "sample_board/board_generator.h"
#include "sample_board/board_table.h"

namespace testing_support {

// Reads to the end of the stream without asking for a size, so it also works on /proc files, which
// report a size of 0. A file that cannot be opened gives an empty string and no error; TakeFile
// and ProcessState rely on that.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checked after the close, so bytes that were still buffered and failed to reach the disk also
  // raise the error.
  if (!out) throw std::runtime_error("cannot write " + path);
}

// path_ is the board and removed_ is what the destructor deletes. They are the same folder for
// InTemporaryFolder; otherwise the board is a subfolder of removed_.
BoardDirectory::BoardDirectory(BoardPlace place) {
  std::string pattern = (std::filesystem::temp_directory_path() / "roster-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer with a
  // terminating zero.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = removed_ = buffer.data();
  if (place == BoardPlace::InTemporaryFolder) return;
  path_ = removed_ + "/board";
  // mkdtemp makes its folder with mode 0700. The outer folder is opened to 0755 so that other
  // users can pass through it, while the board itself stays private to its owner.
  if (::chmod(removed_.c_str(), 0755) != 0 || ::mkdir(path_.c_str(), 0700) != 0)
    throw std::runtime_error("cannot make " + path_);
}

BoardDirectory::~BoardDirectory() {
  std::error_code ignored;
  // Give back write permission first, in case a test made something read-only.
  for (auto& entry : std::filesystem::recursive_directory_iterator(removed_, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  // Removes removed_, not path_, so that the outer folder goes along with a board that lies inside
  // it.
  std::filesystem::remove_all(removed_, ignored);
}

void BoardDirectory::Write(const std::string& name, const std::string& bytes) const {
  WriteWholeFile(PathOf(name), bytes);
}

std::string BoardDirectory::Read(const std::string& name) const {
  return ReadWholeFile(PathOf(name));
}

bool BoardDirectory::Exists(const std::string& name) const {
  std::error_code ignored;
  // symlink_status looks at the link itself, so a symbolic link whose target is missing still
  // counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(PathOf(name), ignored));
}

void BoardDirectory::WriteBoard(const std::vector<roster::FileInfoRecord>& records,
                                const roster::BoardConfig& config) const {
  Write("fileinfo.dat", RecordBytes(records));
  Write("configwc.bbs", ConfigBytes(config));
}

WorkingDirectory::WorkingDirectory() : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(board_.Path());
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  // Members are destroyed after this body, so the process has already left the board's directory
  // when board_ goes.
  std::filesystem::current_path(previous_, ignored);
}

// Returns the child's process id at once, without waiting; the caller still owns screen and errors
// and must close its copies. The child reports a failed setup step by its exit code: 120
// directory, 121 descriptors, 122 program start, 123 limits, 124 user or groups, 125 controlling
// terminal, 126 opening the binary.
pid_t StartBinary(const BoardDirectory& board, const std::vector<std::string>& parameters,
                  const Confinement& confinement, int screen, int errors) {
  std::string gone = board.PathOf("gone");
  struct stat built {};
  // Checked before the fork, because a test failure added in the child would be lost with it. The
  // run is still started, and the message explains why it then ends early.
  if (confinement.User != 0 &&
      (::stat(ROSTER_BINARY, &built) != 0 || (built.st_mode & S_IXOTH) == 0))
    ADD_FAILURE() << ROSTER_BINARY << " may not be executed by other users (a umask of 077 at "
                  << "the build?), so a run as user " << confinement.User << " cannot start";
  pid_t child = ::fork();
  if (child != 0) return child;
  // The child enters a directory and then removes it, so the run starts in a current directory
  // that no longer has a name.
  if (confinement.RemoveDirectory) {
    if (::mkdir(gone.c_str(), 0755) != 0 || ::chdir(gone.c_str()) != 0 ||
        ::rmdir(gone.c_str()) != 0)
      ::_exit(120);
  } else if (::chdir(board.Path().c_str()) != 0) {
    ::_exit(120);
  }
  // With a controlling terminal the run also reads its input from that terminal; otherwise input
  // is at its end from the start.
  int in = confinement.ControllingTerminal ? screen : ::open("/dev/null", O_RDONLY);
  if (screen < 0 || errors < 0 || in < 0) ::_exit(121);
  ::dup2(in, STDIN_FILENO);
  ::dup2(screen, STDOUT_FILENO);
  ::dup2(errors, STDERR_FILENO);
  // Drops whatever else was inherited from the test process, such as a pipe end that would keep a
  // reader from seeing the end of the output. The three copies made by dup2 stay open, since dup2
  // does not carry over O_CLOEXEC.
  for (int descriptor = 3; descriptor < 1024; ++descriptor) ::close(descriptor);
  // A terminal can become the controlling one just for a session leader that has none yet, so
  // setsid must come before TIOCSCTTY.
  if (confinement.ControllingTerminal &&
      (::setsid() < 0 || ::ioctl(STDOUT_FILENO, TIOCSCTTY, 0) != 0))
    ::_exit(125);
  // The binary opened below then lands on the free descriptor 1, and its O_CLOEXEC closes it again
  // as the program starts, so the run really begins without standard output.
  if (confinement.Output == ScreenOutput::Closed) ::close(STDOUT_FILENO);
  // The flag belongs to the open file description, so the caller's own descriptor for the same
  // opening becomes non-blocking too.
  if (confinement.NonBlockingOutput) ::fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK);
  if (confinement.TerminalUnset) {
    ::unsetenv("TERM");
  } else if (confinement.Terminal != nullptr) {
    ::setenv("TERM", confinement.Terminal, 1);
  }
  // The binary is opened while the run is still the tests' user, and started by its descriptor:
  // a user set below needs the right to execute the file but none to pass the directories that
  // lead to it (a build tree in a home directory of mode 0700, say). The descriptor, the first
  // free one, is closed as the program starts.
  const int program = ::open(ROSTER_BINARY, O_RDONLY | O_CLOEXEC);
  if (program < 0) ::_exit(126);
  // A value of zero or less leaves the inherited limit alone. Just the soft limit is changed, and
  // a value above the hard limit ends the child with 123.
  auto limit = [](int resource, long value) {
    if (value <= 0) return;
    rlimit setting{};
    ::getrlimit(resource, &setting);
    setting.rlim_cur = static_cast<rlim_t>(value);
    if (::setrlimit(resource, &setting) != 0) ::_exit(123);
  };
  // The limits come after the descriptors are set up and the binary is open, so that a low limit
  // on open files cannot make the setup itself fail.
  limit(RLIMIT_NOFILE, confinement.OpenFileLimit);
  limit(RLIMIT_FSIZE, confinement.FileSizeLimit);
  limit(RLIMIT_AS, confinement.AddressSpaceLimit);
  if (confinement.User != 0) {
    // Without a group of its own the run gets the group whose number equals the user's.
    const gid_t group = confinement.Group != 0 ? confinement.Group : confinement.User;
    const gid_t supplementary = confinement.SupplementaryGroup;
    // Groups first and the user last: after setuid the process no longer has the right to change
    // its groups. A count of 0 clears the supplementary groups inherited from the tests' user.
    if (::setgroups(supplementary != 0 ? 1 : 0, &supplementary) != 0 || ::setgid(group) != 0 ||
        ::setuid(confinement.User) != 0)
      ::_exit(124);
  }
  ::alarm(confinement.TimeLimit);
  // The words of StartedBy come before the binary: StartedBy {"a", "b"} with the parameter "/L:3"
  // runs a with the arguments b, the binary's path and /L:3.
  std::vector<std::string> arguments = confinement.StartedBy;
  arguments.push_back(ROSTER_BINARY);
  arguments.insert(arguments.end(), parameters.begin(), parameters.end());
  // The pointers lead into the strings of arguments, which must not be changed or grown from here
  // on. The null pointer added last marks the end for exec.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // A starting program is looked up in PATH and is handed the binary's path, not the open
  // descriptor, so it has to reach the binary by itself.
  if (confinement.StartedBy.empty()) {
    ::fexecve(program, argv.data(), environ);
  } else {
    ::execvp(argv[0], argv.data());
  }
  ::_exit(122);
}

namespace {

// Reading or removing a missing file is not an error here, so a run that had no output file, as
// with ScreenOutput::Full, simply gives empty text.
std::string TakeFile(const std::string& path) {
  std::string bytes = ReadWholeFile(path);
  std::filesystem::remove(path);
  return bytes;
}

// Follows the shell's convention: exit code 5 stays 5, and an end by SIGKILL (9) becomes 137.
int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// Runs the binary to its end and collects both outputs. They go to files, so a run with much
// output does not have to wait for a reader.
RunResult RunBinary(const BoardDirectory& board, const std::vector<std::string>& parameters,
                    const Confinement& confinement) {
  // Both files lie beside the board directory, not in it, so they do not show up in a snapshot of
  // the board.
  std::string outputPath = board.Path() + ".out";
  std::string errorsPath = board.Path() + ".err";
  int screen = -1;
  // Every write to /dev/full fails with "no space left on device", as on a full disk.
  if (confinement.Output == ScreenOutput::Full) {
    screen = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  } else if (confinement.Output == ScreenOutput::Broken) {
    int ends[2];
    // With the read end closed at once, the run's first write meets a broken pipe.
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      ::close(ends[0]);
      screen = ends[1];
    }
  } else {
    screen = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_t child = StartBinary(board, parameters, confinement, screen, errors);
  if (screen >= 0) ::close(screen);
  if (errors >= 0) ::close(errors);
  // This wait has no deadline of its own; a run that hangs is ended by the alarm that StartBinary
  // set from TimeLimit.
  int status = 0;
  ::waitpid(child, &status, 0);
  RunResult result;
  result.ExitCode = ExitCodeOf(status);
  result.Screen = TakeFile(outputPath);
  result.Errors = TakeFile(errorsPath);
  return result;
}

// Standard output goes through a pipe, so that a test can follow the run while it works; standard
// error goes to a file that Finish reads.
BackgroundRun::BackgroundRun(const BoardDirectory& board,
                             const std::vector<std::string>& parameters,
                             const Confinement& confinement)
    : errorsPath_(board.Path() + ".err") {
  int pipeEnds[2] = {-1, -1};
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int errors = ::open(errorsPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The test's own copy of the write end is closed right after the start. If it stayed open,
  // ReadUntil would wait for good instead of seeing the end of the output.
  process_ = StartBinary(board, parameters, confinement, pipeEnds[1], errors);
  ::close(pipeEnds[1]);
  if (errors >= 0) ::close(errors);
  screen_ = pipeEnds[0];
}

BackgroundRun::~BackgroundRun() {
  // Finish sets process_ to -1 once the run is reaped, so just a run that was not finished is
  // killed here.
  if (process_ > 0) {
    ::kill(process_, SIGKILL);
    ::waitpid(process_, nullptr, 0);
  }
  CloseScreen();
  std::filesystem::remove(errorsPath_);
}

// Searches everything received so far, so text that arrived during an earlier call is found
// without reading. It blocks without a deadline while the run is silent, and returns false at the
// end of the output or on a read error.
bool BackgroundRun::ReadUntil(const std::string& text) {
  char buffer[4096];
  while (screenText_.find(text) == std::string::npos) {
    if (screen_ < 0) return false;
    ssize_t got = ::read(screen_, buffer, sizeof buffer);
    if (got <= 0) return false;
    screenText_.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

void BackgroundRun::CloseScreen() {
  if (screen_ >= 0) ::close(screen_);
  screen_ = -1;
}

// Signals and then waits for the end. The result is the run's own exit code if it handles the
// signal, otherwise 128 plus the signal's number, and -1 if there is no run left to signal.
int BackgroundRun::Kill(int signal) {
  if (process_ <= 0) return -1;
  ::kill(process_, signal);
  // Stopping or continuing does not end the run, so waiting for its end here would hang; the run
  // stays available for further calls.
  if (signal == SIGSTOP || signal == SIGCONT) return 0;
  RunResult result = Finish();
  return result.ExitCode;
}

RunResult BackgroundRun::Finish() {
  // The pipe is emptied before the wait, since a run blocked on a full pipe could not end. Looking
  // for a zero byte reads on to the end as long as the output contains none.
  if (screen_ >= 0) ReadUntil(std::string(1, '\0'));  // everything, to the end
  CloseScreen();
  int status = 0;
  if (process_ > 0) ::waitpid(process_, &status, 0);
  process_ = -1;
  RunResult result;
  result.ExitCode = ExitCodeOf(status);
  result.Screen = screenText_;
  result.Errors = TakeFile(errorsPath_);
  return result;
}

// Runs the program's code inside the test process, so faults that a test sets up there, such as a
// platform::ScopedFault, take effect in the run.
RunResult RunInProcess(const BoardDirectory& directory,
                       const std::vector<std::string>& parameters) {
  // The current directory belongs to the whole test process, so it is changed just for the run and
  // then put back.
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(directory.Path());
  // The capture has to start before the run; the two capture calls after it fetch what the run
  // wrote.
  platform::StartConsoleCaptured(platform::ConsoleMode::PlainLines);
  RunResult result;
  result.ExitCode = roster::RunRoster(parameters);
  result.Screen = platform::ConsoleCapture();
  result.Errors = platform::StandardErrorCapture();
  std::filesystem::current_path(previous);
  return result;
}

FullFileSystem::FullFileSystem(const std::string& path, long bytes) : path_(path) {
  std::error_code ignored;
  std::filesystem::create_directories(path_, ignored);
  // Its top directory as private as the board directory it covers: a tmpfs comes with 1777,
  // which a run refuses as a directory that others may write.
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  // A mount that is refused, for instance for lack of privilege, is recorded in mounted_ and not
  // reported here.
  mounted_ = ::mount("roster-full", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

void FullFileSystem::Fill() const {
  // One file takes every byte there is: whole blocks first, then single bytes.
  int filler = ::open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string block(4096, 'f');
  while (filler >= 0 && ::write(filler, block.data(), block.size()) > 0) {
  }
  // A whole block can be refused while a few bytes still fit, so the rest is used up byte by byte
  // until a write fails.
  while (filler >= 0 && ::write(filler, block.data(), 1) > 0) {
  }
  if (filler >= 0) ::close(filler);
}

FullFileSystem::~FullFileSystem() {
  // MNT_DETACH takes the file system out of the tree even while something still uses it.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

namespace {

// A new pseudo-terminal: the descriptor of its master side, with the name of its terminal (the
// slave side) in slaveName; -1, with a test failure added, when none can be had.
int OpenPseudoTerminal(std::string& slaveName) {
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  char name[128] = {};
  // The order matters: the slave side can be opened once grantpt and unlockpt have succeeded on
  // the master.
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
      ::ptsname_r(master, name, sizeof name) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
    if (master >= 0) ::close(master);
    return -1;
  }
  slaveName = name;
  return master;
}

// The state letter of a process from /proc (R running, S sleeping, Z ended, ...), or 0.
char ProcessState(pid_t process) {
  const std::string text = ReadWholeFile("/proc/" + std::to_string(process) + "/stat");
  // Searching from the back copes with a command name that itself contains a parenthesis: in "12
  // (a) b) S 1" the last one is at index 8 and the state at index 10.
  const std::size_t end = text.rfind(')');  // the state follows the command name in parentheses
  return end != std::string::npos && end + 2 < text.size() ? text[end + 2] : '\0';
}

}  // namespace

// Prepares the terminal completely before the run starts. The early returns add a test failure and
// start no run, which is why the other methods check process_ or master_ first.
TerminalRun::TerminalRun(const BoardDirectory& board, const std::vector<std::string>& parameters,
                         const TerminalSetup& setup)
    : errorsPath_(board.Path() + ".terminal.err"),
      deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(setup.TimeLimit)) {
  std::string slaveName;
  master_ = OpenPseudoTerminal(slaveName);
  if (master_ < 0) return;
  // The test keeps the slave side open as long as the object lives. Otherwise reads from the
  // master would fail once the run, as its last user, had ended.
  terminal_ = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal_ < 0) {
    ADD_FAILURE() << "cannot open " << slaveName << ": " << std::strerror(errno);
    return;
  }
  if (setup.Raw) {
    termios mode{};
    ::tcgetattr(terminal_, &mode);
    ::cfmakeraw(&mode);
    // cfmakeraw turns signal keys off. ISIG brings them back, so a typed Ctrl-C still raises
    // SIGINT, and NOFLSH stops that signal from discarding output not yet read.
    mode.c_lflag |= ISIG | NOFLSH;
    ::tcsetattr(terminal_, TCSANOW, &mode);
  }
  if (setup.Room != 0) {
    // Fill the terminal's buffer through a second opening that does not wait, then make room.
    const int filler = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A separate opening is needed because O_NONBLOCK holds for one opening; terminal_, which the
    // run gets, keeps waiting when the buffer is full.
    if (filler < 0) {
      ADD_FAILURE() << "cannot open " << slaveName << ": " << std::strerror(errno);
      return;
    }
    std::size_t filled = 0;
    const std::string block(256, '.');
    for (ssize_t put; (put = ::write(filler, block.data(), block.size())) > 0;)
      filled += static_cast<std::size_t>(put);
    ::close(filler);
    std::size_t skipped = 0;
    char buffer[4096];
    // Reading from the master frees space for the run. With Room 8192 and, say, 10240 bytes
    // filled, two reads of 4096 make the room and 2048 filler bytes stay ahead of the run's
    // output.
    while (skipped < std::min(setup.Room, filled)) {
      const ssize_t got = ::read(master_, buffer, std::min(sizeof buffer, setup.Room - skipped));
      if (got <= 0) break;
      skipped += static_cast<std::size_t>(got);
    }
    // Finish cuts this many bytes from the front of what it receives.
    fillerLeft_ = filled - skipped;
  }
  const int errors = ::open(errorsPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The run's own alarm is only a last resort: Finish kills it at the time limit.
  process_ = StartBinary(board, parameters,
                         {.TimeLimit = setup.TimeLimit + 30,
                          .NonBlockingOutput = setup.NonBlockingOutput,
                          .Terminal = setup.Term,
                          .TerminalUnset = setup.Term == nullptr,
                          .ControllingTerminal = true},
                         terminal_, errors);
  if (errors >= 0) ::close(errors);
}

TerminalRun::~TerminalRun() {
  // A run that EndsUnread has already reaped must not be signalled: its process id may belong to
  // another process by now.
  if (process_ > 0 && !ended_) {
    ::kill(process_, SIGKILL);
    ::waitpid(process_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (terminal_ >= 0) ::close(terminal_);
  std::error_code ignored;
  std::filesystem::remove(errorsPath_, ignored);
}

// Takes the run as blocked after three sleeping readings in a row, about 60 ms, so that a short
// sleep does not count. Returns false when the run has ended or the time limit passed first.
bool TerminalRun::WaitUntilBlocked() {
  if (process_ <= 0) return false;
  for (int sleeping = 0; std::chrono::steady_clock::now() < deadline_;) {
    ::usleep(20000);
    const char state = ProcessState(process_);
    if (state == '\0' || state == 'Z') return false;
    // One reading in any other state starts the count again: S, S, R, S, S, S succeeds at the
    // sixth reading.
    sleeping = state == 'S' ? sleeping + 1 : 0;
    if (sleeping == 3) return true;
  }
  return false;
}

void TerminalRun::Signal(int signal) {
  if (process_ > 0) ::kill(process_, signal);
}

// Writes the byte that the key sends, and the terminal turns it into SIGINT for its foreground
// process group. Signal, in contrast, goes straight to the process.
void TerminalRun::TypeCtrlC() {
  const char ctrlC = 3;
  if (master_ < 0 || ::write(master_, &ctrlC, 1) != 1) ADD_FAILURE() << "could not type Ctrl-C";
}

// Waits for the end without reading from the master, so a run that needs its output taken cannot
// finish. The status is kept in status_ and ended_ for Finish, because a process can be reaped
// just once.
bool TerminalRun::EndsUnread(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (process_ > 0 && !ended_ && std::chrono::steady_clock::now() < until) {
    ended_ = ::waitpid(process_, &status_, WNOHANG) == process_;
    if (!ended_) ::usleep(10000);
  }
  return ended_;
}

// Reads the terminal while waiting for the end, since a run blocked on a full terminal could not
// finish. A run that outlasts the deadline is killed and marked TimedOut.
TerminalResult TerminalRun::Finish() {
  TerminalResult result;
  if (process_ <= 0) return result;
  std::string received;
  // Starts from what EndsUnread may have found, so a run already reaped is not waited for again.
  bool ended = ended_;
  result.Status = status_;
  while (std::chrono::steady_clock::now() < deadline_) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, 50) > 0 && (ready.revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got > 0) {
        received.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
    }
    // The loop polls once more after the end is noticed, so output written just before the exit is
    // still collected. A poll of 50 ms with nothing to read then ends it.
    if (ended) break;  // nothing more came after the end
    ended = ::waitpid(process_, &result.Status, WNOHANG) == process_;
    if (!ended) ::usleep(10000);
  }
  if (!ended) {
    result.TimedOut = true;
    ::kill(process_, SIGKILL);
    ::waitpid(process_, &result.Status, 0);
  }
  process_ = -1;
  // min keeps substr within range when less than the filler arrived: 2048 expected and 2000
  // received gives an empty screen instead of an exception.
  result.Screen = received.substr(std::min(fillerLeft_, received.size()));
  result.Errors = TakeFile(errorsPath_);
  return result;
}

// A failed ASSERT in a helper returns from the helper alone; the calling test is marked as failed
// but goes on.
void Symlink(const std::string& target, const std::string& path) {
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path << ": " << std::strerror(errno);
}

void HardLink(const std::string& existing, const std::string& path) {
  ASSERT_EQ(::link(existing.c_str(), path.c_str()), 0) << path << ": " << std::strerror(errno);
}

std::vector<std::string> DirectoryEntries(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(path, ignored))
    names.push_back(entry.path().filename().string());
  // The file system lists entries in no fixed order; sorting makes the results comparable. A
  // directory that cannot be read gives an empty list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadSourceFile(const std::string& relative) {
  return ReadWholeFile(std::string(ROSTER_SOURCE_DIR) + "/" + relative);
}

void WriteSampleBoard(const BoardDirectory& board) {
  sample_board::WriteBoardFiles(SampleBoard(), board.Path());
}

void WriteGeneratedBoard(const BoardDirectory& board, int records) {
  sample_board::WriteBoardFiles(
      sample_board::GenerateBoard(records, 1988, sample_board::LocalToday()), board.Path());
}

// The file's bytes are the records' memory images one after another, so a change to the layout of
// FileInfoRecord changes the test files as well.
std::string RecordBytes(const std::vector<roster::FileInfoRecord>& records) {
  std::string bytes(records.size() * sizeof(roster::FileInfoRecord), '\0');
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
  return bytes;
}

std::string ConfigBytes(const roster::BoardConfig& config) {
  std::string bytes(sizeof config, '\0');
  std::memcpy(bytes.data(), &config, sizeof config);
  return bytes;
}

// The last line gets its line end too, and an empty list gives an empty text.
std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string PlainLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Pads the number to three digits: failure 5 at "0001:0040" gives "Runtime error 005 at
// 0001:0040".
std::string RuntimeError(int failure, const std::string& location) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", failure);
  return "Runtime error " + std::string(number) + " at " + location;
}

std::string ReportLine(int failure, const std::string& location) {
  return RuntimeError(failure, location) + ".\n";
}

// The same error text as in ReportLine, but in parentheses after the cause and without the full
// stop.
std::string ErrorReportLine(const std::string& what, int failure, const std::string& location) {
  return "roster: " + what + " (" + RuntimeError(failure, location) + ")\n";
}

const std::vector<std::string> EarlierOptions = {"/L:3", "/N:01/01/80", "/H:Earlier lists"};

// Replaces the time, which differs from run to run, so that whole screens can be compared. Text
// without the label, or with fewer than 11 characters after it, comes back unchanged.
std::string MaskProcessingTime(const std::string& screen) {
  const std::string label = "Processing time: ";
  const std::size_t timeLength = 11;  // HH:MM:SS.hh
  std::string masked = screen;
  std::size_t at = masked.find(label);
  if (at != std::string::npos && at + label.size() + timeLength <= masked.size())
    masked.replace(at + label.size(), timeLength, "<time>");
  return masked;
}

std::string ListHeading(const std::string& heading, const std::string& phoneMessage) {
  auto centred = [](const std::string& text) {
    // "Earlier lists" has 13 characters, so it gets (80 - 13) / 2 = 33 spaces. The size is cast to
    // int so that a text longer than 80 gives a negative number, which max raises to one space,
    // instead of wrapping round.
    int spaces = std::max(1, (80 - static_cast<int>(text.size())) / 2);
    return std::string(static_cast<std::size_t>(spaces), ' ') + text;
  };
  return CrLfLines({" ", centred(heading), " ", centred(phoneMessage), " ",
                    "              Files with **** under DESC are password protected.",
                    "                    =======================================", " "});
}

std::string ListClosing() {
  return CrLfLines({" ", "                    ======================================="});
}

sample_board::BoardTable SampleBoard() {
  return sample_board::ParseBoardTable(ReadSourceFile("examples/sample-board.txt"));
}

// Adds two records to the sample board whose texts are hard to show on a page: one with bytes
// above 7F, one with markup, an ampersand and quotes.
sample_board::BoardTable PageTextBoard() {
  sample_board::BoardTable table = SampleBoard();
  // Computed at each call, so the first added record counts as uploaded on the day the test runs.
  const std::string today = sample_board::BoardDateText(sample_board::LocalToday());
  table.Records.push_back(
      sample_board::MakeRecord({.Area = "A",
                                .FileName = "BOXART.ZIP",
                                .UploadDate = today,
                                .Size = 2048,
                                .Description1 = "\xC9\xCD\xCD Box art \xCD\xCD\xBB",
                                .Description2 = "\xC8\xCD\xCD\xCD\xCD\xBC"}));
  table.Records.push_back(
      sample_board::MakeRecord({.Area = "B",
                                .FileName = "MARKUP.TXT",
                                .UploadDate = "07/04/99",
                                .Size = 512,
                                .Description1 = "<script>alert('caught')</script>",
                                .Description2 = "<b>bold</b> & \"quoted\""}));
  return table;
}

roster::FileInfoRecord WorkedExampleRecord() {
  return sample_board::MakeRecord({.Area = "C",
                                   .FileName = "LISTER.ZIP",
                                   .UploadDate = "03/12/89",
                                   .Size = 45056,
                                   .Downloads = 7,
                                   .LastDownload = "03/18/89",
                                   .Description1 = "Sorted file lister",
                                   .Description2 = "Needs 256K, runs on any PC",
                                   .UploadedBy = "Test Caller"});
}

DirectorySnapshot TakeSnapshot(const BoardDirectory& directory) {
  return TakeSnapshot(directory.Path());
}

// Maps each name to its kind and content, so two snapshots compare with ==. It does not descend
// into subdirectories or record modes and times, so changes there go unnoticed.
DirectorySnapshot TakeSnapshot(const std::string& directory) {
  DirectorySnapshot snapshot;
  for (const std::string& name : DirectoryEntries(directory)) {
    const std::string path = directory + "/" + name;
    struct stat status {};
    // lstat does not follow links, so a link is recorded as a link. An entry that vanished after
    // the listing is left out.
    if (::lstat(path.c_str(), &status) != 0) continue;
    if (S_ISREG(status.st_mode)) {
      // The prefix keeps kinds apart: a file containing "x" is "file:x", a link to x is "link:x".
      snapshot[name] = "file:" + ReadWholeFile(path);
    } else if (S_ISLNK(status.st_mode)) {
      snapshot[name] = "link:" + std::filesystem::read_symlink(path).string();
    } else {
      snapshot[name] = S_ISDIR(status.st_mode) ? "directory" : "other";
    }
  }
  return snapshot;
}

// Checks all that a failed sort must show: exit code 99, the reason on both outputs, no other
// report and an unchanged directory. The snapshot in before has to be taken after the test's last
// own change to the directory.
void ExpectSortFailure(const BoardDirectory& directory, const DirectorySnapshot& before,
                       const RunResult& run, const std::string& reason) {
  EXPECT_EQ(run.ExitCode, 99) << run.Screen;
  // The line ends on both sides make the message a whole line of its own, with at least one line
  // end before it.
  EXPECT_NE(run.Screen.find("\nSort failed: " + reason + "\n"), std::string::npos) << run.Screen;
  EXPECT_EQ(run.Screen.find("Runtime error"), std::string::npos);
  EXPECT_EQ(run.Screen.find("Finished!"), std::string::npos);
  EXPECT_EQ(run.Errors, "roster: sort failed: " + reason + "; the lists were left as they were\n");
  EXPECT_TRUE(TakeSnapshot(directory) == before) << "the directory changed";
}

}  // namespace testing_support
