// roster-board: writes a sample board (fileinfo.dat and configwc.bbs) from a board table, or
// generates a large made-up board.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "roster_version.h"
#include "sample_board/board_generator.h"
#include "sample_board/board_table.h"

namespace {

// Run picks a mode from the first argument, and both the table path and the generate path end in
// WriteBoard. Each path returns its exit status up to main: 0 for success, 1 for input or output
// that failed, 2 for a wrong command line. Exceptions not handled on the way are turned into
// status 1 by main.
constexpr int ExitBadInput = 1;
constexpr int ExitUsage = 2;

constexpr const char* UsageText =
    "usage: roster-board TABLE [DIR]\n"
    "       roster-board --generate COUNT SEED [DIR]\n"
    "       roster-board --version\n"
    "Writes fileinfo.dat and configwc.bbs into DIR (default: the current directory).\n"
    "TABLE is a board table, or - for standard input. --generate makes COUNT made-up\n"
    "records, the same for the same SEED on the same day.\n"
    "The table format, and where the sample board is: man roster-board\n";

// Returns the status so that a caller can print and leave in one statement; an empty complaint
// prints the usage text alone.
int Usage(const std::string& complaint) {
  if (!complaint.empty()) std::cerr << "roster-board: " << complaint << "\n";
  std::cerr << UsageText;
  return ExitUsage;
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& value) {
  // from_chars skips no blanks and takes no plus sign, and it refuses a minus for an unsigned
  // Number. Comparing end with the end of the text rejects trailing characters, so "12x" fails
  // although 12 was parsed.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool ReadWholeText(const std::string& path, std::string& text) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream contents;
  // An empty file sets the fail bit on contents, not on in, so it still counts as read and yields
  // an empty text.
  contents << in.rdbuf();
  text = contents.str();
  return !in.bad();
}

int WriteBoard(const sample_board::BoardTable& table, const std::string& directory) {
  // Throws when a file cannot be written, so the success message appears only after both files are
  // done.
  sample_board::WriteBoardFiles(table, directory);
  std::cout << "roster-board: wrote " << table.Records.size() << " records to " << directory
            << "/fileinfo.dat and " << directory << "/configwc.bbs\n";
  return 0;
}

int Run(int argc, char** argv) {
  if (argc < 2) return Usage("");
  std::string first = argv[1];
  if (first == "-h" || first == "--help") {
    std::cout << UsageText;
    return 0;
  }
  if (first == "-V" || first == "--version") {
    std::cout << "roster-board " << roster::RosterVersion << "\n";
    return 0;
  }
  if (first == "--generate") {
    // argc counts the program name and the option too: 4 means no DIR, 5 means DIR is given.
    if (argc < 4 || argc > 5) return Usage("--generate needs COUNT and SEED");
    int count = 0;
    std::uint64_t seed = 0;
    if (!ReadNumber(argv[2], count) || count < 0 || count > 10000000)
      return Usage(std::string("COUNT '") + argv[2] + "' is not a number from 0 to 10000000");
    if (!ReadNumber(argv[3], seed))
      return Usage(std::string("SEED '") + argv[3] + "' is not a whole number");
    return WriteBoard(sample_board::GenerateBoard(count, seed, sample_board::LocalToday()),
                      argc == 5 ? argv[4] : ".");
  }
  // The size test lets a lone "-" through as standard input.
  if (first.size() > 1 && first[0] == '-') return Usage("unknown option " + first);
  if (argc > 3) return Usage("too many arguments");

  std::string text;
  if (!ReadWholeText(first, text)) {
    std::cerr << "roster-board: cannot read " << first << "\n";
    return ExitBadInput;
  }
  sample_board::BoardTable table;
  // Caught here rather than in main so that the message can name the table; nothing has been
  // written yet.
  try {
    table = sample_board::ParseBoardTable(text);
  } catch (const sample_board::BoardTableError& error) {
    std::cerr << "roster-board: " << first << ": " << error.what() << "\n";
    return ExitBadInput;
  }
  return WriteBoard(table, argc == 3 ? argv[2] : ".");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "roster-board: " << error.what() << "\n";
    return ExitBadInput;
  }
}
