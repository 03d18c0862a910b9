// What the files of the publication share, and nothing else includes: the one publication of the
// run, its directories, output files and retired names, and the few functions that one of its
// files asks of another. publish_directories.cpp opens and locks the directories and clears what a
// killed run left in them; temporary_files.cpp creates the output files there; publication.cpp
// renames them over their final names, retires names, puts back what a failure left and ends the
// publication (EndPublication), which forgets it all. publication_state.cpp holds the state and
// the helpers on names that all three use.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/protected_files.h"
#include "platform/files/text_output.h"
#include "platform/publication/owner_mark.h"
#include "platform/publication/publish_directories.h"

namespace platform::publishing {

// A temporary name: TemporaryPrefix, the final name, "." and RandomLength letters or digits.
constexpr std::string_view TemporaryPrefix = ".roster-tmp.";
constexpr std::size_t RandomLength = 6;
// How many random parts a create or a move aside tries before it gives up on a taken name.
constexpr int CreateAttempts = 100;

// A file under a temporary name, kept until the run has published.
struct Leftover {
  std::string Name;
  dev_t Device = 0;
  ino_t Inode = 0;
};

struct Directory {
  int Descriptor = -1;
  std::string Label;  // what reports put before a name: "" for the board directory, else "path/"
  dev_t Device = 0;
  ino_t Inode = 0;
  // The directory's owner and group: whose files it trusts, and the group its new files get
  // where the group may write it. Nobody's (-1) when the directory could not be examined.
  uid_t Owner = static_cast<uid_t>(-1);
  gid_t Group = static_cast<gid_t>(-1);
  bool GroupMayWrite = false;  // a directory that its group shares: a new file is the group's too
  bool Cleared = false;  // what a killed run left here has been removed, or set aside (OldFiles)
  std::vector<Leftover> OldFiles;  // old files that an earlier run left under temporary names
};

enum class Placement {
  Staged,         // written under its temporary name only
  Exchanged,      // under its final name; the old file stands under the temporary name
  Placed,         // under its final name, where no file stood before
  PlacedForGood,  // under its final name by a plain rename, which cannot be taken back
  TakenBack       // was placed where no file stood before, and is removed again
};

struct OutputFile {
  int DirectoryNumber = BoardDirectoryNumber;
  std::string Name;
  std::string TemporaryName;
  dev_t Device = 0;  // the temporary file's
  ino_t Inode = 0;
  Placement State = Placement::Staged;
  TextFileOut* File = nullptr;      // the text file that writes it, while it is written
  int Descriptor = -1;              // the descriptor that the text file was given
  const OwnerMark* Mark = nullptr;  // what a file under the final name must hold, if anything
};

// A name to retire and the file found under it, which alone is removed.
struct RetiredName {
  int DirectoryNumber = BoardDirectoryNumber;
  std::string Name;
  std::string TemporaryName;  // where the file stands once moved aside
  dev_t Device = 0;
  ino_t Inode = 0;
  bool MovedAside = false;
};

// The publication of the run. Directories[BoardDirectoryNumber] is the board directory once
// LockBoardDirectory has opened it; a directory's number is its place here, and every output file
// and retired name has the number of an open directory. EndPublication empties it all.
struct PublicationState {
  std::vector<Directory> Directories;  // in the order they were opened
  std::vector<OutputFile> Outputs;     // in the order they were created
  std::vector<RetiredName> Retired;    // in the order they were retired
  std::vector<std::string> Unremoved;  // what EndPublication tells of the names left behind
};

extern PublicationState Publication;

// Helpers on names (publication_state.cpp).

// The directory that holds the output file, or of the retired name: one opened in this
// publication (asserted).
Directory& DirectoryOf(const OutputFile& output);
Directory& DirectoryOf(const RetiredName& name);

// The name as reports show it: "all.lst" in the board directory, else "path/all.lst".
std::string ReportedName(const Directory& directory, std::string_view name);

// True when the entry's name leads to the file with this device and inode (not following a link).
bool NameLeadsTo(int directory, const std::string& name, dev_t device, ino_t inode);

// Removes the entry of a temporary name. One that cannot be removed (but for one already gone)
// may stay where no later run can take it either, so EndPublication names it on standard error,
// after what the run itself reports: "cannot remove the temporary file
// www/.roster-tmp.all.html.Xq3z9A: Operation not permitted". Sets no result.
void RemoveTemporaryName(int directory, std::string_view label, const std::string& name);

// Returns six characters that make a temporary name unlikely to be taken already (the exclusive
// create makes any name safe; this only saves attempts). Cannot fail.
std::string RandomPart();

// Returns the user's name ("root"), or the number where the system knows no name for it.
std::string UserName(uid_t user);

// The directories (publish_directories.cpp).

// Opens a directory by its path (relative to the current one) for reading, with its device,
// inode, owner and group. Returns false with the result set: a directory that does not exist is
// path not found (3), any other failure the table's for an open.
bool OpenDirectory(Directory& directory, const std::string& path, std::string_view what);

// The first time it is called for the directory: removes the new files that a killed run left
// there under temporary names, and sets aside in its OldFiles the old files that an exchange
// pushed aside. Sets no result.
void ClearLeftoversOnce(Directory& directory);

// Removes the old files set aside in the directory that still stand under their names.
void RemoveOldFilesLeft(Directory& directory);

// The temporary files (temporary_files.cpp).

// Returns the failure number of a temporary file that could not be made, for that errno: the
// table's for an open, but access denied (5) for the answers that mean that no file can be made
// in the directory at all.
int CreateFailure(int error);

// Returns whether the final name in the directory can be replaced now, with the checks and
// failures of CreateOutputFile (temporary_files.h); false with the result set when not.
bool CheckFinalName(const Directory& directory, std::string_view name, const OwnerMark* mark);

}  // namespace platform::publishing
