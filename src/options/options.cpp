// Options from ROSTER.CFG and the command line. A prefix counts wherever it occurs in the
// parameter, and the value always starts at the parameter's fourth character. The forms of the
// new-since date are in new_since.cpp.
#include "options/options.h"

#include <string>

#include "options/new_since.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/run_error.h"

namespace roster {
namespace {

constexpr std::uint16_t OptionsSegment = 0x0002;
constexpr int ParameterCapacity = 255;
constexpr int UsageExitCode = 1;

bool Occurs(std::string_view piece, std::string_view text) {
  return text::FindText(piece, text) > 0;
}

bool NamesOption(std::string_view text, char capital) {
  char prefix[] = {'/', capital, ':'};
  char small[] = {'/', static_cast<char>(capital - 'A' + 'a'), ':'};
  return Occurs(std::string_view(prefix, 3), text) || Occurs(std::string_view(small, 3), text);
}

// The new-since key of a /N: parameter; a value that is no good date is still used, and said so.
std::string NewSinceKey(std::string_view s) {
  const platform::CalendarReading today = platform::ReadCalendar();
  NewSinceSetting setting = ReadNewSince(s, CivilDate{today.Year, today.Month, today.Day});
  if (!setting.Warning.empty()) platform::ReportOnStandardError(setting.Warning);
  return setting.Key;
}

// A page directory that would be cut to fit the option is not used: the cut path could name
// another directory, whose pages would be replaced. Ends the run with failure 003.
[[noreturn]] void RefuseCutPageDirectory(std::string_view where, std::string_view reason) {
  platform::SetIoFailure(platform::FailurePathNotFound,
                         "use the page directory of /W: in " + std::string(where), 0, reason);
  platform::CheckIo(OptionsSegment, 0x0024);
  platform::ExitRun(platform::FailurePathNotFound);  // not reached: the check ends the run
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

void ParseOption(std::string_view parameter, ListOptions& options) {
  ParseOption(parameter, options, "a parameter");
}

void ParseOption(std::string_view parameter, ListOptions& options, std::string_view where) {
  std::string s(parameter.substr(0, ParameterCapacity));
  std::string_view value = text::PieceOf(s, 4, ParameterCapacity);
  if (NamesOption(s, 'X')) options.NoListAreas.Assign(value);
  if (NamesOption(s, 'P')) options.PhoneMessage.Assign(value);
  if (NamesOption(s, 'H')) options.Heading.Assign(value);
  if (NamesOption(s, 'L')) options.NumberOfLines.Assign(value);
  if (NamesOption(s, 'N')) options.NewSince.Assign(NewSinceKey(s));
  if (NamesOption(s, 'W')) {
    if (parameter.size() > 3 + std::size_t{OptionCapacity})
      RefuseCutPageDirectory(where, "the value has " + std::to_string(parameter.size() - 3) +
                                        " characters, and at most " +
                                        std::to_string(OptionCapacity) + " are kept");
    options.PageDirectory.Assign(value);
    options.WritePages = true;
  }
  if (Occurs("/?", s)) ShowUsage();
}

void ParseCommandLine(ListOptions& options) {
  int count = platform::ParamCount();
  for (int i = 1; i <= count; ++i)
    ParseOption(platform::ParamStr(i), options, "parameter " + std::to_string(i));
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
    const std::string where = *name + " line " + std::to_string(lineNumber);
    if (line.size() > std::size_t{OptionCapacity}) {
      const std::string length = line.size() < std::size_t{ParameterCapacity}
                                     ? std::to_string(line.size())
                                     : "at least " + std::to_string(ParameterCapacity);
      line.resize(OptionCapacity);
      if (NamesOption(line, 'W'))
        RefuseCutPageDirectory(where, "the line has " + length +
                                          " characters, and only the first " +
                                          std::to_string(OptionCapacity) + " are read");
    }
    ParseOption(line, options, where);
  }
  platform::CloseTextFile(file);
  platform::CheckIo(OptionsSegment, 0x0023);
}

}  // namespace roster
