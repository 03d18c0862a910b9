// The search for a file name in any letter case, as the board's files may be spelt in any case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Returns the name under which a file of that name exists in the current directory: the exact
// spelling if present (of any kind of file), else the first entry in byte order whose name matches
// ignoring letter case; nothing when none does or the directory cannot be read. Sets no result.
std::optional<std::string> FindNameAnyCase(std::string_view name);

// True when the two names are the same but for the case of the letters A to Z. Cannot fail.
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform
