// Reading the first bytes of a file in a directory to tell whose it is: the caller says which
// signs its own files carry, and learns whether one of them stands near the file's start.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// What the start of a file under a name showed.
enum class HeadSign {
  Found,    // a regular file, and one of the signs stands among its first bytes
  Missing,  // a regular file without any of the signs there
  NoFile,   // no regular file stands under the name: none, a link (never followed), another kind
  Unread    // the file could not be opened or read: Error tells why
};

struct HeadReading {
  HeadSign Sign = HeadSign::NoFile;
  int Error = 0;  // the errno, with Unread
};

// Reads at most limit bytes from the start of what stands under the name in the directory (a
// descriptor), opened without following a link and without waiting on a pipe, and tells whether
// any of the signs (each shorter than limit) stands wholly among them. Sets no I/O result; a file
// that cannot be opened or read is Unread with its errno (ENOENT and ELOOP, no file and a link,
// are NoFile).
HeadReading FindSignInHead(int directory, const std::string& name,
                           std::span<const std::string_view> signs, std::size_t limit);

}  // namespace platform
