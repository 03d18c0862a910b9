// The one publication of the run, and the helpers on names that the directories, the temporary
// files and the renames share (publication_state.h).
#include "platform/publication/publication_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/directories/run_identity.h"

namespace platform::publishing {

// Keeps the run's publication in one global that the directory, temporary file and rename code all
// change. Output files and retired names hold a directory's index, which DirectoryOf turns into
// its entry. A file is recognised by device and inode, not by name alone, and a removal that fails
// is queued in Unremoved, so clean-up can go on.
PublicationState Publication;

namespace {

bool SameFile(const struct stat& status, dev_t device, ino_t inode) {
  return status.st_dev == device && status.st_ino == inode;
}

}  // namespace

// The reference points into a vector, so it must not be kept across a push_back to Directories.
Directory& DirectoryOf(const OutputFile& output) {
  assert(output.DirectoryNumber >= 0 &&
         static_cast<std::size_t>(output.DirectoryNumber) < Publication.Directories.size());
  return Publication.Directories[static_cast<std::size_t>(output.DirectoryNumber)];
}

Directory& DirectoryOf(const RetiredName& name) {
  assert(name.DirectoryNumber >= 0 &&
         static_cast<std::size_t>(name.DirectoryNumber) < Publication.Directories.size());
  return Publication.Directories[static_cast<std::size_t>(name.DirectoryNumber)];
}

std::string ReportedName(const Directory& directory, std::string_view name) {
  return directory.Label + std::string(name);
}

// A name that is gone or can't be examined counts as not leading there.
bool NameLeadsTo(int directory, const std::string& name, dev_t device, ino_t inode) {
  struct stat status {};
  return ::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(status, device, inode);
}

void RemoveTemporaryName(int directory, std::string_view label, const std::string& name) {
  if (::unlinkat(directory, name.c_str(), 0) == 0 || errno == ENOENT) return;
  // Saved first, since building the message may change errno.
  const int error = errno;
  Publication.Unremoved.push_back("cannot remove the temporary file " + std::string(label) + name +
                                  ": " + std::strerror(error));
}

std::string RandomPart() {
  static std::uint64_t state = 0;
  // Zero means not seeded yet; time and process id make runs differ.
  if (state == 0) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    state = static_cast<std::uint64_t>(now.tv_nsec) ^
            (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
            (static_cast<std::uint64_t>(::getpid()) << 40);
  }
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t mixed = state;
  // Successive states differ by a constant; this spreads the difference into the low bits that
  // pick the characters.
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
  mixed ^= mixed >> 31;
  static constexpr char Alphabet[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string part;
  for (std::size_t i = 0; i < RandomLength; ++i) {
    // Takes base-62 digits, lowest first: 125 gives '1', then 2 gives '2', then zeros.
    part.push_back(Alphabet[mixed % 62]);
    mixed /= 62;
  }
  return part;
}

std::string UserName(uid_t user) {
  if (const std::optional<UserEntry> entry = LookUpUser(user)) return entry->Name;
  return std::to_string(user);
}

}  // namespace platform::publishing
