// The mark of the run's own files: what a file under a name that the run keeps for its own must
// hold to be replaced (CreateOutputFile, temporary_files.h) or retired (RetireOutputNames,
// publication.h).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace platform {

// What a file under a final name must hold to count as one of the run's own: one of the signs
// among its first MarkedHeadBytes bytes (file_head.h). The signs and the words must outlive the
// publication (static text).
struct OwnerMark {
  std::span<const std::string_view> Signs;
  // Why a file without a sign is not replaced, after "cannot replace www/index.html: ".
  std::string_view Refusal;
};

// How much of a file's start is read for its mark.
constexpr std::size_t MarkedHeadBytes = 4096;

}  // namespace platform
