// Armed faults and their counters, and what a fault that fires makes of an operation. Only tests
// arm faults; a normal run finds the list empty.
#include "platform/faults.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/console/stops.h"

namespace platform {
namespace {

struct ArmedFault {
  Fault Description;
  const ScopedFault* Guard;
  int Seen = 0;
};

std::vector<ArmedFault>& ArmedFaults() {
  static std::vector<ArmedFault> faults;
  return faults;
}

// The operations that move bytes, on which a NothingMoved fault acts.
bool IsTransfer(FaultOperation operation) {
  return operation == FaultOperation::Read || operation == FaultOperation::Write ||
         operation == FaultOperation::Console;
}

}  // namespace

ScopedFault::ScopedFault(Fault fault) {
  ArmedFaults().push_back(ArmedFault{std::move(fault), this});
}

ScopedFault::~ScopedFault() {
  std::vector<ArmedFault>& faults = ArmedFaults();
  faults.erase(std::remove_if(faults.begin(), faults.end(),
                              [this](const ArmedFault& armed) { return armed.Guard == this; }),
               faults.end());
}

FaultOutcome ConsultFault(FaultOperation operation, const std::string& fileName) {
  FaultOutcome outcome;
  bool fired = false;
  for (ArmedFault& armed : ArmedFaults()) {
    const Fault& fault = armed.Description;
    if (fault.Operation != operation) continue;
    if (!fault.FileName.empty() && fault.FileName != fileName) continue;
    // Every matching fault counts the operation, so each fires on its own Nth one.
    ++armed.Seen;
    if (fired) continue;
    if (armed.Seen != fault.Occurrence && !(fault.Repeat && armed.Seen > fault.Occurrence))
      continue;
    fired = true;
    switch (fault.Effect) {
      case FaultEffect::Failure:
        outcome.Fails = true;
        outcome.Error = fault.Error;
        break;
      case FaultEffect::NothingMoved:
        outcome.MovesNothing = IsTransfer(operation);
        break;
      case FaultEffect::Stop:
        RaiseStopSignal(fault.Signal);
        break;
    }
  }
  return outcome;
}

}  // namespace platform
