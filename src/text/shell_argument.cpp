// Shell arguments for the commands in reports: plain names as they are, others single-quoted.
#include "text/shell_argument.h"

namespace text {
namespace {

// True when the name can stand in a shell command as it is.
bool PlainForShell(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ',' ||
                       c == ':' || c == '@' || c == '%' || c == '=';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

std::string ShellArgument(std::string_view name) {
  std::string argument = name.substr(0, 1) == "-" ? "./" : "";
  argument.append(name);
  if (PlainForShell(argument)) return argument;
  std::string quoted = "'";
  for (char c : argument) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted.push_back(c);
  }
  quoted.push_back('\'');
  return quoted;
}

}  // namespace text
