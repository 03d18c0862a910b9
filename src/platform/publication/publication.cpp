// The publication of the output files: the renames that place them under their final names, the
// retired names moved aside, the syncs of the directories, and when something fails part way the
// put-back of all that was placed.
//
// A final name that already exists is replaced by exchanging the two names (RENAME_EXCHANGE):
// the old file then stands under the temporary name until every other file is in place, so a
// failure part way can exchange them back. Where the file system cannot exchange names, a plain
// rename is used and cannot be taken back. Either way each final name is, at every moment, the old
// file or the new one, whole, also after a power loss or SIGKILL.
//
// A retired name is moved aside by a rename under a temporary name after the renames of the
// output files, so that a failure can rename it back as the exchanges are put back, and its file
// is removed with the old files once everything is in place.
#include "platform/publication/publication.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/stops.h"
#include "platform/faults.h"
#include "platform/files/protected_files.h"
#include "platform/files/text_output.h"
#include "platform/io_result.h"
#include "platform/publication/file_head.h"
#include "platform/publication/publication_state.h"

namespace platform {
namespace {

using publishing::CreateAttempts;
using publishing::Directory;
using publishing::DirectoryOf;
using publishing::NameLeadsTo;
using publishing::OutputFile;
using publishing::Placement;
using publishing::Publication;
using publishing::RandomPart;
using publishing::RemoveTemporaryName;
using publishing::ReportedName;
using publishing::RetiredName;
using publishing::TemporaryPrefix;

PublicationReport report;

// The names to retire in the directory, with the files found under them: none unless a regular
// file that holds the mark stands under the first; then each name that holds a regular file or a
// link, but not a second name of a file that the run reads.
std::vector<RetiredName> FindRetired(const Directory& directory,
                                     std::span<const std::string_view> names,
                                     const OwnerMark& mark) {
  std::vector<RetiredName> found;
  if (FindSignInHead(directory.Descriptor, std::string(names.front()), mark.Signs, MarkedHeadBytes)
          .Sign != HeadSign::Found)
    return found;
  for (std::string_view name : names) {
    RetiredName entry;
    entry.Name = std::string(name);
    struct stat status {};
    if (::fstatat(directory.Descriptor, entry.Name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) continue;
    if (IsProtectedFile(status)) continue;
    entry.Device = status.st_dev;
    entry.Inode = status.st_ino;
    found.push_back(entry);
  }
  return found;
}

// One rename of a temporary file over its final name. Returns 0 or the errno.
int PlaceOutput(OutputFile& output, FaultOutcome& fault) {
  const int at = DirectoryOf(output).Descriptor;
  const char* from = output.TemporaryName.c_str();
  const char* to = output.Name.c_str();
  // Three tries: the final name may come or go between them.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (SystemAnswer(fault, [&] { return ::renameat2(at, from, at, to, RENAME_NOREPLACE); }) == 0) {
      output.State = Placement::Placed;
      return 0;
    }
    if (errno == EEXIST) {
      if (::renameat2(at, from, at, to, RENAME_EXCHANGE) == 0) {
        output.State = Placement::Exchanged;
        return 0;
      }
      if (errno == ENOENT) continue;  // the old file went in the meantime
    }
    if (errno == EINVAL || errno == ENOSYS) {
      // No exchange or no-replace here: the plain rename, which replaces the name all the same.
      if (::renameat(at, from, at, to) == 0) {
        output.State = Placement::PlacedForGood;
        return 0;
      }
    }
    return errno;
  }
  return EEXIST;
}

// Takes one placed file back: the old file under its name again (or no file, where there was
// none), the new one under its temporary name or gone. A file that cannot be taken back keeps its
// state (Exchanged, Placed, PlacedForGood), which TakeStock reports.
void PutBack(OutputFile& output) {
  const int at = DirectoryOf(output).Descriptor;
  const char* temporary = output.TemporaryName.c_str();
  const char* name = output.Name.c_str();
  switch (output.State) {
    case Placement::Exchanged:
      if (::renameat2(at, temporary, at, name, RENAME_EXCHANGE) == 0)
        output.State = Placement::Staged;
      break;
    case Placement::Placed:
      if (NameLeadsTo(at, output.Name, output.Device, output.Inode) && ::unlinkat(at, name, 0) == 0)
        output.State = Placement::TakenBack;
      break;
    case Placement::Staged:
    case Placement::PlacedForGood:
    case Placement::TakenBack:
      break;
  }
}

// Renames a retired file that was moved aside back under its name, unless a file has come there
// since. One that cannot be put back stays moved aside, which TakeStock reports.
void PutBack(RetiredName& name) {
  if (!name.MovedAside) return;
  const int at = DirectoryOf(name).Descriptor;
  const char* temporary = name.TemporaryName.c_str();
  const char* finalName = name.Name.c_str();
  int answer = ::renameat2(at, temporary, at, finalName, RENAME_NOREPLACE);
  if (answer != 0 && (errno == EINVAL || errno == ENOSYS)) {
    struct stat status {};
    if (::fstatat(at, finalName, &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
      answer = ::renameat(at, temporary, at, finalName);
  }
  if (answer == 0) name.MovedAside = false;
}

// What a failed publication left, in the report: a final name that is not as it was is Partly.
void TakeStock() {
  report = PublicationReport{};
  for (const OutputFile& output : Publication.Outputs) {
    const Directory& directory = DirectoryOf(output);
    const std::string shown = ReportedName(directory, output.Name);
    switch (output.State) {
      case Placement::Staged:
      case Placement::TakenBack:
        report.Kept.push_back(shown);
        break;
      case Placement::Exchanged:
        report.Replaced.push_back(shown);
        report.OldFiles.push_back({shown, ReportedName(directory, output.TemporaryName)});
        break;
      case Placement::PlacedForGood:
        report.Replaced.push_back(shown);
        report.OldFiles.push_back({shown, ""});
        break;
      case Placement::Placed:
        report.Made.push_back(shown);
        break;
    }
  }
  for (const RetiredName& name : Publication.Retired) {
    const Directory& directory = DirectoryOf(name);
    const std::string shown = ReportedName(directory, name.Name);
    if (!name.MovedAside) {
      report.Kept.push_back(shown);
      continue;
    }
    report.Removed.push_back(shown);
    report.OldFiles.push_back({.Name = shown,
                               .TemporaryName = ReportedName(directory, name.TemporaryName),
                               .Retired = true});
  }
  if (!report.Replaced.empty() || !report.Made.empty() || !report.Removed.empty())
    report.Outcome = PublicationOutcome::Partly;
}

// Removes the temporary files that still hold a new file of this run (a name that now leads to
// another file is left alone), and forgets the output files and the retired names. A temporary
// name that holds an old file (a put-back that failed) is left alone. A removal that fails is told
// on standard error and sets no result.
void RemoveTemporaries() {
  for (OutputFile& output : Publication.Outputs) {
    if (output.State != Placement::Staged) continue;
    const Directory& directory = DirectoryOf(output);
    if (NameLeadsTo(directory.Descriptor, output.TemporaryName, output.Device, output.Inode))
      RemoveTemporaryName(directory.Descriptor, directory.Label, output.TemporaryName);
  }
  Publication.Outputs.clear();
  Publication.Retired.clear();
}

// Takes back every retired file moved aside and every placed file, the last first, records in the
// report what could not be taken back, then removes the temporary files as RemoveTemporaries
// does. Ignores what fails: a file that cannot be taken back stays placed, and its old file under
// the temporary name (a retired one stays moved aside).
void PutEverythingBack() {
  for (auto name = Publication.Retired.rbegin(); name != Publication.Retired.rend(); ++name)
    PutBack(*name);
  for (auto output = Publication.Outputs.rbegin(); output != Publication.Outputs.rend(); ++output)
    PutBack(*output);
  TakeStock();
  RemoveTemporaries();
}

// The steps of PublishOutputFiles, in their order.

// Checks every final name again before the first rename, so that nothing is replaced unless all
// can be. Returns false at the first that cannot be, with the result set as by CreateOutputFile's
// checks.
bool FinalNamesReplaceable() {
  for (const OutputFile& output : Publication.Outputs) {
    if (!publishing::CheckFinalName(DirectoryOf(output), output.Name, output.Mark)) return false;
  }
  return true;
}

// Renames each temporary file over its final name, in the order they were created. Returns false
// at the first rename that fails, or whose temporary file is no longer the one this run wrote
// (ENOENT), with the result set as for a write ("replace all.lst"); the files before it stay
// placed, for PutEverythingBack.
bool PlaceOutputs() {
  for (OutputFile& output : Publication.Outputs) {
    assert(output.State == Placement::Staged);  // PlaceOutput starts from the temporary name
    const Directory& directory = DirectoryOf(output);
    const std::string shown = ReportedName(directory, output.Name);
    FaultOutcome fault = ConsultFault(FaultOperation::Rename, shown);
    // Whether a file stands there, for a plain rename, which cannot tell: where none did, the new
    // file can be taken back by removing it.
    struct stat before {};
    const bool replacing =
        ::fstatat(directory.Descriptor, output.Name.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0;
    const int error =
        NameLeadsTo(directory.Descriptor, output.TemporaryName, output.Device, output.Inode)
            ? PlaceOutput(output, fault)
            : ENOENT;
    if (error == 0 && output.State == Placement::PlacedForGood && !replacing)
      output.State = Placement::Placed;
    if (error != 0) {
      SetIoFailureForErrno(error, IoContext::Write, "replace " + shown);
      return false;
    }
  }
  return true;
}

// True when the run publishes the name in the directory of that number.
bool IsOutputName(int directoryNumber, const std::string& name) {
  for (const OutputFile& output : Publication.Outputs)
    if (output.DirectoryNumber == directoryNumber && output.Name == name) return true;
  return false;
}

// Moves one retired file aside under a temporary name of its own. Returns 0 or the errno; a name
// that no longer holds the file found there is left alone (0, not moved).
int MoveAside(RetiredName& name, FaultOutcome& fault) {
  const int at = DirectoryOf(name).Descriptor;
  for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
    if (!NameLeadsTo(at, name.Name, name.Device, name.Inode)) return 0;
    name.TemporaryName = std::string(TemporaryPrefix) + name.Name + "." + RandomPart();
    const char* from = name.Name.c_str();
    const char* to = name.TemporaryName.c_str();
    if (SystemAnswer(fault, [&] { return ::renameat2(at, from, at, to, RENAME_NOREPLACE); }) == 0) {
      name.MovedAside = true;
      return 0;
    }
    if (errno == EEXIST) continue;  // the random name is taken: another
    if (errno == ENOENT) return 0;  // the file went in the meantime
    if (errno == EINVAL || errno == ENOSYS) {
      // No no-replace here: the plain rename, to a name that nothing stands under.
      struct stat status {};
      if (::fstatat(at, to, &status, AT_SYMLINK_NOFOLLOW) == 0) continue;
      if (::renameat(at, from, at, to) == 0) {
        name.MovedAside = true;
        return 0;
      }
    }
    return errno;
  }
  return EEXIST;
}

// Moves every retired file aside, in the order the names were retired; a name that the run
// publishes is passed over. Returns false at the first that cannot be moved, with the result set
// as for a write ("remove www/since.html"); the files before it stay moved aside, for
// PutEverythingBack.
bool MoveRetiredAside() {
  for (RetiredName& name : Publication.Retired) {
    if (IsOutputName(name.DirectoryNumber, name.Name)) continue;
    const std::string shown = ReportedName(DirectoryOf(name), name.Name);
    FaultOutcome fault = ConsultFault(FaultOperation::Rename, shown);
    const int error = MoveAside(name, fault);
    if (error != 0) {
      SetIoFailureForErrno(error, IoContext::Write, "remove " + shown);
      return false;
    }
  }
  return true;
}

// True when an output file of the run, or a retired name, lies in the directory of that number.
bool HoldsOutputs(std::size_t number) {
  for (const OutputFile& output : Publication.Outputs)
    if (output.DirectoryNumber == static_cast<int>(number)) return true;
  for (const RetiredName& name : Publication.Retired)
    if (name.DirectoryNumber == static_cast<int>(number)) return true;
  return false;
}

// Syncs every directory that holds an output file, in the order they were opened, so that the
// renames reach the disk before the old files go. A file system that cannot sync a directory
// (EINVAL) is passed over. Returns false at the first sync that fails, with the result set as for
// a write ("sync the board directory").
bool SyncOutputDirectories() {
  for (std::size_t number = 0; number < Publication.Directories.size(); ++number) {
    if (!HoldsOutputs(number)) continue;
    const Directory& directory = Publication.Directories[number];
    const std::string what = directory.Label.empty() ? "the board directory" : directory.Label;
    FaultOutcome fault = ConsultFault(FaultOperation::Sync, what);
    if (SystemAnswer(fault, [&] { return ::fsync(directory.Descriptor); }) != 0 &&
        errno != EINVAL) {
      const int error = errno;
      SetIoFailureForErrno(error, IoContext::Write, "sync " + what);
      return false;
    }
  }
  return true;
}

// Removes the old files, which the exchanges left under the temporary names, the retired files
// moved aside, and the old files that an earlier run left (the directories' OldFiles), and forgets
// the output files and the retired names: they are published. Sets no result; a name that lost a
// race is left for the next run to clear, and one that cannot be removed is told on standard
// error.
void RemoveReplacedFiles() {
  for (OutputFile& output : Publication.Outputs) {
    if (output.State != Placement::Exchanged) continue;
    const Directory& directory = DirectoryOf(output);
    RemoveTemporaryName(directory.Descriptor, directory.Label, output.TemporaryName);
  }
  for (const RetiredName& name : Publication.Retired) {
    if (!name.MovedAside) continue;
    const int at = DirectoryOf(name).Descriptor;
    if (NameLeadsTo(at, name.TemporaryName, name.Device, name.Inode))
      ::unlinkat(at, name.TemporaryName.c_str(), 0);
  }
  for (std::size_t number = 0; number < Publication.Directories.size(); ++number)
    if (HoldsOutputs(number)) publishing::RemoveOldFilesLeft(Publication.Directories[number]);
  Publication.Outputs.clear();
  Publication.Retired.clear();
  report = PublicationReport{};
  report.Outcome = PublicationOutcome::Published;
}

}  // namespace

void RetireOutputNames(int directoryNumber, std::span<const std::string_view> names,
                       const OwnerMark& mark) {
  if (IoResultPending() || names.empty()) return;
  if (directoryNumber < 0 || directoryNumber >= static_cast<int>(Publication.Directories.size())) {
    SetIoFailure(FailureFileNotOpen, "remove " + std::string(names.front()), 0,
                 "its directory is not open");
    return;
  }
  const Directory& directory = Publication.Directories[static_cast<std::size_t>(directoryNumber)];
  for (RetiredName& name : FindRetired(directory, names, mark)) {
    name.DirectoryNumber = directoryNumber;
    Publication.Retired.push_back(name);
  }
}

std::vector<std::string> NamesToRetire(std::string_view directoryPath,
                                       std::span<const std::string_view> names,
                                       const OwnerMark& mark) {
  std::vector<std::string> shown;
  if (IoResultPending() || names.empty()) return shown;
  const std::string path = directoryPath.empty() ? "." : std::string(directoryPath);
  Directory opened;
  if (!directoryPath.empty()) opened.Label = std::string(directoryPath) + "/";
  opened.Descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened.Descriptor < 0) return shown;
  for (const RetiredName& name : FindRetired(opened, names, mark))
    shown.push_back(ReportedName(opened, name.Name));
  ::close(opened.Descriptor);
  return shown;
}

void StartWritingBackOutputFiles() {
  if (IoResultPending()) return;
  for (OutputFile& output : Publication.Outputs) {
    // A file that is closed (or whose text file has since been given another descriptor) is
    // not written by this publication any more.
    if (output.File == nullptr || output.File->Descriptor != output.Descriptor) continue;
    StartWritingBack(*output.File);
  }
}

void PublishOutputFiles() {
  if (IoResultPending()) return;
  if (!FinalNamesReplaceable()) {
    RemoveTemporaries();
    return;
  }
  // A stop that came before the first rename: nothing is replaced, and the caller acts on it.
  if (StopPending()) {
    RemoveTemporaries();
    return;
  }
  if (!PlaceOutputs() || !MoveRetiredAside() || !SyncOutputDirectories()) {
    PutEverythingBack();
    return;
  }
  RemoveReplacedFiles();
}

const PublicationReport& WhatWasPublished() { return report; }

void EndPublication() {
  RemoveTemporaries();
  for (Directory& directory : Publication.Directories)
    if (directory.Descriptor >= 0) ::close(directory.Descriptor);  // the lock goes with it
  Publication.Directories.clear();
  report = PublicationReport{};
  for (const std::string& line : Publication.Unremoved) ReportOnStandardError(line);
  Publication.Unremoved.clear();
}

}  // namespace platform
