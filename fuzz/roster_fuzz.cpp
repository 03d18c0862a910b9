// The fuzz target: one whole run of the program, in-process, in a temporary board directory made
// once per process (entered for the run only, so that libFuzzer's relative paths keep working),
// on a board, an option file, parameters and a fault taken from the input (the
// layout is in fuzz_input.h), with lists of an earlier run already there. Besides the sanitizers it
// checks what every run must keep to: a known exit code, the host files byte for byte as they were,
// the report of a failure with its number on the screen and on standard error, finished lists
// after a complete run and after one that ended once its lists were published (a stop during the
// renames, a screen write that fails after them: standard error says so), the earlier lists byte
// for byte and no new entry after any other end and after a request for help or the version, the
// memory budget given back, no control byte on standard error or in the lines of --check, and
// only characters that XML allows in every page and feed.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include "fuzz_input.h"
#include "options/help.h"
#include "options/usage_errors.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/faults.h"
#include "platform/memory.h"
#include "platform/publication/temporary_files.h"
#include "run/driver.h"

namespace {

std::filesystem::path boardDirectory;

void RemoveBoardDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(boardDirectory, ignored);
}

void EmptyBoardDirectory() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(boardDirectory, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "roster_fuzz: cannot write %s\n", name.c_str());
    std::abort();
  }
}

std::optional<std::string> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

[[noreturn]] void Broken(const char* what, int exitCode, const std::string& screen) {
  std::fprintf(stderr, "roster_fuzz: %s (exit code %d)\nscreen:\n%s\n", what, exitCode,
               screen.c_str());
  std::abort();
}

const std::set<int>& KnownExitCodes() {
  static const std::set<int> codes = {0,   1,   2,   3,   4,   5,   64,  99,  100, 101, 103,
                                      129, 131, 143, 150, 152, 160, 161, 162, 203, 255};
  return codes;
}

// The exit codes of a run that a stop ended: Ctrl-C, and 128 plus SIGHUP, SIGQUIT or SIGTERM.
bool StoppedBySignal(int exitCode) {
  return exitCode == 255 || exitCode == 129 || exitCode == 131 || exitCode == 143;
}

std::set<std::string> DirectoryEntries(const char* directory = ".") {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored))
    names.insert(entry.path().filename().string());
  return names;
}

// A /W: that would publish pages outside the board directory (a value, from the fourth character
// of its parameter or line, that holds "/" or "..": an absolute path, or one that climbs out) is
// made harmless by turning its prefix into one that means nothing; "/W:" alone and "/W:pages" stay.
void ConfinePageDirectory(std::string& text) {
  if (text.find("/W:") == std::string::npos && text.find("/w:") == std::string::npos) return;
  const std::string value = text.size() > 3 ? text.substr(3) : std::string();
  if (value.find('/') == std::string::npos && value.find("..") == std::string::npos) return;
  for (std::size_t at = 0; (at = text.find(":", at)) != std::string::npos; ++at)
    if (at >= 2 && text[at - 2] == '/' && (text[at - 1] == 'W' || text[at - 1] == 'w'))
      text[at - 1] = 'Q';
}

// A parameter that would move the run into another directory (-C DIR, --directory=DIR) is made
// one that means nothing, so that every run stays in the board directory made for it.
void ConfineWorkingDirectory(std::string& parameter) {
  if (parameter == "-C") parameter = "-Q";
  if (parameter.rfind("--directory=", 0) == 0) parameter[2] = 'Q';
}

// The same for every parameter and every line of the option file (a line ends at CR or LF).
void ConfinePageDirectories(fuzzinput::FuzzRun& run) {
  for (std::string& parameter : run.Parameters) {
    ConfinePageDirectory(parameter);
    ConfineWorkingDirectory(parameter);
  }
  if (!run.OptionFile) return;
  std::string confined;
  std::size_t start = 0;
  const std::string& file = *run.OptionFile;
  while (start <= file.size()) {
    std::size_t end = file.find_first_of("\r\n", start);
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(start, end - start);
    ConfinePageDirectory(line);
    confined += line;
    if (end < file.size()) confined.push_back(file[end]);
    start = end + 1;
  }
  run.OptionFile = confined;
}

const char* const ClosingBlock =
    " \r\n                    =======================================\r\n";

bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// True for a byte that drives a terminal: below 0x20 but tab and line feed, or 0x7F.
bool IsTerminalControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7F;
}

