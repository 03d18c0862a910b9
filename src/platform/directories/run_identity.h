// The identity a root run takes. A run as root in a board directory that belongs to another user
// becomes that user, for good, before it reads anything there: every read and write then has
// exactly the owner's rights, so a board file that leads to a file only root may read, or a /W:
// into a directory only root may write, fails as the owner's own run would, and what the run
// makes is the owner's. A board directory of root's keeps the run as root; any other user's run
// keeps its identity.
//
// Failures become the pending I/O result with what failed (io_result.h), like record_file.h's.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace platform {

// What the user database holds for a user: the name and the primary group.
struct UserEntry {
  std::string Name;
  gid_t Group = 0;
};

// The user database's entry for a user number, or none.
using UserLookup = std::function<std::optional<UserEntry>(uid_t)>;

// Who a run is, or is to become.
struct RunIdentity {
  bool Changes = false;  // true: a root run that becomes the board directory's owner
  uid_t User = 0;
  // With Changes, the run's group: the primary group of the owner's entry, else the board
  // directory's group.
  gid_t Group = 0;
  // With Changes: true when the owner has an entry, whose groups the run then takes (initgroups);
  // false when the run's only group is Group.
  bool FromUserDatabase = false;
  std::string Name;  // the user's name, or the number where the user database knows none
};

// Returns who a run is, for a process of that effective user in a board directory of that owner
// and group: root in another user's directory becomes the owner (its name and primary group from
// lookup where it has an entry, else its number and the directory's group); root in root's own
// directory, and every other user, stays as it is (Changes false, User the effective user, Name
// from lookup). Pure: looks at nothing but what it is given. Cannot fail.
RunIdentity ChooseRunIdentity(uid_t effectiveUser, uid_t directoryOwner, gid_t directoryGroup,
                              const UserLookup& lookup);

// Returns the user database's entry for the user (getpwuid_r), or none where it has none or
// cannot be read. Sets no result.
std::optional<UserEntry> LookUpUser(uid_t user);

// Returns who the process is, kept as it is: Changes false, the effective user and its name. Cannot
// fail.
RunIdentity ProcessIdentity();

// Returns who the run in the board directory (the current one) is: ChooseRunIdentity with the
// process's effective user, the owner and group of the directory, and LookUpUser. A run as root
// whose board directory cannot be looked at sets the result (the table's failure for an open,
// "cannot look at the board directory: ...") and stays as it is; a run of any other user does
// not look at the directory. Does nothing but return the effective user while a result is
// pending.
RunIdentity BoardRunIdentity();

// Takes the identity for good when it Changes, in this order: the groups (initgroups with the
// name and Group where the owner has an entry, else setgroups with Group alone), setresgid and
// setresuid with Group and User as real, effective and saved ids; then checks that the process
// holds exactly those ids and cannot become root again. A failure sets the result to the table's
// failure for an open (5 for EPERM): "cannot run as the board directory's owner NAME: setgroups:
// Operation not permitted"; the ids may then be partly changed, and the run must end. Does nothing
// for an identity that does not change, or while a result is pending.
void TakeRunIdentity(const RunIdentity& identity);

}  // namespace platform
