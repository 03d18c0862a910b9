// Shared helpers of the tests: a temporary board directory, whole runs of the real binary (on
// files, pipes or a pseudo-terminal) or in-process with the console captured, whole files as byte
// strings, the run-time error report, and the check of a run whose sort failed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "board/records.h"
#include "sample_board/board_table.h"

namespace testing_support {

// The bytes of the file at that path, "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// The file at that path made to hold exactly these bytes (created, or cut and rewritten); throws
// std::runtime_error when it cannot be written.
void WriteWholeFile(const std::string& path, const std::string& bytes);

// Where a BoardDirectory is made: in the system's temporary folder itself (/tmp, which has the
// sticky bit), or in a directory of its own there, the tests' user's and closed to others' writes
// (0755), so that the board may be handed to another user without a run refusing the shared /tmp
// on the way to it.
enum class BoardPlace { InTemporaryFolder, InFolderOfItsOwn };

// A fresh directory under the system's temporary folder, removed with everything in it (and the
// folder of its own, where it has one).
class BoardDirectory {
 public:
  explicit BoardDirectory(BoardPlace place = BoardPlace::InTemporaryFolder);
  ~BoardDirectory();
  BoardDirectory(const BoardDirectory&) = delete;
  BoardDirectory& operator=(const BoardDirectory&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Writes fileinfo.dat and configwc.bbs.
  void WriteBoard(const std::vector<roster::FileInfoRecord>& records,
                  const roster::BoardConfig& config) const;

 private:
  std::string path_;
  std::string removed_;  // path_, or the folder of its own that holds it
};

// A fresh temporary directory made the current one for the object's life; the directory that
// was current before is restored, and the temporary one removed, at the end.
class WorkingDirectory {
 public:
  WorkingDirectory();
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  const BoardDirectory& Board() const { return board_; }

 private:
  BoardDirectory board_;
  std::string previous_;
};

struct RunResult {
  int ExitCode = -1;
  std::string Screen;  // what the run wrote to standard output
  std::string Errors;  // what it wrote to standard error
};

// Where the child's standard output goes.
enum class ScreenOutput {
  File,    // a file, read back into RunResult::Screen
  Closed,  // no descriptor 1 at all
  Full,    // /dev/full: every write fails with ENOSPC
  Broken   // a pipe whose reader has gone: every write fails with EPIPE
};

// How the child that becomes the program is set up.
struct Confinement {
  int OpenFileLimit = 0;         // 0: unchanged
  bool RemoveDirectory = false;  // run in a subdirectory that is removed before the start
  unsigned TimeLimit = 60;       // seconds; then SIGALRM ends the run (exit code 128 + 14)
  long FileSizeLimit = 0;        // bytes (RLIMIT_FSIZE); 0: unchanged
  long AddressSpaceLimit = 0;    // bytes (RLIMIT_AS); 0: unchanged
  ScreenOutput Output = ScreenOutput::File;
  bool NonBlockingOutput = false;  // standard output set not to wait (O_NONBLOCK)
  const char* Terminal = nullptr;  // TERM for the run; nullptr: as the tests have it
  bool TerminalUnset = false;      // TERM taken out of the run's environment (Terminal ignored)
  // Standard output, a terminal, made the controlling terminal of the run (in a session of its
  // own) and its standard input too.
  bool ControllingTerminal = false;
  // Run as this user and group (root only); 0: as the tests. The binary is opened before the
  // user changes, so that user needs no way through the directories of the build tree.
  unsigned User = 0;
  // With User: the run's group (0: the number of User) and one supplementary group (0: none).
  unsigned Group = 0;
  unsigned SupplementaryGroup = 0;
  // The program that starts the binary, found on PATH, and its arguments (strace and its options,
  // say): it is given the binary's path and the parameters after them. Empty: the binary itself.
  std::vector<std::string> StartedBy{};
};

// Runs build/roster in the directory with standard input from /dev/null, standard output to a
// file (so the screen is plain lines) or as the confinement says, standard error to a file, and
// no other descriptor inherited, so that descriptor numbers start at 3 for certain.
RunResult RunBinary(const BoardDirectory& directory, const std::vector<std::string>& parameters,
                    const Confinement& confinement = {});

// Starts build/roster in the directory with standard output and standard error on these
// descriptors, set up as RunBinary says; returns the child's process id.
pid_t StartBinary(const BoardDirectory& board, const std::vector<std::string>& parameters,
                  const Confinement& confinement, int screen, int errors);

// A run of the real binary that goes on while the test does other things. Its standard output is
// a pipe that the test reads when it asks (a run whose pipe is full waits); standard error goes to
// a file. A run still going when the object goes is killed.
class BackgroundRun {
 public:
  BackgroundRun(const BoardDirectory& board, const std::vector<std::string>& parameters,
                const Confinement& confinement = {});
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // Reads the screen until the text has come; false when the run ended (or its screen was closed)
  // first.
  bool ReadUntil(const std::string& text);
  // The reader goes away: the run's next screen write meets a pipe that no one reads.
  void CloseScreen();
  // Sends the signal; for SIGSTOP and SIGCONT returns 0 at once, else waits for the end and
  // returns the exit code (128 + the signal for a run that it ended).
  int Kill(int signal);
  // Reads the rest of the screen and waits for the end.
  RunResult Finish();

