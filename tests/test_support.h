// Shared helpers of the tests: a temporary board directory, whole runs of the real binary or
// in-process with the console captured, file contents as byte strings, and the check of a run
// whose sort failed.
#pragma once

#include <string>
#include <vector>

#include "lister/board_files.h"

namespace testing_support {

// A fresh directory under the system's temporary folder, removed with everything in it.
class BoardDirectory {
 public:
  BoardDirectory();
  ~BoardDirectory();
  BoardDirectory(const BoardDirectory&) = delete;
  BoardDirectory& operator=(const BoardDirectory&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Writes fileinfo.dat and configwc.bbs.
  void WriteBoard(const std::vector<lister::FileInfoRecord>& records,
                  const lister::BoardConfig& config) const;

 private:
  std::string path_;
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
};

// How the child that becomes the program is set up.
struct Confinement {
  int OpenFileLimit = 0;         // 0: unchanged
  bool RemoveDirectory = false;  // run in a subdirectory that is removed before the start
  unsigned TimeLimit = 60;       // seconds; then SIGALRM ends the run (exit code 128 + 14)
};

// Runs build/roster in the directory with standard input from /dev/null, standard output to a
// file (so the screen is plain lines), and no other descriptor inherited, so that descriptor
// numbers start at 3 for certain.
RunResult RunBinary(const BoardDirectory& directory, const std::vector<std::string>& parameters,
                    const Confinement& confinement = {});

// Runs the program in this process, in the directory, with the console captured in plain-line
// mode. Restores the working directory afterwards.
RunResult RunInProcess(const BoardDirectory& directory, const std::vector<std::string>& parameters);

std::string RecordBytes(const std::vector<lister::FileInfoRecord>& records);
std::string ConfigBytes(const lister::BoardConfig& config);

// Joins lines, each followed by CR LF, as the list files hold them.
std::string CrLfLines(const std::vector<std::string>& lines);
// Joins lines, each followed by LF, as the screen shows them off a terminal.
std::string PlainLines(const std::vector<std::string>& lines);

// The screen text with the "Processing time: " value replaced by "<time>".
std::string MaskProcessingTime(const std::string& screen);

// The eight heading lines and the two closing lines of a list (CR LF ended).
std::string ListHeading(const std::string& heading, const std::string& phoneMessage);
std::string ListClosing();

// The entry of the lists' worked example: LISTER.ZIP in area C, uploaded 03/12/89 by Test Caller.
lister::FileInfoRecord WorkedExampleRecord();

// A run whose sort failed: exit code 99, "Sort failed: " and the reason on a line of its own, no
// run-time error report, no "Finished!", and monthly.lst and all.lst begun but without their
// closing block, so that neither passes for a finished list.
void ExpectSortFailure(const BoardDirectory& directory, const RunResult& run,
                       const std::string& reason);

}  // namespace testing_support
