// The command-line parameters, the end of a run, and the names of the signals that stop one.
#include "platform/process.h"

#include <csignal>

namespace platform {
namespace {

std::vector<std::string>& Parameters() {
  static std::vector<std::string> parameters;
  return parameters;
}

}  // namespace

void ExitRun(int exitCode) { throw RunEnded{exitCode}; }

void ExitRunOnSignal(int exitCode, int signal) { throw RunEnded{exitCode, signal}; }

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "a signal";
  }
}

void SetCommandLine(const std::vector<std::string>& parameters) { Parameters() = parameters; }

int ParamCount() { return static_cast<int>(Parameters().size()); }

std::string ParamStr(int index) {
  if (index < 1 || index > ParamCount()) return {};
  return Parameters()[static_cast<std::size_t>(index - 1)];
}

}  // namespace platform
