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
  std::string s(parameter.substr(0, ParameterCapacity));
  std::string_view value = text::PieceOf(s, 4, ParameterCapacity);
  if (NamesOption(s, 'X')) options.NoListAreas.Assign(value);
  if (NamesOption(s, 'P')) options.PhoneMessage.Assign(value);
  if (NamesOption(s, 'H')) options.Heading.Assign(value);
  if (NamesOption(s, 'L')) options.NumberOfLines.Assign(value);
  if (NamesOption(s, 'N')) options.NewSince.Assign(NewSinceKey(s));
  if (NamesOption(s, 'W')) {
    options.PageDirectory.Assign(value);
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
  if (!name) return;
  platform::TextFileIn file;
  platform::OpenTextFile(file, *name);
  platform::CheckIo(OptionsSegment, 0x0020);
  while (true) {
    bool atEnd = platform::TextFileAtEnd(file);
    platform::CheckIo(OptionsSegment, 0x0021);
    if (atEnd) break;
    std::string line = platform::ReadTextLine(file, OptionCapacity);
    platform::CheckIo(OptionsSegment, 0x0022);
    ParseOption(line, options);
  }
  platform::CloseTextFile(file);
  platform::CheckIo(OptionsSegment, 0x0023);
}

}  // namespace roster
