// The command-line parameters and the end of a run.
#include "platform/process.h"

namespace platform {
namespace {

std::vector<std::string>& Parameters() {
  static std::vector<std::string> parameters;
  return parameters;
}

}  // namespace

void ExitRun(int exitCode) { throw RunEnded{exitCode}; }

void SetCommandLine(const std::vector<std::string>& parameters) { Parameters() = parameters; }

int ParamCount() { return static_cast<int>(Parameters().size()); }

std::string ParamStr(int index) {
  if (index < 1 || index > ParamCount()) return {};
  return Parameters()[static_cast<std::size_t>(index - 1)];
}

}  // namespace platform