// True when the bytes are UTF-8 of characters that XML 1.0 allows and HTML takes for no control:
// tab, line feed, carriage return, U+0020 to U+007E, U+00A0 to U+D7FF, U+E000 to U+FFFD and
// U+10000 to U+10FFFF, each in its shortest form.
bool HoldsOnlyXmlCharacters(std::string_view bytes) {
  static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
  for (std::size_t at = 0; at < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = lead < 0x80    ? 1
                               : lead >= 0xF0 ? 4
                               : lead >= 0xE0 ? 3
                               : lead >= 0xC0 ? 2
                                              : 0;
    if (length == 0 || bytes.size() - at < length) return false;
    char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(bytes[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3Fu);
    }
    const bool allowed = c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0x7E) ||
                         (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
                         (c >= 0x10000 && c <= 0x10FFFF);
    if (c < Least[length] || !allowed) return false;
    at += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "roster-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("roster_fuzz: mkdtemp");
    std::abort();
  }
  boardDirectory = pattern;
  std::atexit(RemoveBoardDirectory);
  // The same date and time for every run, so that a run depends on its input alone: guards that
  // last as long as the process.
  static platform::ScopedCalendar calendar({2026, 1});
  static platform::ScopedClock clock({12, 0, 0, 0});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzzinput::MaxInputSize) return -1;  // not added to the corpus
  fuzzinput::FuzzRun run =
      fuzzinput::DecodeFuzzInput(std::string_view(reinterpret_cast<const char*>(data), size));

  const std::filesystem::path startDirectory = std::filesystem::current_path();
  std::filesystem::current_path(boardDirectory);
  EmptyBoardDirectory();
  ConfinePageDirectories(run);
  const std::string fileInfoName = run.UpperCase ? "FILEINFO.DAT" : "fileinfo.dat";
  const std::string configName = run.UpperCase ? "CONFIGWC.BBS" : "configwc.bbs";
  WriteFile(fileInfoName, run.FileInfo);
  if (run.BoardConfig) WriteFile(configName, *run.BoardConfig);
  if (run.OptionFile) WriteFile(run.UpperCase ? "roster.cfg" : "ROSTER.CFG", *run.OptionFile);
  if (run.StaleWork) WriteFile("SOWRK.$$$", "left by an earlier run");
  // Lists and pages of an earlier run, in the board directory and in the page directory "pages":
  // a run that does not end well leaves them as they are.
  std::filesystem::create_directory("pages");
  const char* const lists[] = {"since.lst",        "monthly.lst",        "all.lst",
                               "since.html",       "monthly.html",       "all.html",
                               "pages/since.html", "pages/monthly.html", "pages/all.html"};
  for (const char* list : lists) WriteFile(list, std::string("an earlier ") + list + "\r\n");
  const std::set<std::string> entriesBefore = DirectoryEntries();
  const std::set<std::string> pageEntriesBefore = DirectoryEntries("pages");

  const std::int32_t budget = run.Budget != 0 ? run.Budget : platform::DefaultMemoryBudget;
  platform::ScopedMemoryBudget memory(budget);
  std::optional<platform::ScopedFault> fault;
  if (run.Fault) fault.emplace(*run.Fault);
  platform::StartConsoleCaptured(platform::ConsoleMode::PlainLines);
  int exitCode = roster::RunRoster(run.Parameters);
  const bool consoleFault = run.Fault && run.Fault->Operation == platform::FaultOperation::Console;
  fault.reset();
  const std::string screen = platform::ConsoleCapture();
  const std::string errors = platform::StandardErrorCapture();

  if (KnownExitCodes().count(exitCode) == 0) Broken("unknown exit code", exitCode, screen);
  if (ReadFile(fileInfoName) != run.FileInfo) Broken("fileinfo.dat changed", exitCode, screen);
  if (run.BoardConfig && ReadFile(configName) != *run.BoardConfig)
    Broken("configwc.bbs changed", exitCode, screen);
  if (platform::LargestFreeBlock() != budget)
    Broken("the sort's memory was not given back", exitCode, screen);

  const bool asksForHelpOrVersion = std::any_of(
      run.Parameters.begin(), run.Parameters.end(),
      [](const std::string& parameter) { return roster::AsksForHelpOrVersion(parameter); });
  if (!consoleFault) {
    if (asksForHelpOrVersion) {
      if (exitCode != 0 || screen.empty()) Broken("help or version not answered", exitCode, screen);
    } else if (exitCode == 0) {
      if (screen.find("\nFinished!\n") == std::string::npos) Broken("no Finished!", 0, screen);
      for (const char* list : {"monthly.lst", "all.lst"}) {
        std::optional<std::string> text = ReadFile(list);
        if (!text || !EndsWith(*text, ClosingBlock)) Broken("a list is not finished", 0, screen);
      }
      if (!run.StaleWork && std::filesystem::exists("SOWRK.$$$"))
        Broken("the work file was left behind", 0, screen);
    } else if (exitCode == roster::SortFailedExitCode) {
      if (screen.find("\nSort failed: ") == std::string::npos) Broken("no reason", 99, screen);
      // Warnings of the options may come first.
      if (errors.find("roster: sort failed: ") == std::string::npos)
        Broken("no line on standard error", 99, screen);
    } else if (exitCode == roster::UsageErrorExitCode) {
      // Refused before anything is read: two lines on standard error, nothing on the screen.
      if (!screen.empty() || !EndsWith(errors, std::string(roster::UsageLine()) + "\n"))
        Broken("a usage error without its lines", exitCode, screen);
    } else if (exitCode != 1 && !StoppedBySignal(exitCode)) {
      char report[32];
      std::snprintf(report, sizeof report, "Runtime error %03d at ", exitCode);
      if (screen.find(report) == std::string::npos) Broken("no report", exitCode, screen);
      if (errors.find(std::string("(") + report) == std::string::npos)
        Broken("no report on standard error", exitCode, screen);
    }
  }
  // No control byte reaches the terminal through standard error or the lines of --check, whatever
  // the options and paths hold: each is escaped.
  if (std::any_of(errors.begin(), errors.end(), IsTerminalControl))
    Broken("a control byte on standard error", exitCode, errors);
  const bool asksForCheck =
      std::find(run.Parameters.begin(), run.Parameters.end(), "--check") != run.Parameters.end();
  if (asksForCheck && std::any_of(screen.begin(), screen.end(), IsTerminalControl))
    Broken("a control byte in the lines of --check", exitCode, screen);
  // Every page and feed, of this run or an earlier one, holds only characters that XML allows.
  for (const char* directory : {".", "pages"})
    for (const std::string& entry : DirectoryEntries(directory))
      if (EndsWith(entry, ".html") || EndsWith(entry, ".atom"))
        if (std::optional<std::string> text = ReadFile(std::string(directory) + "/" + entry);
            text && !HoldsOnlyXmlCharacters(*text))
          Broken("a page holds a character that XML leaves out", exitCode, entry);
  if (StoppedBySignal(exitCode) && errors.find("roster: interrupted by SIG") == std::string::npos)
    Broken("no line on standard error for the stop", exitCode, screen);
  // A run that ended after its lists were published says so on the last line of standard error,
  // with the stop or on a line of its own after the failure's (a warning that quotes a parameter
  // can hold the same words, but comes first and ends in words of its own).
  const std::string_view withoutLastEnd(errors.data(), errors.empty() ? 0 : errors.size() - 1);
  const std::size_t lastEnd = withoutLastEnd.rfind('\n');
  const std::string lastLine =
      lastEnd == std::string_view::npos ? errors : errors.substr(lastEnd + 1);
  const bool published = lastLine == "roster: the lists were published\n" ||
                         (lastLine.rfind("roster: interrupted by SIG", 0) == 0 &&
                          EndsWith(lastLine, "; the lists were published\n"));
  if (exitCode != 0 && published) {
    if (screen.find("Finished!") != std::string::npos && !consoleFault)
      Broken("Finished! before the end", exitCode, screen);
    for (const char* list : {"monthly.lst", "all.lst"}) {
      std::optional<std::string> text = ReadFile(list);
      if (!text || !EndsWith(*text, ClosingBlock))
        Broken("a list said to be published is not finished", exitCode, screen);
    }
  }
  if ((exitCode != 0 && !published) || asksForHelpOrVersion) {
    for (const char* list : lists)
      if (ReadFile(list) != std::string("an earlier ") + list + "\r\n")
        Broken("a run that made no lists changed one", exitCode, screen);
    // Nothing new: a stale work file may have gone, nothing may have come.
    for (const std::string& entry : DirectoryEntries())
      if (entriesBefore.count(entry) == 0) Broken("a failed run left a file", exitCode, entry);
    if (DirectoryEntries("pages") != pageEntriesBefore)
      Broken("a failed run left a file among the pages", exitCode, screen);
  } else {
    for (const char* directory : {".", "pages"})
      for (const std::string& entry : DirectoryEntries(directory))
        if (platform::IsTemporaryName(entry)) Broken("a temporary file was left", 0, entry);
  }
  std::filesystem::current_path(startDirectory);
  return 0;
}
