// The search for a file name in any letter case, in the current directory.
#include "platform/files/any_case_name.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace platform {

std::optional<std::string> FindNameAnyCase(std::string_view name) {
  std::string exact(name);
  struct stat status {};
  // lstat does not follow links, so even a dangling link with the exact spelling wins over other
  // spellings.
  if (::lstat(exact.c_str(), &status) == 0) return exact;
  DIR* directory = ::opendir(".");
  if (directory == nullptr) return std::nullopt;
  std::vector<std::string> matches;
  while (dirent* entry = ::readdir(directory)) {
    // The name is copied because a later readdir may overwrite the entry.
    if (SameIgnoringCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  ::closedir(directory);
  if (matches.empty()) return std::nullopt;
  // readdir gives no fixed order, so the minimum keeps the choice stable: ROSTER.CFG beats
  // Roster.cfg, as O (79) sorts before o (111).
  return *std::min_element(matches.begin(), matches.end());
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    // Folds without the locale, R (82) becoming r (114); bytes above 127 must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace platform
