// The POSIX access ACL of a directory, as the kernel keeps it in the extended attribute
// system.posix_acl_access, and the one question the others-write check asks of it: whether an
// entry lets a named user or group other than the directory's owner and group write to it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// What an access ACL says about writers besides the owner, the group and the mode's other bits.
struct AclWriter {
  enum class Kind {
    None,     // no such entry, or no ACL at all
    Named,    // the entry of Id (a user, or a group when IsGroup) may write
    Garbled,  // bytes that are not an access ACL: who may write cannot be told
  };
  Kind Found = Kind::None;
  bool IsGroup = false;
  std::uint32_t Id = 0;
};

// Returns the first entry of the ACL in bytes (the attribute's value: a little-endian u32
// version 2, then entries of u16 tag, u16 perm, u32 id) that grants write to a named user other
// than owner or a named group other than group, its rights limited by the MASK entry where there
// is one. Kind None when none does; Garbled for a value that is too short, has another version or
// a partial entry. Fails never.
AclWriter FindAclWriter(std::string_view bytes, uid_t owner, gid_t group);

// Returns the value of system.posix_acl_access of the file open as descriptor (any kind of open,
// O_PATH too, which is read through /proc/self/fd). Empty when it has none (ENODATA), when its file
// system keeps no ACLs (ENOTSUP) or when it cannot be read (an O_PATH descriptor where /proc is
// not mounted). Fails never.
std::string AccessAclOf(int descriptor);

// Returns the entry as setfacl names it: "user:65534", "group:100". Fails never.
std::string AclEntryName(const AclWriter& writer);

}  // namespace platform
