// Options from ROSTER.CFG and the command line. A prefix counts wherever it occurs in the
// parameter, and the value always starts at the parameter's fourth character. The forms of the
// new-since date are in new_since.cpp.
#include "options/options.h"

#include <string>

#include "options/new_since.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/console/control_bytes.h"
#include "platform/console/stops.h"
#include "platform/files/any_case_name.h"
#include "platform/files/text_input.h"
#include "platform/io_result.h"
#include "platform/process.h"
#include "platform/run_error.h"

namespace roster {
namespace {

constexpr int ParameterCapacity = 255;
constexpr int UsageExitCode = 1;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool Occurs(std::string_view piece, std::string_view text) {
  return text::FindText(piece, text) > 0;
}

bool NamesOption(std::string_view text, char capital) {
  char prefix[] = {'/', capital, ':'};
  char small[] = {'/', static_cast<char>(capital - 'A' + 'a'), ':'};
  return Occurs(std::string_view(prefix, 3), text) || Occurs(std::string_view(small, 3), text);
}

// The options by the letter of their prefix.
constexpr char OptionLetters[] = {'X', 'P', 'H', 'L', 'N', 'W'};

// Options whose value is the text from the fourth character, which the option's capacity cuts.
bool TakesTheValueAsItStands(char letter) { return letter != 'N' && letter != 'W'; }

// Options whose value loses the blanks and tabs at its end: a number, a date, a path.
bool DropsTrailingBlanks(char letter) { return letter == 'N' || letter == 'L' || letter == 'W'; }

constexpr std::string_view Blanks = " \t";

// The text without the blanks and tabs at its end.
std::string_view WithoutTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(Blanks);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// What an operator is told of a text that holds no option.
constexpr std::string_view OptionsBegin = "an option begins /X: /P: /H: /L: /N: or /W:";

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// One warning line on standard error, "warning: " and where the text came from first; counted.
void Warn(ListOptions& options, std::string_view where, std::string_view text) {
  platform::ReportOnStandardError("warning: " + std::string(where) + ": " + std::string(text));
  ++options.Warnings;
}

// The new-since key of a /N: parameter; a value that is no good date is still used, and said so.
std::string NewSinceKey(std::string_view s, ListOptions& options, std::string_view where) {
  const platform::CalendarReading today = platform::ReadCalendar();
  NewSinceSetting setting = ReadNewSince(s, CivilDate{today.Year, today.Month, today.Day});
  if (!setting.Warning.empty()) Warn(options, where, setting.Warning);
  return setting.Key;
}

// A ROSTER.CFG line as it was read: its length once its leading blanks are skipped, and whether
// all of it was read (a line that fills what is read of it may go on).
struct LineRead {
  std::size_t Length;
  bool Whole;
};

// The length of a ROSTER.CFG line as the warnings give it: "73", or "at least 200" for a line
// that fills what is read of it.
std::string LineLength(const LineRead& read) {
  return read.Whole ? std::to_string(read.Length) : "at least " + std::to_string(read.Length);
}

// What the cut of a ROSTER.CFG line to its first OptionCapacity characters takes from the options
// in it, as in "the value of /P: loses its last 13 characters".
std::string CutOff(std::string_view line, const LineRead& read) {
  std::string prefixes;
  for (char letter : OptionLetters) {
    if (!NamesOption(line, letter)) continue;
    prefixes += prefixes.empty() ? "/" : " and /";
    prefixes += letter;
    prefixes += ':';
  }
  return "the value of " + prefixes + " loses its last " + (read.Whole ? "" : "at least ") +
         std::to_string(read.Length - OptionCapacity) + " characters";
}

// True when the cut of a line takes nothing that its options keep: only blanks and tabs, from a
// line whole read whose every option drops them at the end of its value.
bool CutTakesNothingKept(std::string_view kept, std::string_view cutOff, bool whole) {
  if (!whole || cutOff.find_first_not_of(Blanks) != std::string_view::npos) return false;
  for (char letter : OptionLetters)
    if (NamesOption(kept, letter) && !DropsTrailingBlanks(letter)) return false;
  return true;
}

// A page directory that cannot be used as it is given ends the run with failure 003, the report
// saying why. One that would be cut to fit the option is not used: the cut path could name another
// directory, whose pages would be replaced.
[[noreturn]] void RefusePageDirectory(std::string_view where, std::string_view reason) {
  platform::SetIoFailure(platform::FailurePathNotFound,
                         "use the page directory of /W: in " + std::string(where), 0, reason);
  platform::CheckIo(platform::PageDirectoryOptionSite);
  platform::ExitRun(platform::FailurePathNotFound);  // not reached: the check ends the run
}

// Nor is one that holds a control byte (HoldsControlByte): the system takes a NUL for the end of
// the path, which would put the pages into another directory, and the other control bytes have no
// place in a directory's name either. The report shows the value, its control bytes escaped.
void RefuseControlBytesInPageDirectory(std::string_view where, std::string_view value) {
  if (!platform::HoldsControlByte(value)) return;
  RefusePageDirectory(where, "the value " + Quoted(value) + " holds a control character");
}

}  // namespace

void ShowUsage() {
  platform::ClearScreen();
  platform::CheckIo(platform::UsageClearScreenSite);
  platform::WriteScreenLine("Usage: ROSTER10 [/X:A..Z]");
  platform::CheckIo(platform::UsageLineSite);
  platform::WriteScreenLine(" ");
  platform::CheckIo(platform::UsageBlankLineSite);
  platform::WriteScreenLine("Where A..Z = File areas to exclude from the list.  No default.");
  platform::CheckIo(platform::UsageAreasLineSite);
  platform::WriteScreenLine(" ");
  platform::CheckIo(platform::UsageClosingBlankLineSite);
  platform::FinishConsole();
  platform::ExitRun(UsageExitCode);
}

bool ParseOption(std::string_view parameter, ListOptions& options) {
  return ParseOption(parameter, options, "a parameter");
}

bool HoldsOption(std::string_view parameter) {
  const std::string_view s = parameter.substr(0, ParameterCapacity);
  for (char letter : OptionLetters)
    if (NamesOption(s, letter)) return true;
  return Occurs("/?", s);
}

bool ParseOption(std::string_view parameter, ListOptions& options, std::string_view where) {
  std::string s(parameter.substr(0, ParameterCapacity));
  const std::string_view value = text::PieceOf(s, 4, ParameterCapacity);
  // The blanks at the end of s are those of the value: the prefix before them has none.
  const std::string_view trimmed = WithoutTrailingBlanks(value);
  bool found = false;
  for (char letter : OptionLetters) {
    if (!NamesOption(s, letter)) continue;
    found = true;
    const std::string_view own = DropsTrailingBlanks(letter) ? trimmed : value;
    if (TakesTheValueAsItStands(letter) && own.size() > std::size_t{OptionCapacity})
      Warn(options, where,
           std::string("the value of /") + letter + ": has " + std::to_string(own.size()) +
               " characters; the last " + std::to_string(own.size() - OptionCapacity) +
               " are dropped; shorten it to " + std::to_string(OptionCapacity));
  }
  if (NamesOption(s, 'L')) {
    const std::string_view lines = trimmed.substr(0, OptionCapacity);
    if (lines != "2" && lines != "3")
      Warn(options, where,
           "/L: is " + Quoted(lines) +
               ", which is neither 2 nor 3: two lines per entry; write /L:2 or /L:3");
  }
  if (NamesOption(s, 'X')) options.NoListAreas.Assign(value);
  if (NamesOption(s, 'P')) options.PhoneMessage.Assign(value);
  if (NamesOption(s, 'H')) options.Heading.Assign(value);
  if (NamesOption(s, 'L')) options.NumberOfLines.Assign(trimmed);
  if (NamesOption(s, 'N'))
    options.NewSince.Assign(NewSinceKey(WithoutTrailingBlanks(s), options, where));
  if (NamesOption(s, 'W')) {
    const std::size_t length = WithoutTrailingBlanks(parameter).size();
    if (length > 3 + std::size_t{OptionCapacity})
      RefusePageDirectory(where, "the value has " + std::to_string(length - 3) +
                                     " characters, and at most " + std::to_string(OptionCapacity) +
                                     " are kept");
    RefuseControlBytesInPageDirectory(where, trimmed);
    options.PageDirectory.Assign(trimmed);
    options.WritePages = true;
  }
  if (Occurs("/?", s)) ShowUsage();
  return found;
}

bool AsksForCheck(std::string_view parameter) { return parameter == "--check"; }

bool CheckRequested() {
  for (int i = LeadingWorkingDirectories().Parameters + 1; i <= platform::ParamCount(); ++i)
    if (AsksForCheck(platform::ParamStr(i))) return true;
  return false;
}

WorkingDirectories LeadingWorkingDirectories() {
  constexpr std::string_view LongForm = "--directory=";
  WorkingDirectories directories;
  const int count = platform::ParamCount();
  for (int i = 1; i <= count; ++i) {
    const std::string parameter = platform::ParamStr(i);
    if (parameter == "-C") {
      if (i == count) {
        directories.MissingPath = true;
        directories.Parameters = count;
        break;
      }
      directories.Paths.push_back(platform::ParamStr(++i));
    } else if (parameter.rfind(LongForm, 0) == 0) {
      directories.Paths.push_back(parameter.substr(LongForm.size()));
    } else {
      break;
    }
    directories.Parameters = i;
  }
  return directories;
}

void ParseCommandLine(ListOptions& options) {
  int count = platform::ParamCount();
  for (int i = LeadingWorkingDirectories().Parameters + 1; i <= count; ++i) {
    const std::string& parameter = platform::ParamStr(i);
    if (AsksForCheck(parameter)) continue;
    const std::string where = "parameter " + std::to_string(i);
    if (!ParseOption(parameter, options, where))
      Warn(options, where,
           Quoted(parameter) + " holds no option; it is ignored (" + std::string(OptionsBegin) +
               ")");
  }
}

void ReadOptionFile(ListOptions& options) {
  std::optional<std::string> name = platform::FindNameAnyCase("ROSTER.CFG");
  if (!name) return;
  platform::TextFileIn file;
  platform::OpenTextFile(file, *name);
  platform::CheckIo(platform::OpenOptionFileSite);
  // Each line counts with its first OptionCapacity characters only; more are read to tell a
  // page directory that the cut would change.
  // A stop is acted on at every line, before the line is used: a file that is slow to give its
  // lines or has none to end them (the reading itself stops at a pending stop) cannot keep a
  // stopped run going.
  for (int lineNumber = 1;; ++lineNumber) {
    bool atEnd = platform::TextFileAtEnd(file);
    platform::CheckIo(platform::OptionFileAtEndSite);
    platform::ActOnStop();
    if (atEnd) break;
    std::string line = platform::ReadTextLine(file, ParameterCapacity);
    platform::CheckIo(platform::ReadOptionLineSite);
    platform::ActOnStop();
    const bool whole = line.size() < std::size_t{ParameterCapacity};
    // A byte-order mark, as Windows editors write one, is never part of an option.
    if (lineNumber == 1 && line.rfind(ByteOrderMark, 0) == 0) line.erase(0, ByteOrderMark.size());
    // An indented line reads as if it began with its first character that is not a blank.
    const std::size_t first = line.find_first_not_of(Blanks);
    if (first == std::string::npos) continue;
    line.erase(0, first);
    if (line[0] == ';' || line[0] == '#') {
      options.CommentLines.push_back(lineNumber);
      continue;
    }
    const std::string where = *name + " line " + std::to_string(lineNumber);
    const LineRead read{line.size(), whole};
    bool cutTakesSomething = false;
    if (read.Length > std::size_t{OptionCapacity}) {
      const std::string cutOff = line.substr(OptionCapacity);
      line.resize(OptionCapacity);
      cutTakesSomething = !CutTakesNothingKept(line, cutOff, read.Whole);
      if (NamesOption(line, 'W') && cutTakesSomething)
        RefusePageDirectory(where, "the line has " + LineLength(read) +
                                       " characters, and only the first " +
                                       std::to_string(OptionCapacity) + " are read");
    }
    const bool found = ParseOption(line, options, where);
    if (!found)
      Warn(options, where,
           Quoted(line) + " holds no option; it is ignored (" + std::string(OptionsBegin) +
               ", a comment with ; or #)");
    if (found && cutTakesSomething)
      Warn(options, where,
           "the line has " + LineLength(read) + " characters; only the first " +
               std::to_string(OptionCapacity) + " are read, so " + CutOff(line, read) +
               "; shorten the line to " + std::to_string(OptionCapacity) + " characters");
  }
  platform::CloseTextFile(file);
  platform::CheckIo(platform::CloseOptionFileSite);
}

}  // namespace roster
