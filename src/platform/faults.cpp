// Armed faults and their counters. Only tests arm faults; a normal run finds the list empty.
#include "platform/faults.h"

#include <vector>

namespace platform {
namespace {

struct ArmedFault {
  Fault Description;
  int Seen = 0;
};

std::vector<ArmedFault>& ArmedFaults() {
  static std::vector<ArmedFault> faults;
  return faults;
}

}  // namespace

void ArmFault(const Fault& fault) { ArmedFaults().push_back(ArmedFault{fault, 0}); }

void DisarmFaults() { ArmedFaults().clear(); }

const Fault* ConsultFault(FaultOperation operation, const std::string& fileName) {
  for (ArmedFault& armed : ArmedFaults()) {
    const Fault& fault = armed.Description;
    if (fault.Operation != operation) continue;
    if (!fault.FileName.empty() && fault.FileName != fileName) continue;
    ++armed.Seen;
    if (armed.Seen == fault.Occurrence || (fault.Repeat && armed.Seen > fault.Occurrence))
      return &fault;
  }
  return nullptr;
}

}  // namespace platform
