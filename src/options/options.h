// The operator's settings: ListOptions, ParseOption for one parameter or option-file line,
// ParseCommandLine and ReadOptionFile (ROSTER.CFG in the current directory, read before the
// command line).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/short_string.h"

namespace roster {

using text::ShortString;

constexpr int OptionCapacity = 60;

struct ListOptions {
  ShortString<OptionCapacity> NoListAreas;
  ShortString<OptionCapacity> PhoneMessage;
  ShortString<OptionCapacity> Heading;
  ShortString<OptionCapacity> NumberOfLines;
  ShortString<OptionCapacity> NewSince;
  // /W: the directory that gets an HTML page for each list in use, relative to the board
  // directory (empty: the board directory itself). Without any /W: no page is written.
  ShortString<OptionCapacity> PageDirectory;
  bool WritePages = false;
  // How many warnings the options wrote on standard error (a value or line cut, an /L: of no
  // meaning, a parameter or line holding no option, a /N: of no accepted form). Warnings change
  // no option.
  int Warnings = 0;
  // The numbers of the ROSTER.CFG lines that were comments, in their order.
  std::vector<int> CommentLines;
};

// Returns true when the parameter (its first 255 characters) holds an option prefix, /X: /P: /H:
// /L: /N: /W: in either letter case, or "/?".
bool HoldsOption(std::string_view parameter);

// Applies one command-line parameter or option-file line (its first 255 characters) to options:
// each of /X: /P: /H: /L: /N: /W: (either letter case) found anywhere in it sets its option to
// the text from the fourth character on, cut to OptionCapacity; for /N:, /L: and /W: without the
// blanks and tabs at its end (/N: through ReadNewSince, whose warning goes to standard error,
// naming where). Text without an option is ignored. "/?" anywhere shows the
// usage text and ends the run (ShowUsage). A /W: value longer than OptionCapacity is not cut: it
// ends the run with failure 003, the report naming where the parameter came from ("parameter 2",
// "ROSTER.CFG line 3"), its length and the limit; so does a /W: value that holds a control byte
// (NUL, tab and the rest below 0x20, or 0x7F), the report showing the value. Returns true when
// the parameter holds an option prefix or "/?". Warns on standard error, naming where, of a value
// that the capacity cuts and of an /L: value other than 2 or 3.
bool ParseOption(std::string_view parameter, ListOptions& options, std::string_view where);
// The same, for a parameter of no named place.
bool ParseOption(std::string_view parameter, ListOptions& options);
// The directories that the leading -C DIR and --directory=DIR parameters of the command line
// name, in their order (each relative to the one before, as make and git take them), and how
// many parameters they take up. MissingPath: the last -C has no parameter after it.
struct WorkingDirectories {
  std::vector<std::string> Paths;
  int Parameters = 0;
  bool MissingPath = false;
};
// Returns true when the parameter asks for a check of the set-up instead of a run: exactly
// --check, as a whole command-line parameter.
bool AsksForCheck(std::string_view parameter);
// Returns true when a command-line parameter after the leading directory parameters asks for a
// check.
bool CheckRequested();

// Returns the leading directory parameters of the command line; none when the first parameter is
// neither -C nor --directory=DIR. Cannot fail.
WorkingDirectories LeadingWorkingDirectories();

// Applies every command-line parameter after the leading directory parameters in order with
// ParseOption, but --check; a parameter that holds no option gets a warning that it is ignored.
void ParseCommandLine(ListOptions& options);
// Applies every line of ROSTER.CFG (found in the current directory under any letter case; none
// is no error) with ParseOption, each without the blanks and tabs it begins with and then cut to
// OptionCapacity characters; a UTF-8 byte-order mark at the start of the file is skipped. A blank
// line says nothing; a line that then begins with ; or # is a comment, ignored whole, and its
// number goes to options.CommentLines. Any other line without an option, and a line that the cut
// shortens (but for blanks and tabs that its /N:, /L: or /W: drops anyway), get a warning on
// standard error. A file that cannot be opened or read ends the run with its report; so does a
// line whose cut would cut a /W: value (failure 003). A pending stop is acted on (ActOnStop)
// before each line is used and at the end of the file: a line read while the stop came is not
// used.
void ReadOptionFile(ListOptions& options);
// Shows the usage text, then ends the run with exit code 1; a failed screen write ends it with
// its report instead.
[[noreturn]] void ShowUsage();

}  // namespace roster
