// The answers to --help (or -h) and --version (or -V), given before anything else of a run.
#pragma once

#include <string_view>

namespace roster {

// The help text: every option with its rules in short, the files, the exit codes, the manual.
std::string_view HelpText();
// The help text's first line, "Usage: roster [-C DIR] [option ...]", without its line end.
std::string_view UsageLine();

// Whether a command-line parameter asks for the help text or the version: it must be exactly
// --help, -h, --version or -V.
bool AsksForHelpOrVersion(std::string_view parameter);

// When a command-line parameter asks for the help text or the version (the first such parameter
// decides), writes it on standard output and ends the run with exit code 0; else does nothing.
// Reads nothing but the command line. A failed write ends the run with its report; a stop that
// came while the text was written ends it as the stop does (ActOnStop).
void AnswerHelpOrVersion();

}  // namespace roster
