// The real programs that the page tests check pages with: tidy, and a headless Chromium that loads
// a page with a probe script added at its end and reports what a reader sees in it.
#pragma once

#include <string>
#include <vector>

#include "test_support.h"

namespace testing_support {

struct ToolResult {
  int ExitCode = -1;
  std::string Output;  // standard output
  std::string Errors;  // standard error
};

// The text from the first occurrence of from up to the next occurrence of to after it (from
// included, to not), or "" when either is missing.
std::string Between(const std::string& text, const std::string& from, const std::string& to);

// The program's path found on PATH, or "".
// The bytes of a gzip file decompressed (zlib's inflate); a test failure and "" when they are no
// whole gzip stream.
std::string Gunzip(const std::string& compressed);

std::string FindProgram(const std::string& name);

// Runs a program with standard input from /dev/null and its output into files of the
// directory; a run that takes longer than two minutes is killed.
ToolResult RunTool(const BoardDirectory& directory, const std::vector<std::string>& arguments);

// strace's path, or "" when it is missing or may not trace here (the tests that need it skip).
std::string UsableStrace();

// A run of build/roster in the board directory with these parameters under strace with these
// options of its own ("-e", "inject=..." pairs, say), the trace into tracePath (none when it is
// empty); standard input from /dev/null and the screen and standard error in files, as RunBinary
// runs it. A run that takes more than a minute is ended by SIGALRM.
RunResult RunUnderStrace(const BoardDirectory& board, const std::vector<std::string>& parameters,
                         const std::vector<std::string>& straceOptions,
                         const std::string& tracePath = "");

// tidy's path, or "" (a test then skips, naming the Debian package).
std::string TidyPath();
// What tidy reports on the file of that name in the directory (-q -e): its warnings and errors,
// one a line, and "tidy exited with N" when it failed for any other reason; "" for a clean page.
// tidy 5.6 does not know the ARIA 1.1 attribute aria-current and calls it proprietary: that one
// warning is left out.
std::string TidyFindings(const BoardDirectory& directory, const std::string& name);
// Chromium's path, or "".
std::string ChromiumPath();
// The skip message of a test that needs Chromium where it is not installed; scripts/test
// installs it, so this only happens where it could not be.
constexpr const char* NoChromium =
    "Chromium is not installed and could not be installed (Debian package chromium)";

// What the probe found in a page loaded by Chromium. Each field is what the probe wrote, or
// "<missing NAME>" when it wrote nothing (the page did not load, or its script did not run).
struct PageSeen {
  int ExitCode = -1;
  std::string Errors;   // Chromium's standard error
  std::string Text;     // the body's visible text (innerText)
  std::string Scripts;  // "<script elements but the probe> <script elements inside main>"
  std::string Links;    // "<index links> <sections> <links that lead to no section, by ,>"
  std::string Counts;   // "ok", or each index count and total that differs from the rows shown
  std::string Areas;    // the sections' headings, one a line
  std::string Rows;     // the first cell of every row (the file name without its lock), one a line
  std::string Filter;   // the rows shown after typing "lister", then "games", then nothing
};

// Loads a copy of the page (the file of that name in the directory) with the probe added before
// its </body>, in a headless Chromium with a fresh profile, and reads the DOM it dumps.
PageSeen LoadInChromium(const BoardDirectory& directory, const std::string& pageName);

}  // namespace testing_support
