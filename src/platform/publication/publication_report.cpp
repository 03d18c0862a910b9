// The wording of the publication's report on standard error: the names in a sentence, what
// became of each kind of final name, and the command that puts an old file back.
#include "platform/publication/publication_report.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/process.h"
#include "platform/publication/publication.h"
#include "text/shell_argument.h"

namespace platform {
namespace {

// "a", "a and b", "a, b and c".
std::string NamesInText(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// One part of the account of a partial publication: "since.lst was replaced and could not be put
// back", "monthly.lst and all.lst were left as they were"; "" for no names.
std::string NamesWith(const std::vector<std::string>& names, std::string_view one,
                      std::string_view several) {
  if (names.empty()) return "";
  return NamesInText(names) + " " + std::string(names.size() == 1 ? one : several);
}

// What became of the lists: left as they were, published, or which were replaced and which kept.
std::string WhatBecameOfTheLists(const PublicationReport& report) {
  switch (report.Outcome) {
    case PublicationOutcome::NothingReplaced:
      return "the lists were left as they were";
    case PublicationOutcome::Published:
      return "the lists were published";
    case PublicationOutcome::Partly:
      break;
  }
  std::string text;
  for (const std::string& part :
       {NamesWith(report.Replaced, "was replaced and could not be put back",
                  "were replaced and could not be put back"),
        NamesWith(report.Made, "was made and could not be removed",
                  "were made and could not be removed"),
        NamesWith(report.Removed, "was removed and could not be put back",
                  "were removed and could not be put back"),
        NamesWith(report.Kept, "was left as it was", "were left as they were")}) {
    if (part.empty()) continue;
    if (!text.empty()) text += "; ";
    text += part;
  }
  return text;
}

}  // namespace

void ReportWhatBecameOfTheLists(int signal) {
  const PublicationReport& report = WhatWasPublished();
  if (signal != 0) {
    ReportOnStandardError(std::string("interrupted by ") + SignalName(signal) + "; " +
                          WhatBecameOfTheLists(report));
  } else if (report.Outcome != PublicationOutcome::NothingReplaced) {
    ReportOnStandardError(WhatBecameOfTheLists(report));
  }
  for (const OldFileLeft& old : report.OldFiles) {
    if (old.TemporaryName.empty()) {
      ReportOnStandardError("the old " + old.Name +
                            " is gone: its file system cannot exchange two names, so the rename "
                            "replaced it for good");
      continue;
    }
    ReportOnStandardError("the old " + old.Name + " is " + old.TemporaryName +
                          "; to put it back, run in the board directory: mv " +
                          text::ShellArgument(old.TemporaryName) + " " +
                          text::ShellArgument(old.Name) +
                          (old.Retired ? "; the next run that writes there removes it"
                                       : "; the next run that publishes there removes it"));
  }
}

}  // namespace platform
