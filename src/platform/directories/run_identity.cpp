// The identity a root run takes: the choice from the board directory's owner and the user
// database, and the change of the groups and the user ids, which cannot be taken back.
#include "platform/directories/run_identity.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/io_result.h"

namespace platform {
namespace {

constexpr uid_t Root = 0;

std::string NameOf(uid_t user, const std::optional<UserEntry>& entry) {
  return entry ? entry->Name : std::to_string(user);
}

// Sets the result for a change that failed: failure the number, reason why.
void FailChange(const RunIdentity& identity, int failure, const std::string& reason) {
  SetIoFailure(failure, "run as the board directory's owner " + identity.Name, 0, reason);
}

// Sets the result for a step of the change that failed with this errno.
void FailStep(const RunIdentity& identity, const char* step, int error) {
  FailChange(identity, FailureForErrno(error, IoContext::Open),
             std::string(step) + ": " + std::strerror(error));
}

// True when the process holds exactly these ids as real, effective and saved ones.
bool HoldsOnly(uid_t user, gid_t group) {
  uid_t real = Root, effective = Root, saved = Root;
  gid_t realGroup = 0, effectiveGroup = 0, savedGroup = 0;
  return ::getresuid(&real, &effective, &saved) == 0 &&
         ::getresgid(&realGroup, &effectiveGroup, &savedGroup) == 0 && real == user &&
         effective == user && saved == user && realGroup == group && effectiveGroup == group &&
         savedGroup == group;
}

}  // namespace

RunIdentity ChooseRunIdentity(uid_t effectiveUser, uid_t directoryOwner, gid_t directoryGroup,
                              const UserLookup& lookup) {
  RunIdentity identity;
  if (effectiveUser != Root || directoryOwner == Root) {
    identity.User = effectiveUser;
    identity.Name = NameOf(effectiveUser, lookup(effectiveUser));
    return identity;
  }
  const std::optional<UserEntry> entry = lookup(directoryOwner);
  identity.Changes = true;
  identity.User = directoryOwner;
  identity.Group = entry ? entry->Group : directoryGroup;
  identity.FromUserDatabase = entry.has_value();
  identity.Name = NameOf(directoryOwner, entry);
  return identity;
}

std::optional<UserEntry> LookUpUser(uid_t user) {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  while (true) {
    const int error = ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr) return std::nullopt;
    return UserEntry{found->pw_name, found->pw_gid};
  }
}

RunIdentity ProcessIdentity() {
  const uid_t effectiveUser = ::geteuid();
  return ChooseRunIdentity(effectiveUser, effectiveUser, ::getegid(), LookUpUser);
}

RunIdentity BoardRunIdentity() {
  const uid_t effectiveUser = ::geteuid();
  if (effectiveUser != Root || IoResultPending()) return ProcessIdentity();
  // O_PATH: the directory is looked at, not read.
  const int descriptor = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat status {};
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
    SetIoFailureForErrno(errno, IoContext::Open, "look at the board directory");
    if (descriptor >= 0) ::close(descriptor);
    return ProcessIdentity();
  }
  ::close(descriptor);
  return ChooseRunIdentity(effectiveUser, status.st_uid, status.st_gid, LookUpUser);
}

void TakeRunIdentity(const RunIdentity& identity) {
  if (!identity.Changes || IoResultPending()) return;
  assert(identity.User != Root);
  const uid_t user = identity.User;
  const gid_t group = identity.Group;
  // The groups first, while the process may still set them; the user last, as it ends the right
  // to set anything.
  if (identity.FromUserDatabase) {
    if (::initgroups(identity.Name.c_str(), group) != 0) {
      FailStep(identity, "initgroups", errno);
      return;
    }
  } else if (::setgroups(1, &group) != 0) {
    FailStep(identity, "setgroups", errno);
    return;
  }
  if (::setresgid(group, group, group) != 0) {
    FailStep(identity, "setresgid", errno);
    return;
  }
  if (::setresuid(user, user, user) != 0) {
    FailStep(identity, "setresuid", errno);
    return;
  }
  if (!HoldsOnly(user, group)) {
    FailChange(identity, FailureAccessDenied, "the process does not hold the owner's ids");
    return;
  }
  // No way back: a process that could still become root kept a right that it must not have.
  if (::setuid(Root) == 0)
    FailChange(identity, FailureAccessDenied, "the process could still become root");
}

}  // namespace platform
