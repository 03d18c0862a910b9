// The help text and the version line, and the check of the command line for either request.
#include "options/help.h"

#include <cstdint>
#include <string>

#include "platform/console/console.h"
#include "platform/console/stops.h"
#include "platform/process.h"
#include "platform/run_error.h"
#include "roster_version.h"

namespace roster {
namespace {

// Both answers end with this status, which the help text promises as 0; the usage text of /? ends
// with 1 instead.
constexpr int AnsweredExitCode = 0;

// Kept apart from Help so that UsageLine can give it alone. Help repeats it word for word as its
// first line, so an edit to one needs the same edit to the other.
constexpr std::string_view Usage = "Usage: roster [-C DIR] [option ...]";
// The adjacent pieces join into one literal, so each carries its own line end; a piece without \n
// would run into the next line. Limits stated here are repeated from the code that applies them:
// the 1 to 4 digits of -DAYS, for one, are MostDaysBackDigits in new_since.cpp, and a change there
// has to be made here as well.
constexpr std::string_view Help =
    "Usage: roster [-C DIR] [option ...]\n"
    "Writes the file lists of the bulletin board in the current directory, or with\n"
    "-C DIR (or --directory=DIR) at the start of the command line in DIR.\n"
    "\n"
    "Options come from ROSTER.CFG (one per line), then from the command line, which\n"
    "wins. A prefix counts anywhere in a parameter, in either letter case; its value\n"
    "starts at the parameter's fourth character and is cut to 60 characters; the\n"
    "values of /N:, /L: and /W: lose the blanks and tabs at their end.\n"
    "  /X:letters  file areas to leave out of every list (letter case counts)\n"
    "  /H:text     heading, centred at the top of every list\n"
    "  /P:text     phone message, centred under the heading\n"
    "  /L:3        three lines per entry (the third names the uploader); any other\n"
    "              value gives two\n"
    "  /N:date     new-since date: also writes since.lst, with the files uploaded\n"
    "              on or after it. Forms: MM/DD/YY, MM/DD/YYYY or YYYY-MM-DD (a real\n"
    "              date; a four-digit year from 1969 to 2068), or -DAYS (1 to 4\n"
    "              digits: that many days before today). Any other value is used as\n"
    "              it stands, with a warning on standard error.\n"
    "  /W:DIR      also writes HTML pages since.html, monthly.html, all.html into\n"
    "              DIR, relative to the board directory (empty: the board\n"
    "              directory), with an entry page index.html, the Atom feed\n"
    "              new-files.atom, a page per area (area-A.html...), a gzip copy\n"
    "              of each page and the feed (all.html.gz...) and, unless DIR is\n"
    "              the board directory, a copy of each list\n"
    "  /?          shows a short usage text and ends with exit status 1\n"
    "  --check     shows the settings, the comment lines of ROSTER.CFG skipped, the\n"
    "              board's files, each list's entries and the files a run would\n"
    "              write, and writes nothing: exit status 0, 1 when there are\n"
    "              warnings, else the failure a run would end with\n"
    "  -h, --help  shows this text, and -V, --version the version; each counts only\n"
    "              as a whole command-line parameter, and then nothing is read or\n"
    "              written\n"
    "\n"
    "A parameter that begins with - and holds no option prefix is a usage error,\n"
    "unless it is --check, -h, --help, -V or --version; so are -C DIR and\n"
    "--directory=DIR anywhere but at the start, and --directory without =DIR. A\n"
    "usage error is told on standard error with the usage line, and the run ends\n"
    "with exit status 64 before anything is read or written.\n"
    "\n"
    "In ROSTER.CFG the blanks and tabs a line begins with are skipped (the cut to 60\n"
    "characters counts from there); a line that then begins with ; or # is a\n"
    "comment, ignored whole, and a blank line says nothing. What is ignored, cut or\n"
    "of no meaning gets a warning on standard error, naming the parameter or line\n"
    "and what to do; a warning changes no option.\n"
    "\n"
    "Files, all in the current directory:\n"
    "  fileinfo.dat, configwc.bbs       the board's files, only read\n"
    "  ROSTER.CFG                       options, one per line (optional)\n"
    "  since.lst, monthly.lst, all.lst  the lists, replaced at the end of a good run\n"
    "  SOWRK.$$$                        the sort's work file, while a big sort runs\n"
    "The lists hold the board's bytes as stored (code page 437 on boards from DOS);\n"
    "iconv -f CP437 -t UTF-8 all.lst shows one in a UTF-8 terminal.\n"
    "\n"
    "Exit status: 0 done, or this text or the version shown; 1 usage text shown;\n"
    "64 usage error; 99 the sort failed; 255 Ctrl-C; 128 + N ended by signal N; any\n"
    "other is the failure number of \"Runtime error NNN\" (2 file not found,\n"
    "5 access denied, 101 disk full, ...).\n"
    "\n"
    "The manual: man roster (in the source tree: man -l man/roster.1).\n";

// Stops the build when the two texts drift apart. The second test catches a first line that merely
// begins with Usage: with " [file]" added to it in Help alone, starts_with would still hold, but
// the character after the prefix would be a blank and not the line end.
static_assert(Help.starts_with(Usage) && Help[Usage.size()] == '\n');

// The whole parameter is compared, letter case included, so -H and --help=all do not match, unlike
// the option prefixes, which count anywhere and in either case.
bool AsksForHelp(std::string_view parameter) { return parameter == "--help" || parameter == "-h"; }

// The capital matters: -v is not a request for the version.
bool AsksForVersion(std::string_view parameter) {
  return parameter == "--version" || parameter == "-V";
}

}  // namespace

// The view is of a string literal, so it stays valid for the whole process and the caller has
// nothing to keep or free.
std::string_view HelpText() { return Help; }

std::string_view UsageLine() { return Usage; }

// Only tests the text and writes nothing, so it can be asked of a parameter without ending the
// run.
bool AsksForHelpOrVersion(std::string_view parameter) {
  return AsksForHelp(parameter) || AsksForVersion(parameter);
}

// Parameters are taken in order and the first match ends the run, so "-V --help" writes the
// version alone. The promise that nothing is read or written holds only if this is called before
// ROSTER.CFG or a board file is opened.
void AnswerHelpOrVersion() {
  // Parameters count from 1 to ParamCount inclusive; with none, the loop does not run and the
  // caller goes on with an ordinary run.
  for (int i = 1; i <= platform::ParamCount(); ++i) {
    const std::string parameter = platform::ParamStr(i);
    if (!AsksForHelpOrVersion(parameter)) continue;
    // The test above let only the two requests through, so whatever does not ask for help here
    // asks for the version.
    if (AsksForHelp(parameter)) {
      platform::WriteStandardOutput(Help);
    } else {
      // The line end is added here because the version line is put together on the spot, while
      // Help already ends with its own.
      platform::WriteStandardOutput(std::string("roster ") + RosterVersion + "\n");
    }
    // The result of the write is checked before the exit, so that output to a full disk, say, ends
    // with its failure number and not with 0.
    platform::CheckIo(platform::HelpOrVersionSite);
    // A stop that came while the answer was written (to a pipe that no one reads, say, which then
    // gets the rest given up) ends the run as a stop does.
    platform::ActOnStop();
    // Reached only when the answer was written and no stop was pending.
    platform::ExitRun(AnsweredExitCode);
  }
}

}  // namespace roster
