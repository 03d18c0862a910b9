// A name written as an argument of a shell command, for the commands that reports give an
// operator to type ("chmod o-w DIR", "mv OLD NAME").
#pragma once

#include <string>
#include <string_view>

namespace text {

// Returns the name as an argument of a shell command: as it is where it holds only plain
// characters, else in single quotes (a quote inside as '\''); one that starts with '-' gets "./"
// so that it is not taken for an option. Fails never.
std::string ShellArgument(std::string_view name);

}  // namespace text
