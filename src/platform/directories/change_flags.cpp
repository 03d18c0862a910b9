// The append-only and immutable flags of directories and files, and the reasons of their refusal.
#include "platform/directories/change_flags.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cassert>
#include <string>

#include "platform/io_result.h"
#include "text/shell_argument.h"

namespace platform {
namespace {

// "append-only", "immutable" or both, as the reasons say it.
std::string FlagsText(ChangeFlags flags) {
  // The wording below relies on at least one flag being set; with none it would still say
  // "append-only".
  assert(flags.AppendOnly || flags.Immutable);
  if (flags.AppendOnly && flags.Immutable) return "immutable and append-only";
  return flags.Immutable ? "immutable" : "append-only";
}

// "; clear the flag with chattr -a www", for the flags that are set.
std::string Remedy(std::string_view name, ChangeFlags flags) {
  const bool both = flags.AppendOnly && flags.Immutable;
  // With both flags set the options become "-i -a", the second bringing its own separating space;
  // one flag alone gives just "-i" or "-a".
  std::string options = flags.Immutable ? "-i" : "";
  if (flags.AppendOnly) options += both ? " -a" : "-a";
  return std::string("; clear ") + (both ? "the flags" : "the flag") + " with chattr " + options +
         " " + text::ShellArgument(name);
}

}  // namespace

ChangeFlags ChangeFlagsOf(int descriptor) {
  int flags = 0;
  // Every failure reads as no flags, an O_PATH descriptor's EBADF included, so
  // CheckDirectoryChangeable then returns true.
  if (::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) != 0) return {};
  return {.AppendOnly = (flags & FS_APPEND_FL) != 0, .Immutable = (flags & FS_IMMUTABLE_FL) != 0};
}

ChangeFlags ChangeFlagsOfEntry(int directory, std::string_view name) {
  struct statx status {};
  // statx needs a terminated string, which a string_view does not promise.
  const std::string entry(name);
  // The request mask is 0 because the attributes come back without asking for any field.
  if (::statx(directory, entry.c_str(), AT_SYMLINK_NOFOLLOW, 0, &status) != 0) return {};
  // A bit counts only where the mask says the file system supports it; an unsupported one reads as
  // clear.
  const auto told = status.stx_attributes & status.stx_attributes_mask;
  return {.AppendOnly = (told & STATX_ATTR_APPEND) != 0,
          .Immutable = (told & STATX_ATTR_IMMUTABLE) != 0};
}

std::string DirectoryFlagsReason(std::string_view name, ChangeFlags flags) {
  // Immutable decides even when both flags are set, since it also forbids making files.
  const std::string what = flags.Immutable ? "made, renamed or removed" : "renamed or removed";
  return "it is " + FlagsText(flags) + ", so no file in it can be " + what + Remedy(name, flags);
}

std::string FileFlagsReason(std::string_view name, ChangeFlags flags) {
  return "it is " + FlagsText(flags) + ", so it cannot be replaced" + Remedy(name, flags);
}

bool CheckDirectoryChangeable(int descriptor, std::string_view what, std::string_view name) {
  // Leaving first keeps the earlier failure from being overwritten.
  if (IoResultPending()) return false;
  const ChangeFlags flags = ChangeFlagsOf(descriptor);
  if (!flags.AppendOnly && !flags.Immutable) return true;
  SetIoFailure(FailureAccessDenied, "use " + std::string(what) + " " + std::string(name), 0,
               DirectoryFlagsReason(name, flags));
  return false;
}

}  // namespace platform