 private:
  pid_t process_ = -1;
  int screen_ = -1;
  std::string screenText_;
  std::string errorsPath_;
};

// Runs the program in this process, in the directory, with the console (and standard error)
// captured in plain-line mode. Restores the working directory afterwards.
RunResult RunInProcess(const BoardDirectory& directory, const std::vector<std::string>& parameters);

// A small file system of its own (tmpfs) of that many bytes, mounted on an empty directory of
// that path (a board directory, say) for the object's life, its top directory of mode 0700. Fill()
// then takes every byte left, so that every write there fails with ENOSPC. Root only: Mounted()
// tells whether it could be made.
class FullFileSystem {
 public:
  explicit FullFileSystem(const std::string& path, long bytes = 64 * 1024);
  ~FullFileSystem();
  FullFileSystem(const FullFileSystem&) = delete;
  FullFileSystem& operator=(const FullFileSystem&) = delete;
  bool Mounted() const { return mounted_; }
  void Fill() const;

 private:
  std::string path_;
  bool mounted_ = false;
};

// How a run on a pseudo-terminal is set up.
struct TerminalSetup {
  const char* Term = "xterm";  // TERM for the run; nullptr: not set at all
  // The terminal in raw mode: nothing echoed, added to or thrown away from what passes, but
  // Ctrl-C typed at it still raises SIGINT. Else it is as a new terminal comes (LF shown as
  // CR LF, say).
  bool Raw = false;
  // 0: the terminal's buffer starts empty. Else it is filled beforehand but for that many bytes,
  // so that the run waits on its screen once it has written them; the filler is not part of
  // TerminalResult::Screen.
  std::size_t Room = 0;
  bool NonBlockingOutput = false;  // the run's standard output set not to wait (O_NONBLOCK)
  unsigned TimeLimit = 60;         // seconds from the start; then the run is killed (TimedOut)
};

struct TerminalResult {
  int Status = -1;     // from waitpid
  std::string Screen;  // what the run wrote to the terminal
  std::string Errors;  // what it wrote to standard error (a file)
  bool TimedOut = false;
};

// A run of build/roster with a new pseudo-terminal as its controlling terminal, standard input
// and standard output, as RunBinary says otherwise. The test reads the terminal only in Finish,
// so a run that fills it waits there meanwhile. A run still going when the object goes is killed.
class TerminalRun {
 public:
  TerminalRun(const BoardDirectory& board, const std::vector<std::string>& parameters,
              const TerminalSetup& setup = {});
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // True once the run sleeps in three readings of its state 20 ms apart: a run that is not
  // read sleeps only on a full screen. False when it ended, or the time limit came, first.
  bool WaitUntilBlocked();
  // Sends the signal to the run.
  void Signal(int signal);
  // Types Ctrl-C at the terminal (SIGINT for the run unless the terminal is raw without ISIG).
  void TypeCtrlC();
  // Waits for the run's end, at most that long, without reading the terminal; true when it ended.
  // Finish then reads what the terminal holds.
  bool EndsUnread(std::chrono::milliseconds limit);
  // Reads the terminal until the run has ended and nothing more comes, then the result; kills
  // the run at the time limit.
  TerminalResult Finish();

