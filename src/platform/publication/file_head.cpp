// The reading of a file's first bytes for FindSignInHead.
#include "platform/publication/file_head.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>

namespace platform {

// Opens the name once and makes every check on that descriptor, so the file whose kind is tested
// is the one whose bytes are searched, even if the name changes meanwhile.
HeadReading FindSignInHead(int directory, const std::string& name,
                           std::span<const std::string_view> signs, std::size_t limit) {
  assert(limit > 0);
  const int descriptor =
      ::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    const int error = errno;
    if (error == ENOENT || error == ELOOP) return {HeadSign::NoFile, 0};
    return {HeadSign::Unread, error};
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    // Kept before close, which may change errno.
    const int error = errno;
    ::close(descriptor);
    return {HeadSign::Unread, error};
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return {HeadSign::NoFile, 0};
  }
  std::string head(limit, '\0');
  std::size_t filled = 0;
  // A read may give fewer bytes than asked, so only 0 counts as the file's end.
  while (filled < limit) {
    const ssize_t got = ::read(descriptor, head.data() + filled, limit - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(descriptor);
      return {HeadSign::Unread, error};
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(descriptor);
  // Drops the unfilled zeros: a 100-byte file with limit 4096 leaves 100 bytes to search.
  head.resize(filled);
  for (std::string_view sign : signs) {
    // An empty sign would be found at position 0 of any file.
    assert(!sign.empty() && sign.size() < limit);
    if (head.find(sign) != std::string::npos) return {HeadSign::Found, 0};
  }
  return {HeadSign::Missing, 0};
}

}  // namespace platform
