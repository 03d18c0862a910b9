// The generator of large boards: a fixed pseudo-random sequence (SplitMix64) drawn through word
// lists, so the same seed gives the same board on every platform.
#include "sample_board/board_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

namespace sample_board {
namespace {

// Each draw advances the one state, so a value depends on how many draws came before it. Adding,
// dropping or moving a draw in the generator changes everything drawn later, even with the seed
// unchanged.
class Sequence {
 public:
  explicit Sequence(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    // The state itself only grows by a fixed step, wrapping at 64 bits; the shifts and
    // multiplications work on the copy and never feed back into it.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A whole number from low to high, both included.
  int Between(int low, int high) {
    // Callers must keep low at or below high: with high one less than low the span would be 0 and
    // the remainder a division by zero. For 0 to 99 the span is 100, and the remainder is added to
    // low.
    auto span = static_cast<std::uint64_t>(high - low + 1);
    return low + static_cast<int>(Next() % span);
  }
  bool OneIn(int chances) { return Between(1, chances) == 1; }
  template <typename List>
  std::string_view Pick(const List& list) {
    // The list must not be empty, or the range handed to Between would end at -1.
    return list[static_cast<std::size_t>(Between(0, static_cast<int>(std::size(list)) - 1))];
  }

 private:
  std::uint64_t state_;
};

struct Area {
  char Letter;
  std::string_view Name;
  int Weight;
};

// The weights are relative shares. They add up to 20 here, so A is drawn about 5 times in 20 and S
// once in 20; PickArea sums them itself, so a changed weight needs no other edit.
constexpr std::array<Area, 7> Areas = {{
    {'A', "General Utilities", 5},
    {'B', "Games & Entertainment", 4},
    {'C', "Communications", 3},
    {'D', "Programming Languages", 3},
    {'G', "Graphics & Sound", 2},
    {'M', "Business & Finance", 2},
    {'S', "SysOp Tools", 1},
}};

constexpr std::string_view NameWords[] = {
    "PKZIP",  "LIST",  "SORT", "QMODEM", "TELIX", "CHESS",  "TETRIS", "EDIT",  "DISK",
    "BACKUP", "MENU",  "CALC", "LEDGER", "PAINT", "FONT",   "SOUND",  "TERM",  "DOOR",
    "BBS",    "MAIL",  "NEWS", "STAR",   "TREK",  "EMPIRE", "ZAP",    "TOOLS", "UTIL",
    "CLOCK",  "VIRUS", "SCAN", "SHELL",  "DOS",   "PASCAL", "BASIC",  "ASM",   "LIB",
    "TAX",    "CHECK", "GIF",  "VIEW",   "MIDI",  "PLAY",   "WORD",   "SPELL", "MAZE",
    "QUEST",  "ROGUE", "FIND", "COPY",   "MOVE",  "DIR",    "TREE",   "HEX",   "PRINT",
};

// Pick gives every entry the same chance, so repeating ZIP three times among ten makes it about
// 30% of the extensions.
constexpr std::string_view Extensions[] = {"ZIP", "ZIP", "ZIP", "ARC", "LZH",
                                           "EXE", "ARJ", "COM", "TXT", "PAK"};

constexpr std::string_view Subjects[] = {
    "File lister",    "Disk cataloguer", "Terminal program", "Chess game",     "Space game",
    "Text editor",    "Menu system",     "Calculator",       "Ledger program", "Paint program",
    "Font pack",      "Sound player",    "Door game",        "Mail reader",    "Virus scanner",
    "Command shell",  "Pascal library",  "BASIC compiler",   "Assembler",      "Tax helper",
    "Checkbook",      "GIF viewer",      "MIDI player",      "Word processor", "Spell checker",
    "Maze adventure", "Dungeon crawl",   "File finder",      "Directory tree", "Hex dump tool",
};

constexpr std::string_view Qualities[] = {
    "with mouse support", "for EGA and VGA", "- fast and small", "with online help",
    "for the SysOp",      "- shareware",     "- freeware",       "with ZMODEM",
    "for DESQview",       "with source",     "- new release",    "for the AT",
};

constexpr std::string_view SecondLines[] = {
    "Needs 256K, runs on any PC",        "Requires 512K and a hard disk",
    "Registration $15, no nag screen",   "Includes source code in C",
    "Turbo Pascal 5.5 units included",   "Works with FOSSIL drivers",
    "Supports Hercules and CGA",         "Fixes bugs of the last release",
    "Documentation in the archive",      "Needs a Sound Blaster card",
    "Upgrade from the previous version", "",
};

constexpr std::string_view FirstNames[] = {"John",  "Mary",   "Dave",  "Susan", "Bob",
                                           "Linda", "Kevin",  "Karen", "Tom",   "Nancy",
                                           "Steve", "Debbie", "Frank", "Lisa",  "Gary"};
constexpr std::string_view LastNames[] = {"Smith",  "Jones", "Miller", "Davis",  "Wilson",
                                          "Taylor", "Brown", "Clark",  "Lewis",  "Walker",
                                          "Hall",   "Young", "King",   "Wright", "Baker"};

constexpr int FirstYear = 1985;

const Area& PickArea(Sequence& sequence) {
  int total = 0;
  for (const Area& area : Areas) total += area.Weight;
  // The draw is used up by one area's weight after another, and the area that brings it to 0 or
  // below is chosen. A draw of 7 becomes 2 after A and -2 after B, so 6 to 9 all mean B.
  int draw = sequence.Between(1, total);
  for (const Area& area : Areas) {
    draw -= area.Weight;
    if (draw <= 0) return area;
  }
  // The draw is at most the total, so the loop has returned by now; this only gives the function a
  // value on every path.
  return Areas.back();
}

std::string MakeFileName(Sequence& sequence) {
  std::string name(sequence.Pick(NameWords));
  // The size limits keep the part before the dot within eight characters: "PASCAL" with two digits
  // just fits. OneIn stands first, so its draw is made whatever the length of the word. About half
  // the names get two digits, a sixth get one and a third get none.
  if (sequence.OneIn(2) && name.size() <= 6)
    name += std::to_string(sequence.Between(10, 99));
  else if (sequence.OneIn(3) && name.size() <= 7)
    name += std::to_string(sequence.Between(1, 9));
  return name + "." + std::string(sequence.Pick(Extensions));
}

std::string Cut(std::string text, std::size_t capacity) {
  if (text.size() > capacity) text.resize(capacity);
  return text;
}

}  // namespace

// A count of zero or less gives a table with its areas named and no records. Today matters as well
// as the seed: dates are counted back from it, and it sets the range the upload ages are drawn
// from. File names are not compared, so two records may share one.
BoardTable GenerateBoard(int count, std::uint64_t seed, const CalendarDay& today) {
  BoardTable table;
  for (const Area& area : Areas) SetAreaName(table.Config, area.Letter, area.Name);

  Sequence sequence(seed);
  // For a today before the first year the difference would be negative; raising it to 0 keeps the
  // range drawn from below valid, and every upload then falls on today.
  const int span =
      static_cast<int>(std::max(roster::DaysBetween(CalendarDay{FirstYear, 1, 1}, today), 0L));
  table.Records.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) {
    RecordFields fields;
    fields.Area = std::string(1, PickArea(sequence).Letter);
    fields.FileName = MakeFileName(sequence);

    // One upload in ten is placed in the current month, so recent files are present however long
    // the span is. On the 15th the age is 0 to 14 days, which reaches back to the 1st and no
    // further.
    int uploadedAgo =
        sequence.OneIn(10) ? sequence.Between(0, today.Day - 1) : sequence.Between(0, span);
    fields.UploadDate = BoardDateText(roster::DaysBefore(today, uploadedAgo));

    // Sizes spread evenly over the orders of magnitude from 500 bytes to 3 MB.
    double exponent = 2.7 + 3.8 * static_cast<double>(sequence.Between(0, 1000000)) / 1e6;
    // The exponent runs from 2.7 to 6.5, which gives sizes from 501 to 3162277; floor leaves whole
    // bytes.
    fields.Size = std::floor(std::pow(10.0, exponent));

    fields.Downloads = sequence.OneIn(20) ? sequence.Between(100, 999) : sequence.Between(0, 99);
    // The last download is no older than the upload and no later than today. A file without
    // downloads carries its upload date and takes no draw here.
    int downloadedAgo = fields.Downloads > 0 ? sequence.Between(0, uploadedAgo) : uploadedAgo;
    fields.LastDownload = BoardDateText(roster::DaysBefore(today, downloadedAgo));
    fields.PasswordFlag = sequence.OneIn(50) ? 1 : 0;
    fields.Status = sequence.OneIn(100) ? 1 : 0;

    // The longest text the lists can now make, "Terminal program with mouse support v1.0", is
    // exactly 40 characters, so the cut matters only once longer words are added.
    fields.Description1 = Cut(
        std::string(sequence.Pick(Subjects)) + " " + std::string(sequence.Pick(Qualities)) + " v" +
            std::to_string(sequence.Between(1, 6)) + "." + std::to_string(sequence.Between(0, 9)),
        40);
    fields.Description2 = std::string(sequence.Pick(SecondLines));
    fields.UploadedBy =
        std::string(sequence.Pick(FirstNames)) + " " + std::string(sequence.Pick(LastNames));
    table.Records.push_back(MakeRecord(fields));
  }
  return table;
}

// Each record is built by MakeRecord and is odd in its own way. Damage that can be written as a
// field goes in through the fields; the rest is done to the finished record.
BoardTable DamagedBoard() {
  BoardTable table;
  SetAreaName(table.Config, 'A', "General Utilities");
  table.Records.push_back(MakeRecord({.Area = "", .FileName = "EMPTY.ZIP"}));
  // The date has no leading zeros, so it is six characters long where BoardDateText writes eight.
  table.Records.push_back(
      MakeRecord({.Area = "A", .FileName = "SHORT.ZIP", .UploadDate = "1/2/93"}));
  table.Records.push_back(MakeRecord({.Area = "\x7f", .FileName = "ODD.ZIP"}));
  roster::FileInfoRecord longName = MakeRecord({.Area = "A", .FileName = "LONG.ZIP"});
  // The length is overwritten after the record is made, so it claims 200 characters while the name
  // put in has eight.
  longName.FileName.Length = 200;
  table.Records.push_back(longName);
  roster::FileInfoRecord huge = MakeRecord({.Area = "a", .FileName = "HUGE.ZIP"});
  // Every byte of the stored size is set directly, giving a bit pattern that does not come from a
  // number in the fields. The area is also a small letter, while the table names only the capital
  // A.
  for (std::uint8_t& byte : huge.Size.Bytes) byte = 0xFF;
  table.Records.push_back(huge);
  return table;
}

}  // namespace sample_board