 private:
  pid_t process_ = -1;
  int master_ = -1;
  int terminal_ = -1;   // the slave side, held open so that nothing written is lost at the end
  bool ended_ = false;  // the run has ended and its status is in status_
  int status_ = -1;
  std::size_t fillerLeft_ = 0;
  std::string errorsPath_;
  std::chrono::steady_clock::time_point deadline_;
};

// A symbolic link at path leading to target, and a second name at path for an existing file; a
// test failure when the system refuses.
void Symlink(const std::string& target, const std::string& path);
void HardLink(const std::string& existing, const std::string& path);

// The names in the directory, sorted (without "." and "..").
std::vector<std::string> DirectoryEntries(const std::string& path);

// A file of the source tree, by its path from the tree's top.
std::string ReadSourceFile(const std::string& relative);
// The bundled sample board (examples/sample-board.txt): six areas, forty files.
void WriteSampleBoard(const BoardDirectory& board);
// A generated board of that many records, dated around today.
void WriteGeneratedBoard(const BoardDirectory& board, int records);

std::string RecordBytes(const std::vector<roster::FileInfoRecord>& records);
std::string ConfigBytes(const roster::BoardConfig& config);

// Joins lines, each followed by CR LF, as the list files hold them.
std::string CrLfLines(const std::vector<std::string>& lines);
// Joins lines, each followed by LF, as the screen shows them off a terminal.
std::string PlainLines(const std::vector<std::string>& lines);

// "Runtime error 005 at 0001:0040": the report of a run-time error, its number in three digits
// and where the run was, as the screen and standard error both carry it.
std::string RuntimeError(int failure, const std::string& location);
// The screen's last line after a run-time error: the report and a full stop, LF ended.
std::string ReportLine(int failure, const std::string& location);
// Standard error's line after a run-time error: "roster: ", what failed, and the report in
// parentheses, LF ended, as in "roster: cannot replace all.lst: Is a directory (Runtime error 005
// at 0001:0040)".
std::string ErrorReportLine(const std::string& what, int failure, const std::string& location);

// The options of the earlier run whose lists stand in a board before the run under test, so that
// they differ from the run's own: three lines, a new-since list from 1980, a heading of their own.
extern const std::vector<std::string> EarlierOptions;

// The screen text with the "Processing time: " value replaced by "<time>".
std::string MaskProcessingTime(const std::string& screen);

// The eight heading lines and the two closing lines of a list (CR LF ended).
std::string ListHeading(const std::string& heading, const std::string& phoneMessage);
std::string ListClosing();

// The bundled sample board (examples/sample-board.txt): six areas, forty files.
sample_board::BoardTable SampleBoard();

// The sample board with two files more, for the pages: a description drawn in code page 437 box
// characters, uploaded today (so on every page), and one that holds markup, from 1999 (only on
// all.html).
sample_board::BoardTable PageTextBoard();

// The entry of the lists' worked example: LISTER.ZIP in area C, uploaded 03/12/89 by Test Caller.
roster::FileInfoRecord WorkedExampleRecord();

// Every entry of a directory with what it holds ("file:" and a regular file's bytes, "link:" and a
// link's target, "directory", "other"), to show that a run changed nothing there.
using DirectorySnapshot = std::map<std::string, std::string>;
DirectorySnapshot TakeSnapshot(const BoardDirectory& directory);
DirectorySnapshot TakeSnapshot(const std::string& path);

// A run whose sort failed: exit code 99, "Sort failed: " and the reason on a line of its own, no
// run-time error report, no "Finished!", the reason on standard error, and the directory exactly
// as it was before the run: the lists of the run before it stay, none is made.
void ExpectSortFailure(const BoardDirectory& directory, const DirectorySnapshot& before,
                       const RunResult& run, const std::string& reason);

}  // namespace testing_support
