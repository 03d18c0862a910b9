// The run's working directory: the board directory that -C moves a run into, its full path for
// the reports, and the directory a run started in, to which an in-process run returns.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Makes path (relative to the current directory, or absolute) the current directory. On failure
// sets the result and changes nothing: 3 (path not found) when path does not exist or runs
// through a file, else the table's failure for an open (5 when it may not be entered); the report
// reads "cannot change to the directory PATH of -C". Does nothing while a result is pending.
void ChangeWorkingDirectory(std::string_view path);

// Returns the current directory's full path, or "." when it has none (it was removed, or its path
// is too long). Sets no result.
std::string WorkingDirectoryPath();

// The current directory when the object is made, by its path, made current again when it goes;
// ignores what fails. For runs made in-process, which may move with -C. Holds no descriptor, so
// that a run's descriptors are numbered as in a process of its own.
class WorkingDirectoryKept {
 public:
  WorkingDirectoryKept();
  ~WorkingDirectoryKept();
  WorkingDirectoryKept(const WorkingDirectoryKept&) = delete;
  WorkingDirectoryKept& operator=(const WorkingDirectoryKept&) = delete;

 private:
  std::string path_;
};

}  // namespace platform
