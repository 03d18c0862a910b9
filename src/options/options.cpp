// Options from ROSTER.CFG and the command line. A prefix counts wherever it occurs in the
// parameter, and the value always starts at the parameter's fourth character. The forms of the
// new-since date are in new_since.cpp.
#include "options/options.h"

#include <string>

#include "options/new_since.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/control_bytes.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/run_error.h"

namespace roster {
namespace {

constexpr std::uint16_t OptionsSegment = 0x0002;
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

// The options by the letter of their prefix, with what each sets as the screen names it and the
// field that holds it.
struct OptionName {
  char Letter;
  const char* Sets;
  ShortString<OptionCapacity> ListOptions::*Field;
};
constexpr OptionName OptionNames[] = {
    {'X', "NoList Areas", &ListOptions::NoListAreas},
    {'P', "Phone Message", &ListOptions::PhoneMessage},
    {'H', "Heading", &ListOptions::Heading},
    {'L', "Number of Lines", &ListOptions::NumberOfLines},
    {'N', "New Since", &ListOptions::NewSince},
    {'W', "the page directory", &ListOptions::PageDirectory},
};

// Options whose value is the text from the fourth character, which the option's capacity cuts.
bool TakesTheValueAsItStands(char letter) { return letter != 'N' && letter != 'W'; }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// One warning line on standard error, "warning: " and where the text came from first; counted.
void Warn(ListOptions& options, std::string_view where, std::string_view text) {
  platform::ReportOnStandardError("warning: " + std::string(where) + ": " + std::string(text));
  ++options.Warnings;
}

// True when the line holds nothing but blanks.
bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// True when the line's first character but blanks is ; or #, as a comment begins.
bool BeginsAsComment(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && (line[first] == ';' || line[first] == '#');
}

// What the options named in the text now hold, as in "NoList Areas \"GM\"".
std::string WhatItSets(std::string_view text, const ListOptions& options) {
  std::string sets;
  for (const OptionName& option : OptionNames) {
    if (!NamesOption(text, option.Letter)) continue;
    if (!sets.empty()) sets += ", ";
    sets += option.Sets;
    sets += ' ';
    sets += Quoted((options.*option.Field).View());
  }
  return sets;
}

// The new-since key of a /N: parameter; a value that is no good date is still used, and said so.
std::string NewSinceKey(std::string_view s, ListOptions& options) {
  const platform::CalendarReading today = platform::ReadCalendar();
  NewSinceSetting setting = ReadNewSince(s, CivilDate{today.Year, today.Month, today.Day});
  if (!setting.Warning.empty()) {
    platform::ReportOnStandardError(setting.Warning);
    ++options.Warnings;
  }
  return setting.Key;
}

// The length of a ROSTER.CFG line as the warnings give it: "73", or "at least 255" for a line
// that fills what is read of it.
std::string LineLength(std::size_t length) {
  return length < std::size_t{ParameterCapacity} ? std::to_string(length)
                                                 : "at least " + std::to_string(length);
}

// What the cut of a ROSTER.CFG line of that length to its first OptionCapacity characters takes
// from the options in it, as in "the value of /P: loses its last 13 characters".
std::string CutOff(std::string_view line, std::size_t length) {
  std::string prefixes;
  for (const OptionName& option : OptionNames) {
    if (!NamesOption(line, option.Letter)) continue;
    prefixes += prefixes.empty() ? "/" : " and /";
    prefixes += option.Letter;
    prefixes += ':';
  }
  const bool wholeLineRead = length < std::size_t{ParameterCapacity};
  return "the value of " + prefixes + " loses its last " + (wholeLineRead ? "" : "at least ") +
         std::to_string(length - OptionCapacity) + " characters";
}

// A page directory that cannot be used as it is given ends the run with failure 003, the report
// saying why. One that would be cut to fit the option is not used: the cut path could name another
// directory, whose pages would be replaced.
[[noreturn]] void RefusePageDirectory(std::string_view where, std::string_view reason) {
  platform::SetIoFailure(platform::FailurePathNotFound,
                         "use the page directory of /W: in " + std::string(where), 0, reason);
  platform::CheckIo(OptionsSegment, 0x0024);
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
  platform::CheckIo(OptionsSegment, 0x0010);
  platform::WriteScreenLine("Usage: ROSTER10 [/X:A..Z]");
  platform::CheckIo(OptionsSegment, 0x0011);
  platform::WriteScreenLine(" ");
  platform::CheckIo(OptionsSegment, 0x0012);
  platform::WriteScreenLine("Where A..Z = File areas to exclude from the list.  No default.");
  platform::CheckIo(OptionsSegment, 0x0013);
  platform::WriteScreenLine(" ");
  platform::CheckIo(OptionsSegment, 0x0014);
  platform::FinishConsole();
  platform::ExitRun(UsageExitCode);
}

bool ParseOption(std::string_view parameter, ListOptions& options) {
  return ParseOption(parameter, options, "a parameter");
}

bool ParseOption(std::string_view parameter, ListOptions& options, std::string_view where) {
  std::string s(parameter.substr(0, ParameterCapacity));
  std::string_view value = text::PieceOf(s, 4, ParameterCapacity);
  bool found = false;
  for (const OptionName& option : OptionNames) {
    if (!NamesOption(s, option.Letter)) continue;
    found = true;
    if (TakesTheValueAsItStands(option.Letter) && value.size() > std::size_t{OptionCapacity})
      Warn(options, where,
           std::string("the value of /") + option.Letter + ": has " + std::to_string(value.size()) +
               " characters; the last " + std::to_string(value.size() - OptionCapacity) +
               " are dropped");
  }
  if (NamesOption(s, 'L')) {
    const std::string_view lines = value.substr(0, OptionCapacity);
    if (lines != "2" && lines != "3")
      Warn(options, where,
           "/L: is " + Quoted(lines) + ", which is neither 2 nor 3: two lines per entry");
  }
  if (NamesOption(s, 'X')) options.NoListAreas.Assign(value);
  if (NamesOption(s, 'P')) options.PhoneMessage.Assign(value);
  if (NamesOption(s, 'H')) options.Heading.Assign(value);
  if (NamesOption(s, 'L')) options.NumberOfLines.Assign(value);
  if (NamesOption(s, 'N')) options.NewSince.Assign(NewSinceKey(s, options));
  if (NamesOption(s, 'W')) {
    if (parameter.size() > 3 + std::size_t{OptionCapacity})
      RefusePageDirectory(where, "the value has " + std::to_string(parameter.size() - 3) +
                                     " characters, and at most " + std::to_string(OptionCapacity) +
                                     " are kept");
    RefuseControlBytesInPageDirectory(where, value);
    options.PageDirectory.Assign(value);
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
      Warn(options, where, Quoted(parameter) + " holds no option; it is ignored");
  }
}

void ReadOptionFile(ListOptions& options) {
  std::optional<std::string> name = platform::FindNameAnyCase("ROSTER.CFG");
  if (!name) return;
  platform::TextFileIn file;
  platform::OpenTextFile(file, *name);
  platform::CheckIo(OptionsSegment, 0x0020);
  // Each line counts with its first OptionCapacity characters only; more are read to tell a
  // page directory that the cut would change.
  // A stop is acted on at every line, before the line is used: a file that is slow to give its
  // lines or has none to end them (the reading itself stops at a pending stop) cannot keep a
  // stopped run going.
  for (int lineNumber = 1;; ++lineNumber) {
    bool atEnd = platform::TextFileAtEnd(file);
    platform::CheckIo(OptionsSegment, 0x0021);
    platform::ActOnStop();
    if (atEnd) break;
    std::string line = platform::ReadTextLine(file, ParameterCapacity);
    platform::CheckIo(OptionsSegment, 0x0022);
    platform::ActOnStop();
    // A byte-order mark, as Windows editors write one, is never part of an option.
    if (lineNumber == 1 && line.rfind(ByteOrderMark, 0) == 0) line.erase(0, ByteOrderMark.size());
    const std::string where = *name + " line " + std::to_string(lineNumber);
    const std::size_t length = line.size();
    const bool cut = length > std::size_t{OptionCapacity};
    if (cut) {
      line.resize(OptionCapacity);
      if (NamesOption(line, 'W'))
        RefusePageDirectory(where, "the line has " + LineLength(length) +
                                       " characters, and only the first " +
                                       std::to_string(OptionCapacity) + " are read");
    }
    const bool found = ParseOption(line, options, where);
    if (!found && !IsBlankLine(line) && !BeginsAsComment(line))
      Warn(options, where, Quoted(line) + " holds no option; it is ignored");
    if (found && BeginsAsComment(line))
      Warn(
          options, where,
          "the line begins as a comment but its options take effect: " + WhatItSets(line, options));
    if (found && cut)
      Warn(options, where,
           "the line has " + LineLength(length) + " characters; only the first " +
               std::to_string(OptionCapacity) + " are read, so " + CutOff(line, length));
  }
  platform::CloseTextFile(file);
  platform::CheckIo(OptionsSegment, 0x0023);
}

}  // namespace roster
