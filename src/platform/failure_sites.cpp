// The text of a failure location, as the run-time error report shows it.
#include "platform/failure_sites.h"

#include <cstdio>

namespace platform {

std::string FailureSiteText(FailureSite site) {
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%04X:%04X", site.Segment, site.Offset);
  return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace platform
