// The usage errors of the command line, and the nearest word of the program to a slip, by the
// edit distance of the two (a letter left out, added, changed, or two letters swapped).
#include "options/usage_errors.h"

#include <algorithm>
#include <cassert>
#include <cctype>

#include "options/help.h"
#include "options/options.h"
#include "platform/console/console.h"
#include "platform/console/stops.h"
#include "platform/process.h"

namespace roster {
namespace {

// A word of the command line as the slip is compared with it, and as the suggestion shows it.
struct KnownWord {
  std::string_view Compared;
  std::string_view Shown;
};
constexpr KnownWord KnownWords[] = {
    {"--check", "--check"},
    {"--help", "--help"},
    {"--version", "--version"},
    {"--directory", "--directory=DIR"},
    {"-C", "-C"},
    {"-h", "-h"},
    {"-V", "-V"},
};
// The most letters a slip may be away from a long word for it to be suggested; a word of two
// characters is suggested only for a slip that differs from it in letter case alone.
constexpr std::size_t MostEditsOfALongWord = 2;
constexpr std::size_t ShortWordLength = 2;
constexpr std::string_view OptionLetters = "XPHLNWxphlnw";

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The edit distance of the two texts, letter case aside: the fewest letters to leave out, add or
// change, or pairs of neighbours to swap, that make one of the other.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
          Lower(a[i - 2]) == Lower(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The word of the program nearest to the slip, when one is close; "" when none is. A slip with a
// value (--check=yes) is compared by the part before its "=". A dash written for the slash of an
// option (-W:www) gets the option.
std::string NearestWord(std::string_view slip) {
  if (slip.size() >= 3 && slip[2] == ':' && OptionLetters.find(slip[1]) != std::string_view::npos)
    return "/" + std::string(slip.substr(1));
  const std::string_view name = slip.substr(0, slip.find('='));
  std::string_view nearest;
  std::size_t fewestEdits = MostEditsOfALongWord + 1;
  for (const KnownWord& word : KnownWords) {
    // The edits are at least the difference of the lengths: a long slip is far from every word.
    if (name.size() > word.Compared.size() + MostEditsOfALongWord) continue;
    const std::size_t edits = EditDistance(name, word.Compared);
    const bool close = word.Compared.size() <= ShortWordLength
                           ? name.size() == word.Compared.size() && edits == 0
                           : edits <= MostEditsOfALongWord;
    if (close && edits < fewestEdits) {
      nearest = word.Shown;
      fewestEdits = edits;
    }
  }
  return std::string(nearest);
}

bool IsDirectoryParameter(std::string_view parameter) {
  return parameter == "-C" || parameter.starts_with("--directory=");
}

bool IsKnownWord(std::string_view parameter) {
  return AsksForCheck(parameter) || AsksForHelpOrVersion(parameter);
}

}  // namespace

std::optional<std::string> FindUsageError(const std::vector<std::string>& parameters,
                                          int leadingParameters) {
  assert(leadingParameters >= 0);
  for (std::size_t i = static_cast<std::size_t>(leadingParameters); i < parameters.size(); ++i) {
    const std::string& parameter = parameters[i];
    if (IsDirectoryParameter(parameter))
      return parameter + ": the board directory goes at the start of the command line, before " +
             "any option";
    if (parameter == "--directory")
      return parameter + ": the directory goes in the same parameter: --directory=DIR (or -C DIR)";
    if (!parameter.starts_with("-") || IsKnownWord(parameter) || HoldsOption(parameter)) continue;
    const std::string nearest = NearestWord(parameter);
    return parameter + ": unknown option" +
           (nearest.empty() ? "" : "; did you mean " + nearest + "?");
  }
  return std::nullopt;
}

void RefuseUsageErrors() {
  std::vector<std::string> parameters;
  for (int i = 1; i <= platform::ParamCount(); ++i) parameters.push_back(platform::ParamStr(i));
  const std::optional<std::string> error =
      FindUsageError(parameters, LeadingWorkingDirectories().Parameters);
  if (!error) return;
  platform::ReportOnStandardError(*error);
  platform::WriteStandardError(std::string(UsageLine()) + "\n");
  platform::ActOnStop();
  platform::ExitRun(UsageErrorExitCode);
}

}  // namespace roster
