// Options from ROSTER.CFG and the command line. A prefix counts wherever it occurs in the
// parameter, and the value always starts at the parameter's fourth character.
#include "lister/options.h"

#include <string>

#include "lister/run_error.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"

namespace lister {
namespace {

// Turns option text into the fields of a ListOptions, with one parser for both sources: each line
// of ROSTER.CFG and each command-line parameter goes through ParseOption. A later parameter
// overwrites what an earlier one set in the same field, so the source read last wins. Console and
// file operations are each followed by CheckIo with an offset of their own, which tells the steps
// apart in a report.
constexpr std::uint16_t OptionsSegment = 0x0002;
constexpr int ParameterCapacity = 255;
constexpr int UsageExitCode = 1;

bool Occurs(std::string_view prefix, std::string_view text) {
  return platform::FindText(prefix, text) > 0;
}

// Matches either case of the letter; capital must be A to Z for the small form to come out right.
// The arrays have no terminating zero, hence the explicit length 3.
bool HasPrefix(std::string_view text, char capital) {
  char prefix[] = {'/', capital, ':'};
  char small[] = {'/', static_cast<char>(capital - 'A' + 'a'), ':'};
  return Occurs(std::string_view(prefix, 3), text) || Occurs(std::string_view(small, 3), text);
}

bool AllDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

// MM/DD/YY becomes YY/MM/DD. When characters 10 to 13 are all digits (MM/DD/YYYY) the year is
// taken from characters 12 and 13.
std::string NewSinceKey(std::string_view s) {
  std::string_view year = platform::PieceOf(s, 10, 2);
  std::string_view longYear = platform::PieceOf(s, 10, 4);
  // For /N:12/31/1999 characters 10 to 13 are 1999, so the year becomes 99 and the key 99/12/31;
  // characters 10 and 11 alone would give 19.
  if (longYear.size() == 4 && AllDigits(longYear)) year = platform::PieceOf(s, 12, 2);
  return platform::JoinText(platform::JoinText(year, "/"), platform::PieceOf(s, 4, 5));
}

}  // namespace

void ShowUsage() {
  platform::ClearScreen();
  CheckIo(OptionsSegment, 0x0010);
  platform::WriteScreenLine("Usage: ROSTER10 [/X:A..Z]");
  CheckIo(OptionsSegment, 0x0011);
  platform::WriteScreenLine(" ");
  CheckIo(OptionsSegment, 0x0012);
  platform::WriteScreenLine("Where A..Z = File areas to exclude from the list.  No default.");
  CheckIo(OptionsSegment, 0x0013);
  platform::WriteScreenLine(" ");
  CheckIo(OptionsSegment, 0x0014);
  platform::FinishConsole();
  platform::ExitRun(UsageExitCode);
}

void ParseOption(std::string_view parameter, ListOptions& options) {
  std::string s(parameter.substr(0, ParameterCapacity));
  std::string_view value = platform::PieceOf(s, 4, ParameterCapacity);
  // The tests are independent, not a chain of else branches, so one parameter holding two prefixes
  // sets both fields from the same value.
  if (HasPrefix(s, 'X')) options.NoListAreas.Assign(value);
  if (HasPrefix(s, 'P')) options.PhoneMessage.Assign(value);
  if (HasPrefix(s, 'H')) options.Heading.Assign(value);
  if (HasPrefix(s, 'L')) options.NumberOfLines.Assign(value);
  // Takes the whole parameter, because NewSinceKey counts its positions from the slash.
  if (HasPrefix(s, 'N')) options.NewSince.Assign(NewSinceKey(s));
  if (HasPrefix(s, 'W')) {
    options.PageDirectory.Assign(value);
    // Set even when nothing follows the prefix, which leaves the directory name empty.
    options.WritePages = true;
  }
  if (Occurs("/?", s)) ShowUsage();
}

void ParseCommandLine(ListOptions& options) {
  int count = platform::ParamCount();
  for (int i = 1; i <= count; ++i) ParseOption(platform::ParamStr(i), options);
}

void ReadOptionFile(ListOptions& options) {
  std::optional<std::string> name = platform::FindNameAnyCase("ROSTER.CFG");
  // The file is optional: without it the options stay as they were.
  if (!name) return;
  platform::TextFileIn file;
  platform::OpenTextFile(file, *name);
  CheckIo(OptionsSegment, 0x0020);
  while (true) {
    // Asked before each read, so an empty file parses no line.
    bool atEnd = platform::TextFileAtEnd(file);
    CheckIo(OptionsSegment, 0x0021);
    if (atEnd) break;
    std::string line = platform::ReadTextLine(file, OptionCapacity);
    CheckIo(OptionsSegment, 0x0022);
    ParseOption(line, options);
  }
  platform::CloseTextFile(file);
  CheckIo(OptionsSegment, 0x0023);
}

}  // namespace lister
