// Reading a directory's access ACL from its extended attribute and finding a named writer in it.
#include "platform/directories/access_acl.h"

#include <sys/xattr.h>

#include <cerrno>
#include <string>

namespace platform {
namespace {

constexpr const char* AccessAclAttribute = "system.posix_acl_access";
constexpr std::uint32_t AclVersion = 2;
constexpr std::size_t HeaderSize = 4;
constexpr std::size_t EntrySize = 8;
constexpr std::uint16_t TagUser = 0x02;
constexpr std::uint16_t TagGroup = 0x08;
constexpr std::uint16_t TagMask = 0x10;
constexpr std::uint16_t PermWrite = 0x02;

std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The attribute read straight from the descriptor, or through its name in /proc where the
// descriptor is an O_PATH one (which the xattr calls refuse with EBADF). Returns what they return.
ssize_t ReadAttribute(int descriptor, void* buffer, std::size_t size) {
  const ssize_t length = ::fgetxattr(descriptor, AccessAclAttribute, buffer, size);
  if (length >= 0 || errno != EBADF) return length;
  const std::string name = "/proc/self/fd/" + std::to_string(descriptor);
  return ::getxattr(name.c_str(), AccessAclAttribute, buffer, size);
}

}  // namespace

AclWriter FindAclWriter(std::string_view bytes, uid_t owner, gid_t group) {
  if (bytes.size() < HeaderSize || (bytes.size() - HeaderSize) % EntrySize != 0 ||
      LittleEndian(bytes, 0, 4) != AclVersion)
    return {.Found = AclWriter::Kind::Garbled};
  std::uint32_t mask = 07;  // no MASK entry: the named entries' own rights count
  for (std::size_t at = HeaderSize; at < bytes.size(); at += EntrySize)
    if (LittleEndian(bytes, at, 2) == TagMask) mask = LittleEndian(bytes, at + 2, 2);
  for (std::size_t at = HeaderSize; at < bytes.size(); at += EntrySize) {
    const std::uint32_t tag = LittleEndian(bytes, at, 2);
    const std::uint32_t id = LittleEndian(bytes, at + 4, 4);
    if ((LittleEndian(bytes, at + 2, 2) & mask & PermWrite) == 0) continue;
    if (tag == TagUser && id != owner) return {.Found = AclWriter::Kind::Named, .Id = id};
    if (tag == TagGroup && id != group)
      return {.Found = AclWriter::Kind::Named, .IsGroup = true, .Id = id};
  }
  return {};
}

std::string AccessAclOf(int descriptor) {
  // A directory's ACL is a few entries; a longer one is read at its own size.
  std::string bytes(256, '\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ssize_t length = ReadAttribute(descriptor, bytes.data(), bytes.size());
    if (length >= 0) {
      bytes.resize(static_cast<std::size_t>(length));
      return bytes;
    }
    if (errno != ERANGE) return "";
    const ssize_t needed = ReadAttribute(descriptor, nullptr, 0);
    if (needed < 0) return "";
    bytes.assign(static_cast<std::size_t>(needed), '\0');
  }
  return "";
}

std::string AclEntryName(const AclWriter& writer) {
  return (writer.IsGroup ? "group:" : "user:") + std::to_string(writer.Id);
}

}  // namespace platform
