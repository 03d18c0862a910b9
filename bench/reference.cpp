// roster-reference: the same three lists, and the same pages, as a run of roster on the
// benchmark's board, made as fast as one plain program can make them, for scripts/bench to
// measure roster against.
//
//   roster-reference HEADING PHONE SINCE [PAGE_DIRECTORY]
//
// In the board directory (the current one), with the options the benchmark gives roster
// (/H:HEADING /P:PHONE /N:SINCE, SINCE as MM/DD/YY, two lines an entry, no excluded area, and
// /W:PAGE_DIRECTORY when one is given): reads fileinfo.dat in one read into memory asked for in
// huge pages, gives each record a 16-byte key (area, name, place) and decides its lists once
// (tallying the pages' counts as it goes), sorts the keys in a flat array with the same quicksort
// as roster's sort engine (the same pivots and exchanges, so records of equal keys come out in
// the same order), and in one pass over the sorted keys forms each list in a buffer of its own
// and, with a page directory, each entry's row once, copied into the page of every list that
// takes it and into its area's page (one open at a time), each page formed in a big buffer that
// is written out and deflated into the page's gzip copy whenever it is nearly full; the feed and
// the entry page come last. Everything is published as roster does: each file written as a new
// file, all handed to the disk, each synced and renamed over its name (the lists beside the pages
// as hard links of the lists), then the directories synced. It forms sizes only below 10^11 (every
// size of a generated board), plain ASCII headings and phone messages, and a page directory below
// the board's on its file system: anything else ends it with exit 3, so that a mismatch is never
// timed. scripts/bench compares its lists and pages with roster's byte for byte before it times
// either. The page time is the local minute of the run, as roster's.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "page_assets.h"
#include "roster_version.h"

namespace {

// The gzip copies' parameters, as roster makes its pages' copies (src/pages/gzip_stream.h and
// .cpp, page_output.cpp, page_mark.cpp): deflate's level, 15 bits of window with 16 for a gzip
// wrapper, memory level 7, the default strategy; a header for Unix with no name, a time of 0 and
// the comment "written by roster " and the version.
constexpr int GzipLevel = 6;
constexpr int GzipWindowBits = 15 + 16;
constexpr int GzipMemoryLevel = 7;
constexpr int GzipStrategy = Z_DEFAULT_STRATEGY;
constexpr int GzipOperatingSystem = 3;
constexpr uLong GzipTime = 0;
constexpr std::string_view GzipCommentStart = "written by roster ";

constexpr int RecordSize = 162;
constexpr int MaxRecords = 32767;
constexpr int AreaNamesOffset = 592;
constexpr int AreaNameSize = 31;  // a length byte and 30 characters
constexpr int ConfigSize = 5319;
constexpr std::size_t HugePage = std::size_t{2} << 20;

// A length-prefixed field of a record: its text, cut to the field's capacity.
std::string_view Field(const unsigned char* record, int offset, int capacity) {
  const int length = std::min<int>(record[offset], capacity);
  return {reinterpret_cast<const char*>(record + offset + 1), static_cast<std::size_t>(length)};
}

struct Key {
  std::uint64_t High;
  std::uint64_t Low;
};

inline bool Less(const Key& a, const Key& b) {
  if (a.High != b.High) return a.High < b.High;
  return (a.Low >> 15) < (b.Low >> 15);
}

// The key: the area's order (0 for none, else 1 + its byte) in the top 9 bits, the name's 12
// bytes big-endian with the bytes from its length on cleared, its length, and the place.
Key MakeKey(const unsigned char* record, std::uint32_t place) {
  const int length = std::min<int>(record[2], 12);
  unsigned char name[12] = {};
  std::memcpy(name, record + 3, static_cast<std::size_t>(length));
  std::uint64_t high = 0;
  for (int k = 0; k < 8; ++k) high = high << 8 | name[k];
  std::uint64_t low = 0;
  for (int k = 8; k < 12; ++k) low = low << 8 | name[k];
  const std::uint64_t area = record[146] == 0 ? 0 : 1u + record[147];
  return {area << 55 | high >> 9,
          ((high & 0x1FF) << 32 | low) << 19 | static_cast<std::uint64_t>(length) << 15 | place};
}

// The quicksort of roster's engine on a flat array: ranges on a stack, the lower middle item's
// copy as the pivot, two scans, the shorter part worked on and the longer pushed.
void QuickSort(Key* items, int count) {
  int lows[32];
  int highs[32];
  int top = 0;
  if (count > 0) {
    lows[top] = 0;
    highs[top++] = count - 1;
  }
  while (top > 0) {
    --top;
    int l = lows[top];
    int r = highs[top];
    do {
      int i = l;
      int j = r;
      const Key pivot = items[(i + j) / 2];
      do {
        while (Less(items[i], pivot)) ++i;
        while (Less(pivot, items[j])) --j;
        if (i <= j) {
          if (i != j) std::swap(items[i], items[j]);
          ++i;
          --j;
        }
      } while (i <= j);
      if (j - l < r - i) {
        if (i < r) {
          lows[top] = i;
          highs[top++] = r;
        }
        r = j;
      } else {
        if (l < j) {
          lows[top] = l;
          highs[top++] = j;
        }
        l = i;
      }
    } while (l < r);
  }
}

// A date key YY/MM/DD widened with its century (19 for 69 to 99, 20 for 00 to 68) where its
// first two characters are digits, packed as a big-endian number with its length, so that
// comparing two is comparing their texts.
struct Packed {
  std::uint64_t High = 0;
  std::uint16_t Low = 0;
  std::uint8_t Length = 0;
};

Packed Pack(std::string_view text) {
  unsigned char bytes[10] = {};
  std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), 10));
  Packed packed;
  for (int k = 0; k < 8; ++k) packed.High = packed.High << 8 | bytes[k];
  packed.Low = static_cast<std::uint16_t>(bytes[8] << 8 | bytes[9]);
  packed.Length = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), 10));
  return packed;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Widened(std::string_view key) {
  key = key.substr(0, 8);
  std::string widened;
  if (key.size() >= 2 && IsDigit(key[0]) && IsDigit(key[1]))
    widened = (key[0] - '0') * 10 + (key[1] - '0') >= 69 ? "19" : "20";
  widened.append(key);
  return widened;
}

// The date key of an upload date MM/DD/YY: characters 7 and 8, "/", characters 1 to 6, cut to 8.
std::string DateKey(std::string_view date) {
  std::string key(date.size() >= 7 ? date.substr(6, 2) : std::string_view());
  key += '/';
  key.append(date.substr(0, 6));
  return key.substr(0, 8);
}

bool AtOrAbove(const Packed& key, const Packed& bound) {
  if (key.High != bound.High) return key.High > bound.High;
  if (key.Low != bound.Low) return key.Low > bound.Low;
  return key.Length >= bound.Length;
}

// Bit 1: since.lst, 2: monthly.lst, 3: all.lst.
unsigned ListsOf(const unsigned char* record, const Packed (&bounds)[4]) {
  if (record[0] != 0 || record[1] != 0) return 0;
  if (record[146] == 0) return 0;  // an empty area is excluded
  const std::string_view date = Field(record, 15, 8);
  Packed key;
  if (date.size() == 8 && IsDigit(date[6]) && IsDigit(date[7])) {
    // "MM/DD/YY" widens to "CCYY/MM/DD" straight from its bytes.
    const bool nineteen = (date[6] - '0') * 10 + (date[7] - '0') >= 69;
    auto byte = [](char c) { return static_cast<std::uint64_t>(static_cast<unsigned char>(c)); };
    key.High = byte(nineteen ? '1' : '2') << 56 | byte(nineteen ? '9' : '0') << 48 |
               byte(date[6]) << 40 | byte(date[7]) << 32 | byte('/') << 24 | byte(date[0]) << 16 |
               byte(date[1]) << 8 | byte(date[2]);
    key.Low = static_cast<std::uint16_t>(byte(date[3]) << 8 | byte(date[4]));
    key.Length = 10;
  } else {
    key = Pack(Widened(DateKey(date)));
  }
  unsigned lists = 0;
  for (int i = 1; i <= 3; ++i)
    if (AtOrAbove(key, bounds[i])) lists |= 1u << i;
  return lists;
}

inline char* Put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

inline char* PutSpaces(char* at, int count) {
  std::memset(at, ' ', static_cast<std::size_t>(count));
  return at + count;
}

// Digits of value right-aligned in width columns, "-" ahead of a negative one, never cut.
inline char* PutRightAligned(char* at, std::uint64_t magnitude, bool negative, int width) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits[count++] = '-';
  if (count < width) at = PutSpaces(at, width - count);
  while (count > 0) *at++ = digits[--count];
  return at;
}

// The size's text, right-aligned in 6 columns; nullptr for a magnitude of 10^11 or more.
char* PutSize(char* at, const unsigned char* size) {
  const bool negative = (size[5] & 0x80) != 0;
  if (size[0] < 125) return PutRightAligned(at, 0, negative, 6);
  std::uint64_t mantissa = size[5] & 0x7F;
  for (int i = 4; i >= 1; --i) mantissa = mantissa << 8 | size[i];
  mantissa |= std::uint64_t{1} << 39;
  const int shift = size[0] - 168;
  std::uint64_t whole;
  if (shift >= 0) {
    if (shift > 23) return nullptr;
    whole = mantissa << shift;
    if (whole >= 100000000000) return nullptr;
  } else {
    whole = mantissa >> -shift;
    if (whole >= 100000000000) return nullptr;
    whole += (mantissa >> (-shift - 1)) & 1;
  }
  return PutRightAligned(at, whole, negative, 6);
}

// The entry of a record, two lines and an empty one, at the end of room (at least 512 bytes);
// returns its end, or nullptr for a size it does not form.
char* PutEntry(char* at, const unsigned char* record) {
  const std::string_view name = Field(record, 2, 12);
  at = Put(at, name);
  at = PutSpaces(at, std::max<int>(1, 14 - static_cast<int>(name.size())));
  at = Put(at, "  U/L on ");
  at = Put(at, Field(record, 15, 8));
  at = Put(at, ". Desc| ");
  at = Put(at, Field(record, 24, 40));
  at = Put(at, "\r\nSz= ");
  at = PutSize(at, record + 150);
  if (at == nullptr) return nullptr;
  at = Put(at, ". DL=");
  const auto downloads = static_cast<std::int16_t>(record[148] | record[149] << 8);
  at = PutRightAligned(at, static_cast<std::uint64_t>(downloads < 0 ? -downloads : downloads),
                       downloads < 0, 2);
  at = Put(at, " Last=");
  at = Put(at, Field(record, 137, 8));
  at = Put(at, record[156] == 1 ? ". ****| " : ".     | ");
  at = Put(at, Field(record, 65, 40));
  return Put(at, "\r\n\r\n");
}

std::string Centred(std::string_view text) {
  const int spaces = std::max(1, (80 - static_cast<int>(text.size())) / 2);
  return std::string(static_cast<std::size_t>(spaces), ' ') + std::string(text);
}

// Memory of at least bytes bytes in whole huge pages on a huge page's boundary, asked for as huge
// pages: a fault for each 2 MiB.
unsigned char* HugeBlock(std::size_t bytes) {
  const std::size_t size = (bytes + HugePage - 1) / HugePage * HugePage;
  void* mapping =
      ::mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  auto* start = reinterpret_cast<unsigned char*>(
      (reinterpret_cast<std::uintptr_t>(mapping) + HugePage - 1) / HugePage * HugePage);
  (void)::madvise(start, size, MADV_HUGEPAGE);
  return start;
}

bool ReadWhole(const char* name, unsigned char*& bytes, std::size_t& size) {
  const int in = ::open(name, O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (in < 0 || ::fstat(in, &status) != 0) return false;
  size = static_cast<std::size_t>(status.st_size);
  bytes = HugeBlock(size + 1);
  if (bytes == nullptr) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(in, bytes + done, size - done);
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return ::close(in) == 0;
}

bool WriteAll(int descriptor, const char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(descriptor, bytes + done, count - done);
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// ---- The pages ----

// The pages' icon, given inline.
constexpr std::string_view IconLink =
    "<link rel=\"icon\" href=\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' "
    "viewBox='0 0 16 16'%3E%3Crect width='16' height='16' rx='3' fill='%23245'/%3E%3Cpath "
    "d='M4 4.5h8M4 8h8M4 11.5h5' stroke='%23fff' stroke-width='1.6'/%3E%3C/svg%3E\">\n";

// Each byte's text on a page, as roster's pages write it: the byte's character in code page 437
// as UTF-8, & < > " ' as references, byte 0 as a space.
struct HtmlPiece {
  char Text[7];
  unsigned char Length;
};

HtmlPiece HtmlPieces[256];

void MakeHtmlPieces() {
  static constexpr char16_t Low[32] = {
      0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
      0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
      0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  static constexpr char16_t High[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
      0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
      0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
      0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
      0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
      0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
      0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
      0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
      0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
      0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
      0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
  for (int byte = 0; byte < 256; ++byte) {
    HtmlPiece& piece = HtmlPieces[byte];
    piece = {};
    const auto literal = [&piece](const char* text) {
      piece.Length = static_cast<unsigned char>(std::strlen(text));
      std::memcpy(piece.Text, text, piece.Length);
    };
    if (byte == '&') {
      literal("&amp;");
    } else if (byte == '<') {
      literal("&lt;");
    } else if (byte == '>') {
      literal("&gt;");
    } else if (byte == '"') {
      literal("&quot;");
    } else if (byte == '\'') {
      literal("&#39;");
    } else {
      const unsigned c = byte < 32     ? Low[byte]
                         : byte == 127 ? 0x2302u
                         : byte < 128  ? byte
                                       : High[byte - 128];
      if (c < 0x80) {
        piece.Text[0] = static_cast<char>(c);
        piece.Length = 1;
      } else if (c < 0x800) {
        piece.Text[0] = static_cast<char>(0xC0 | c >> 6);
        piece.Text[1] = static_cast<char>(0x80 | (c & 0x3F));
        piece.Length = 2;
      } else {
        piece.Text[0] = static_cast<char>(0xE0 | c >> 12);
        piece.Text[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        piece.Text[2] = static_cast<char>(0x80 | (c & 0x3F));
        piece.Length = 3;
      }
    }
  }
}

inline char* PutHtml(char* at, std::string_view bytes) {
  for (const char c : bytes) {
    const HtmlPiece& piece = HtmlPieces[static_cast<unsigned char>(c)];
    std::memcpy(at, piece.Text, sizeof piece.Text);
    at += piece.Length;
  }
  return at;
}

void AppendHtml(std::string& out, std::string_view bytes) {
  char text[64 * 6 + 8];
  for (std::size_t done = 0; done < bytes.size(); done += 64) {
    char* end = PutHtml(text, bytes.substr(done, 64));
    out.append(text, static_cast<std::size_t>(end - text));
  }
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// Digits with a comma between groups of three, "-" ahead of a negative count.
inline char* PutGrouped(char* at, std::int64_t count) {
  if (count < 0) *at++ = '-';
  std::uint64_t magnitude =
      count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  char digits[32];
  int length = 0;
  do {
    digits[length++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  for (int k = length - 1; k >= 0; --k) {
    *at++ = digits[k];
    if (k > 0 && k % 3 == 0) *at++ = ',';
  }
  return at;
}

inline char* PutExactBytes(char* at, std::uint64_t bytes) {
  at = PutGrouped(at, static_cast<std::int64_t>(bytes));
  return Put(at, bytes == 1 ? " byte" : " bytes");
}

// A whole number of bytes (below 2^49) with a unit of 1024, as the pages give it.
inline char* PutSizeWithUnit(char* at, std::uint64_t bytes) {
  if (bytes < 1024) return PutExactBytes(at, bytes);
  static constexpr const char* Units[] = {"KB", "MB", "GB", "TB"};
  int unit = 0;
  int shift = 10;
  const auto rounded = [&bytes](int by) { return (bytes + (std::uint64_t{1} << (by - 1))) >> by; };
  while (unit + 1 < 4 && rounded(shift) >= 1024) {
    shift += 10;
    ++unit;
  }
  const std::uint64_t tenths = (bytes * 10 + (std::uint64_t{1} << (shift - 1))) >> shift;
  if (tenths < 100) {
    *at++ = static_cast<char>('0' + tenths / 10);
    *at++ = '.';
    *at++ = static_cast<char>('0' + tenths % 10);
  } else {
    at = PutGrouped(at, static_cast<std::int64_t>(rounded(shift)));
  }
  *at++ = ' ';
  return Put(at, Units[unit]);
}

// The size in a tag, with the exact bytes in a title from 1,024 bytes on; with no tag, the
// size alone below that, else in a span.
char* PutSizeHtml(char* at, std::string_view tag, std::uint64_t bytes) {
  const bool titled = bytes >= 1024;
  if (tag.empty() && !titled) return PutSizeWithUnit(at, bytes);
  const std::string_view element = tag.empty() ? std::string_view("span") : tag;
  *at++ = '<';
  at = Put(at, element);
  if (titled) {
    at = Put(at, " title=\"");
    at = PutExactBytes(at, bytes);
    *at++ = '"';
  }
  *at++ = '>';
  at = PutSizeWithUnit(at, bytes);
  at = Put(at, "</");
  at = Put(at, element);
  *at++ = '>';
  return at;
}

int TwoDigitsAt(std::string_view text, std::size_t at) {
  if (!IsDigit(text[at]) || !IsDigit(text[at + 1])) return -1;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// A stored MM/DD/YY as YYYY-MM-DD (10 bytes at at), or false for a text that is not a date.
bool PutIsoDate(char* at, std::string_view stored) {
  if (stored.size() != 8 || stored[2] != '/' || stored[5] != '/') return false;
  const int month = TwoDigitsAt(stored, 0);
  const int day = TwoDigitsAt(stored, 3);
  const int year = TwoDigitsAt(stored, 6);
  if (month < 1 || month > 12 || day < 1 || year < 0) return false;
  const int whole = year >= 69 ? 1900 + year : 2000 + year;
  static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = whole % 4 == 0 && (whole % 100 != 0 || whole % 400 == 0);
  if (day > (month == 2 && leap ? 29 : Days[month - 1])) return false;
  const auto two = [&at](int place, int value) {
    at[place] = static_cast<char>('0' + value / 10);
    at[place + 1] = static_cast<char>('0' + value % 10);
  };
  two(0, whole / 100);
  two(2, whole % 100);
  at[4] = '-';
  two(5, month);
  at[7] = '-';
  two(8, day);
  return true;
}

char* PutDateCell(char* at, std::string_view stored) {
  at = Put(at, "<td>");
  if (PutIsoDate(at + 6, stored)) {
    at = Put(at, "<time>") + 10;
    return Put(at, "</time></td>");
  }
  at = PutHtml(at, stored);
  return Put(at, "</td>");
}

std::string Grouped(std::int64_t count) {
  char text[32];
  return std::string(text, PutGrouped(text, count));
}
std::string SizeWithUnit(std::uint64_t bytes) {
  char text[64];
  return std::string(text, PutSizeWithUnit(text, bytes));
}
std::string ExactBytes(std::uint64_t bytes) {
  char text[64];
  return std::string(text, PutExactBytes(text, bytes));
}
std::string SizeHtml(std::string_view tag, std::uint64_t bytes) {
  char text[128];
  return std::string(text, PutSizeHtml(text, tag, bytes));
}

// The run's local moment.
struct Moment {
  int Year, Month, Day, Hours, Minutes, Offset;  // Offset: minutes ahead of UTC
};

std::string Padded(int value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<std::size_t>(width - static_cast<int>(digits.size())), '0');
  return digits;
}

std::string OffsetText(int offset) {
  const int magnitude = offset < 0 ? -offset : offset;
  return std::string(offset < 0 ? "-" : "+") + Padded(magnitude / 60, 2) + ":" +
         Padded(magnitude % 60, 2);
}

std::string DateAndTime(const Moment& m, char between) {
  return Padded(m.Year, 4) + "-" + Padded(m.Month, 2) + "-" + Padded(m.Day, 2) + between +
         Padded(m.Hours, 2) + ":" + Padded(m.Minutes, 2);
}

std::string IsoMoment(const Moment& m) {
  return DateAndTime(m, 'T') + ":00" + OffsetText(m.Offset);
}

std::string MadeOn(const Moment& m) {
  return "<p class=\"run\">Made on <time datetime=\"" + IsoMoment(m) + "\">" + DateAndTime(m, ' ') +
         " UTC" + (m.Offset != 0 ? OffsetText(m.Offset) : "") + "</time></p>\n";
}

// SHA-1 of the bytes, for the feed's name-based UUIDs (version 5).
std::array<unsigned char, 20> Sha1(std::string_view bytes) {
  std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::string data(bytes);
  data.push_back(static_cast<char>(0x80));
  while (data.size() % 64 != 56) data.push_back('\0');
  const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
  for (int k = 7; k >= 0; --k) data.push_back(static_cast<char>(bits >> (8 * k)));
  const auto rotate = [](std::uint32_t v, int n) { return v << n | v >> (32 - n); };
  for (std::size_t block = 0; block < data.size(); block += 64) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      w[i] = 0;
      for (int k = 0; k < 4; ++k)
        w[i] = w[i] << 8 |
               static_cast<unsigned char>(
                   data[block + 4 * static_cast<std::size_t>(i) + static_cast<std::size_t>(k)]);
    }
    for (int i = 16; i < 80; ++i) w[i] = rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      const std::uint32_t f = i < 20   ? (b & c) | (~b & d)
                              : i < 40 ? b ^ c ^ d
                              : i < 60 ? (b & c) | (b & d) | (c & d)
                                       : b ^ c ^ d;
      const std::uint32_t k = i < 20   ? 0x5A827999
                              : i < 40 ? 0x6ED9EBA1
                              : i < 60 ? 0x8F1BBCDC
                                       : 0xCA62C1D6;
      const std::uint32_t next = rotate(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = rotate(b, 30);
      b = a;
      a = next;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
  std::array<unsigned char, 20> digest{};
  for (std::size_t i = 0; i < 20; ++i)
    digest[i] = static_cast<unsigned char>(h[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

using Uuid = std::array<unsigned char, 16>;

Uuid NameUuid(const Uuid& space, std::string_view name) {
  std::string input(reinterpret_cast<const char*>(space.data()), space.size());
  input.append(name);
  const auto digest = Sha1(input);
  Uuid uuid;
  std::memcpy(uuid.data(), digest.data(), uuid.size());
  uuid[6] = static_cast<unsigned char>((uuid[6] & 0x0F) | 0x50);
  uuid[8] = static_cast<unsigned char>((uuid[8] & 0x3F) | 0x80);
  return uuid;
}

std::string UuidUrn(const Uuid& uuid) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text = "urn:uuid:";
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(Digits[uuid[i] >> 4]);
    text.push_back(Digits[uuid[i] & 0x0F]);
  }
  return text;
}

void AppendField(std::string& name, std::string_view field) {
  name.push_back(static_cast<char>(field.size()));
  name.append(field);
}

// A document of the page directory and its gzip copy, written as a new file each: the text is
// formed into a buffer that is written out, and deflated into the copy, whenever it is nearly
// full.
struct Document {
  std::string Name;  // in the page directory
  int File = -1;
  int Copy = -1;
  char* Text = nullptr;  // TextBytes of room
  std::size_t Filled = 0;
  unsigned char* Compressed = nullptr;  // CompressedBytes of room
  z_stream Stream{};
  gz_header Header{};
  bool Failed = false;
};

constexpr std::size_t TextBytes = std::size_t{1} << 20;
constexpr std::size_t TextSlack = 64 * 1024;  // more than the longest piece formed in place
constexpr std::size_t CompressedBytes = std::size_t{256} << 10;

std::string GzipCommentText;  // NUL-terminated for zlib, alive while the headers are written

void Deflate(Document& document, const char* bytes, std::size_t count, int flush) {
  document.Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
  document.Stream.avail_in = static_cast<uInt>(count);
  while (true) {
    document.Stream.next_out = document.Compressed;
    document.Stream.avail_out = static_cast<uInt>(CompressedBytes);
    const int result = deflate(&document.Stream, flush);
    const std::size_t out = CompressedBytes - document.Stream.avail_out;
    if (out > 0 &&
        !WriteAll(document.Copy, reinterpret_cast<const char*>(document.Compressed), out))
      document.Failed = true;
    if (flush == Z_FINISH ? result == Z_STREAM_END
                          : document.Stream.avail_in == 0 && document.Stream.avail_out != 0)
      return;
    if (result != Z_OK && result != Z_BUF_ERROR) {
      document.Failed = true;
      return;
    }
  }
}

void FlushDocument(Document& document) {
  if (document.Filled == 0) return;
  if (!WriteAll(document.File, document.Text, document.Filled)) document.Failed = true;
  Deflate(document, document.Text, document.Filled, Z_NO_FLUSH);
  document.Filled = 0;
}

// Room for count more bytes formed in place at the buffer's end (count at most TextSlack).
inline char* Room(Document& document, std::size_t count) {
  if (document.Filled + count > TextBytes) FlushDocument(document);
  return document.Text + document.Filled;
}

inline void Done(Document& document, const char* end) {
  document.Filled = static_cast<std::size_t>(end - document.Text);
}

void Append(Document& document, std::string_view text) {
  while (!text.empty()) {
    const std::size_t part = std::min(text.size(), TextSlack);
    Done(document, Put(Room(document, part), text.substr(0, part)));
    text.remove_prefix(part);
  }
}

std::string TemporaryName(std::string_view name) { return std::string(name) + ".reference-new"; }

bool OpenDocument(Document& document, int directory, std::string name, char* text,
                  unsigned char* compressed) {
  document.Name = std::move(name);
  document.Text = text;
  document.Filled = 0;
  document.Compressed = compressed;
  document.File = ::openat(directory, TemporaryName(document.Name).c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  document.Copy = ::openat(directory, TemporaryName(document.Name + ".gz").c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (document.File < 0 || document.Copy < 0) return false;
  document.Stream = {};
  if (deflateInit2(&document.Stream, GzipLevel, Z_DEFLATED, GzipWindowBits, GzipMemoryLevel,
                   GzipStrategy) != Z_OK)
    return false;
  document.Header = {};
  document.Header.comment = reinterpret_cast<Bytef*>(GzipCommentText.data());
  document.Header.os = GzipOperatingSystem;
  document.Header.time = GzipTime;
  return deflateSetHeader(&document.Stream, &document.Header) == Z_OK;
}

// Writes the rest out, ends the copy's stream and gives the copy the document's modification
// time; false when any of it failed.
bool FinishDocument(Document& document) {
  FlushDocument(document);
  Deflate(document, nullptr, 0, Z_FINISH);
  deflateEnd(&document.Stream);
  struct stat status {};
  if (::fstat(document.File, &status) != 0) return false;
  const struct timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, status.st_mtim};
  if (::futimens(document.Copy, times) != 0) return false;
  return !document.Failed;
}

// The counts of a page: entries and summed sizes, per area key (0 none, 1 + the byte) and in all.
struct Tally {
  std::int32_t Entries[257] = {};
  double Sizes[257] = {};
  std::int32_t AllEntries = 0;
  double AllSizes = 0;
};

std::string AreaAnchor(int key) {
  if (key == 0) return "area-none";
  const char c = static_cast<char>(key - 1);
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
    return std::string("area-") + c;
  static constexpr char Hex[] = "0123456789ABCDEF";
  return std::string("area-x") + Hex[(key - 1) >> 4] + Hex[(key - 1) & 15];
}

std::string AreaPageName(int key) {
  if (key == 0) return "area-none.html";
  const char c = static_cast<char>(key - 1);
  static constexpr char Hex[] = "0123456789ABCDEF";
  if (c >= 'A' && c <= 'Z') return std::string("area-") + c + ".html";
  return std::string("area-x") + Hex[(key - 1) >> 4] + Hex[(key - 1) & 15] + ".html";
}

const unsigned char* Config = nullptr;

std::string AreaNameHtml(int key) {
  const char c = static_cast<char>(key - 1);
  if (key == 0 || c == ' ') return "Files without an area";
  std::string out;
  if (c >= 'A' && c <= 'Z') {
    const std::string_view name = Field(Config, AreaNamesOffset + (c - 'A') * AreaNameSize, 30);
    if (!IsBlank(name)) {
      AppendHtml(out, name);
      return out;
    }
  }
  out = "Area ";
  AppendHtml(out, std::string_view(&c, 1));
  return out;
}

// Whole bytes of a size or a sum as the pages round them; false for what the pages' integer
// forms do not cover (negative, or 2^49 and more), which the reference does not form.
bool WholeBytes(double bytes, std::uint64_t& whole) {
  const double rounded = std::round(bytes) + 0.0;
  if (!(rounded >= 0 && rounded < 562949953421312.0)) return false;
  whole = static_cast<std::uint64_t>(rounded);
  return true;
}

double SizeOf(const unsigned char* size) {
  if (size[0] == 0) return 0;
  std::uint64_t mantissa = size[5] & 0x7F;
  for (int i = 4; i >= 1; --i) mantissa = mantissa << 8 | size[i];
  mantissa |= std::uint64_t{1} << 39;
  const double magnitude = std::ldexp(static_cast<double>(mantissa), size[0] - 168);
  return (size[5] & 0x80) != 0 ? -magnitude : magnitude;
}

// What a page's top says besides its counts.
struct PageTop {
  std::string HeadingHtml;  // the heading, or "File list"
  std::string PhoneHtml;    // empty: none
  std::string SelectionHtml;
  std::string TitleHtml;
  std::string MadeOn;
  bool Headed = false;   // a heading that is not blank
  std::string ListHref;  // empty for an area's page
  int Current = 0;       // the list of the page, 0 for an area's page
  int OwnArea = -1;      // the area of an area's page
};

std::string Titles[4];  // by list, as the links and the entry page name them
int FirstListInUse = 1;
constexpr const char* PageNames[4] = {"", "since.html", "monthly.html", "all.html"};
constexpr const char* ListNames[4] = {"", "since.lst", "monthly.lst", "all.lst"};

bool AppendCountAndSize(std::string& out, std::int32_t entries, double sizes) {
  std::uint64_t whole = 0;
  if (!WholeBytes(sizes, whole)) return false;
  out += Grouped(entries);
  out += entries == 1 ? " file, " : " files, ";
  out += SizeHtml("", whole);
  return true;
}

// The top of a list's page or an area's page, up to the opening of its areas' part; false for a
// sum it does not form.
bool PageStart(std::string& out, const PageTop& top, const Tally& tally, const Tally& all) {
  const bool areaPage = top.OwnArea >= 0;
  out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"roster ";
  out += roster::RosterVersion;
  out += "\">\n<title>" + top.HeadingHtml + ": ";
  out += areaPage ? AreaNameHtml(top.OwnArea) : top.TitleHtml;
  out += "</title>\n<meta name=\"description\" content=\"";
  out += areaPage ? "All files in " + AreaNameHtml(top.OwnArea) : top.SelectionHtml;
  out += ": " + Grouped(tally.AllEntries) + (tally.AllEntries == 1 ? " file, " : " files, ");
  std::uint64_t whole = 0;
  if (!WholeBytes(tally.AllSizes, whole)) return false;
  out += SizeWithUnit(whole);
  int areas = 0;
  for (const std::int32_t entries : tally.Entries)
    if (entries > 0) ++areas;
  if (areas > 1) out += ", in " + std::to_string(areas) + " areas";
  out += "\">\n";
  out += IconLink;
  out += "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"new-files.atom\" title=\"" +
         top.HeadingHtml + ": new files\">\n";
  out += "<script>document.documentElement.className=\"js\"</script>\n<style>\n";
  out += roster::SharedCss;
  out += roster::ListPageCss;
  out +=
      "@media screen{\ntbody{content-visibility:auto;contain-intrinsic-size:auto calc(100*var("
      "--row))}\n";
  for (int key = 0; key < 257; ++key) {
    const std::int32_t rows = tally.Entries[key] % 100;
    if (rows == 0) continue;
    out += "#" + AreaAnchor(key) + " tbody:last-child{contain-intrinsic-size:auto calc(" +
           std::to_string(rows) + "*var(--row))}\n";
  }
  out +=
      "}\n</style>\n</head>\n<body>\n<header>\n<nav class=\"pages\" aria-label=\"Pages\">\n<ul>\n"
      "<li><a href=\"index.html\">Overview</a></li>\n";
  for (int list = FirstListInUse; list <= 3; ++list) {
    if (list == top.Current)
      out += "<li><span aria-current=\"page\">" + Titles[list] + "</span></li>\n";
    else
      out += std::string("<li><a href=\"") + PageNames[list] + "\">" + Titles[list] + "</a></li>\n";
  }
  if (!top.ListHref.empty())
    out += "<li><a href=\"" + top.ListHref +
           "\" download type=\"text/plain\">This list as plain text</a></li>\n";
  out +=
      "<li><a href=\"new-files.atom\" type=\"application/atom+xml\">New files (Atom "
      "feed)</a></li>\n</ul>\n</nav>\n<h1>" +
      top.HeadingHtml + "</h1>\n";
  if (!top.PhoneHtml.empty()) out += "<p class=\"phone\">" + top.PhoneHtml + "</p>\n";
  out += "<p class=\"selection\">";
  out += areaPage ? "All files in " + AreaNameHtml(top.OwnArea) : top.SelectionHtml;
  out += "</p>\n" + top.MadeOn;
  if (tally.AllEntries == 0) {
    out += "</header>\n<main>\n<p class=\"totals\">No files.</p>\n";
    return true;
  }
  out += "<p class=\"totals\">";
  if (!AppendCountAndSize(out, tally.AllEntries, tally.AllSizes)) return false;
  out +=
      "</p>\n<p class=\"note\">Files marked <span role=\"img\" aria-label=\"with a lock\">"
      "&#x1F512;</span> are password protected.</p>\n</header>\n<div class=\"find\" "
      "id=\"find\" data-files=\"" +
      std::to_string(tally.AllEntries) + "\"></div>\n<script>\n";
  out += roster::FilterJs;
  out +=
      "</script>\n<nav class=\"areas\" aria-labelledby=\"areas\">\n<h2 id=\"areas\">Areas</h2>\n"
      "<ul>\n";
  const Tally& listed = areaPage ? all : tally;
  for (int key = 0; key < 257; ++key) {
    if (listed.Entries[key] == 0) continue;
    if (!areaPage || key == top.OwnArea)
      out += "<li><a href=\"#" + AreaAnchor(key) +
             (key == top.OwnArea ? "\" aria-current=\"page\">" : "\">");
    else
      out += "<li><a href=\"" + AreaPageName(key) + "\">";
    out += AreaNameHtml(key) + "</a> <span class=\"count\">";
    if (!AppendCountAndSize(out, listed.Entries[key], listed.Sizes[key])) return false;
    out += "</span></li>\n";
  }
  out += "</ul>\n</nav>\n<main>\n";
  return true;
}

// The open section of a page while its rows come.
struct Section {
  bool Open = false;
  int Area = 0;
  int BlockRows = 0;
};

// What comes before a row on a page: the end of the open section and the start of the area's
// when the area changes, a new block of the table after 100 rows.
char* PutSectionFor(char* at, Section& section, int area, bool linked) {
  if (section.Open && section.Area == area) {
    if (section.BlockRows == 100) {
      at = Put(at, "</tbody>\n<tbody>\n");
      section.BlockRows = 0;
    }
  } else {
    if (section.Open) at = Put(at, "</tbody>\n</table>\n</section>\n");
    const std::string anchor = AreaAnchor(area);
    at = Put(at, "<section id=\"");
    at = Put(at, anchor);
    at = Put(at, "\">\n<h2 id=\"h-");
    at = Put(at, anchor);
    at = Put(at, "\">");
    if (linked) {
      at = Put(at, "<a href=\"");
      at = Put(at, AreaPageName(area));
      at = Put(at, "\">");
      at = Put(at, AreaNameHtml(area));
      at = Put(at, "</a>");
    } else {
      at = Put(at, AreaNameHtml(area));
    }
    at = Put(at, "</h2>\n<table aria-labelledby=\"h-");
    at = Put(at, anchor);
    at = Put(at,
             "\">\n<thead><tr><th scope=\"col\">File</th><th scope=\"col\">Uploaded</th>"
             "<th scope=\"col\">Size</th><th scope=\"col\">DLs</th>"
             "<th scope=\"col\">Last DL</th><th scope=\"col\">Description</th>"
             "</tr></thead>\n<tbody>\n");
    section = {.Open = true, .Area = area, .BlockRows = 0};
  }
  ++section.BlockRows;
  return at;
}

char* PutPageEnd(char* at, Section& section) {
  if (section.Open) at = Put(at, "</tbody>\n</table>\n</section>\n");
  section.Open = false;
  return Put(at, "</main>\n</body>\n</html>\n");
}

// The row's id: the area's anchor, "-", the name's bytes (letters, digits, "." and "-" as they
// are, others "_" and two hexadecimal digits), "~" and the repeat from the second on.
char* PutRowId(char* at, int area, std::string_view name, int repeat) {
  at = Put(at, AreaAnchor(area));
  *at++ = '-';
  static constexpr char Hex[] = "0123456789ABCDEF";
  for (const char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '-') {
      *at++ = c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      *at++ = '_';
      *at++ = Hex[byte >> 4];
      *at++ = Hex[byte & 15];
    }
  }
  if (repeat > 1) {
    *at++ = '~';
    at = Put(at, std::to_string(repeat));
  }
  return at;
}

// One entry's row (two lines an entry); nullptr for a size it does not form.
char* PutRow(char* at, const unsigned char* record, std::string_view rowId) {
  at = Put(at, "<tr id=\"");
  at = Put(at, rowId);
  at = Put(at, "\"><th scope=\"row\"><a href=\"#");
  at = Put(at, rowId);
  at = Put(at, "\">");
  at = PutHtml(at, Field(record, 2, 12));
  at = Put(at, "</a>");
  if (record[156] == 1)
    at = Put(at,
             " <span class=\"lock\" title=\"Password protected\"><span aria-hidden=\"true\">"
             "&#x1F512;</span><span class=\"vh\">(password protected)</span></span>");
  at = Put(at, "</th>");
  at = PutDateCell(at, Field(record, 15, 8));
  std::uint64_t size = 0;
  if (!WholeBytes(SizeOf(record + 150), size)) return nullptr;
  at = PutSizeHtml(at, "td", size);
  at = Put(at, "<td>");
  at = PutGrouped(at, static_cast<std::int16_t>(record[148] | record[149] << 8));
  at = Put(at, "</td>");
  at = PutDateCell(at, Field(record, 137, 8));
  at = Put(at, "<td>");
  at = PutHtml(at, Field(record, 24, 40));
  const std::string_view second = Field(record, 65, 40);
  if (!second.empty()) {
    at = Put(at, "<br>");
    at = PutHtml(at, second);
  }
  return Put(at, "</td></tr>\n");
}

// A file of the feed's list, kept for the feed.
struct FeedFile {
  char Uploaded[10];  // YYYY-MM-DD, all zero for no date
  std::uint32_t Order;
  std::uint32_t Place;
  int Repeat;
};

bool NewerInFeed(const FeedFile& a, const FeedFile& b) {
  const int dates = std::memcmp(a.Uploaded, b.Uploaded, sizeof a.Uploaded);
  if (dates != 0) return dates > 0;
  return a.Order < b.Order;
}

std::string Updated(const FeedFile& file, int offset) {
  if (file.Uploaded[0] == 0) return "1970-01-01T00:00:00Z";
  return std::string(file.Uploaded, 10) + "T00:00:00" + OffsetText(offset);
}

// A bound YY/MM/DD as the pages show it, an ISO date; any other key as it stands.
std::string ShownDate(std::string_view key) {
  if (key.size() == 8 && key[2] == '/' && key[5] == '/') {
    const std::string stored = std::string(key.substr(3, 5)) + "/" + std::string(key.substr(0, 2));
    char iso[10];
    if (PutIsoDate(iso, stored)) return std::string(iso, sizeof iso);
  }
  return std::string(key);
}

// The most files the feed holds.
constexpr std::size_t FeedCapacity = 200;

// The feed of the newest files of the feed's list, newest first.
std::string FeedText(std::string_view heading, const std::string& headingHtml,
                     const std::vector<FeedFile>& files, const unsigned char* records,
                     const Moment& moment) {
  static const Uuid Dns = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                           0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
  const Uuid board = NameUuid(NameUuid(Dns, "new-files.roster.invalid"), heading);
  const bool headed = !IsBlank(heading);
  const std::string page = PageNames[FirstListInUse];
  std::string out =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed "
      "xmlns=\"http://www.w3.org/2005/Atom\" xml:lang=\"en\">\n<title type=\"text\">";
  if (headed) out += headingHtml + ": ";
  out += Titles[FirstListInUse] + "</title>\n<id>";
  std::string name = "feed";
  AppendField(name, ListNames[FirstListInUse]);
  out += UuidUrn(NameUuid(board, name)) + "</id>\n<updated>";
  out += !files.empty() && files.front().Uploaded[0] != 0 ? Updated(files.front(), moment.Offset)
                                                          : IsoMoment(moment);
  out += "</updated>\n<author><name>" + (headed ? headingHtml : std::string("roster")) +
         "</name></author>\n<link rel=\"alternate\" type=\"text/html\" href=\"" + page +
         "\"/>\n<link rel=\"self\" type=\"application/atom+xml\" href=\"new-files.atom\"/>\n"
         "<generator version=\"" +
         roster::RosterVersion + "\">roster</generator>\n";
  for (const FeedFile& file : files) {
    const unsigned char* record = records + static_cast<std::size_t>(file.Place) * RecordSize;
    const int area = record[146] == 0 ? 0 : 1 + record[147];
    out += "<entry>\n<title type=\"text\">";
    AppendHtml(out, Field(record, 2, 12));
    name = "file";
    AppendField(name, Field(record, 146, 1));
    AppendField(name, Field(record, 2, 12));
    AppendField(name, Field(record, 15, 8));
    if (file.Repeat > 1) AppendField(name, std::to_string(file.Repeat));
    out += "</title>\n<id>" + UuidUrn(NameUuid(board, name)) + "</id>\n<updated>" +
           Updated(file, moment.Offset) +
           "</updated>\n<link rel=\"alternate\" type=\"text/html\" href=\"" + page + "#";
    char id[64];
    out.append(id, PutRowId(id, area, Field(record, 2, 12), file.Repeat));
    out += "\"/>\n<content type=\"text\">Area: " + AreaNameHtml(area) + "\nSize: ";
    std::uint64_t size = 0;
    WholeBytes(SizeOf(record + 150), size);  // every row's size is formed before the feed
    out += SizeWithUnit(size);
    if (size >= 1024) out += " (" + ExactBytes(size) + ")";
    out += "\nUploaded: ";
    if (file.Uploaded[0] != 0)
      out.append(file.Uploaded, 10);
    else
      AppendHtml(out, Field(record, 15, 8));
    out += "\n\n";
    AppendHtml(out, Field(record, 24, 40));
    const std::string_view second = Field(record, 65, 40);
    if (!second.empty()) {
      out += "\n";
      AppendHtml(out, second);
    }
    out += "</content>\n</entry>\n";
  }
  out += "</feed>\n";
  return out;
}

// The entry page: the lists with their counts, the areas' pages, the feed.
std::string EntryPageText(const PageTop& top, const Tally (&tallies)[4]) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"roster ";
  out += roster::RosterVersion;
  out += "\">\n<title>";
  out += top.Headed ? top.HeadingHtml + ": file lists" : std::string("File lists of the board");
  out += "</title>\n<meta name=\"description\" content=\"File lists";
  const char* separator = ": ";
  for (int list = FirstListInUse; list <= 3; ++list) {
    out += separator + Titles[list] + ", " + Grouped(tallies[list].AllEntries) +
           (tallies[list].AllEntries == 1 ? " file" : " files");
    separator = "; ";
  }
  out += "\">\n";
  out += IconLink;
  out += "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"new-files.atom\" title=\"" +
         Titles[FirstListInUse] + "\">\n<style>\n";
  out += roster::SharedCss;
  out += roster::EntryPageCss;
  out += "</style>\n</head>\n<body>\n<header>\n<h1>";
  out += top.Headed ? top.HeadingHtml : std::string("File lists");
  out += "</h1>\n";
  if (!top.PhoneHtml.empty()) out += "<p class=\"phone\">" + top.PhoneHtml + "</p>\n";
  out += top.MadeOn + "</header>\n<main>\n<h2>File lists</h2>\n<ul>\n";
  for (int list = FirstListInUse; list <= 3; ++list) {
    std::uint64_t whole = 0;
    WholeBytes(tallies[list].AllSizes, whole);  // every page's top has formed it already
    out += std::string("<li><a class=\"page\" href=\"") + PageNames[list] + "\">" + Titles[list] +
           "</a> <span class=\"count\">" + Grouped(tallies[list].AllEntries) +
           (tallies[list].AllEntries == 1 ? " file, " : " files, ") + "<span title=\"" +
           ExactBytes(whole) + "\">" + SizeWithUnit(whole) + "</span></span><br><a href=\"" +
           ListNames[list] + "\" type=\"text/plain\" download>Plain-text list (" + ListNames[list] +
           ")</a></li>\n";
  }
  out += "</ul>\n";
  const Tally& all = tallies[3];
  if (all.AllEntries > 0) {
    out += "<h2>Areas</h2>\n<ul class=\"areas\">\n";
    for (int key = 0; key < 257; ++key) {
      if (all.Entries[key] == 0) continue;
      std::uint64_t whole = 0;
      WholeBytes(all.Sizes[key], whole);
      out += "<li><a href=\"" + AreaPageName(key) + "\">" + AreaNameHtml(key) +
             "</a> <span class=\"count\">" + Grouped(all.Entries[key]) +
             (all.Entries[key] == 1 ? " file, " : " files, ") + "<span title=\"" +
             ExactBytes(whole) + "\">" + SizeWithUnit(whole) + "</span></span></li>\n";
    }
    out += "</ul>\n";
  }
  out += "<h2>Feed</h2>\n<p><a href=\"new-files.atom\" type=\"application/atom+xml\">" +
         Titles[FirstListInUse] +
         "</a> (Atom feed, for a feed reader)</p>\n</main>\n</body>\n</html>\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: roster-reference HEADING PHONE SINCE [PAGE_DIRECTORY]\n");
    return 2;
  }
  const bool pages = argc == 5;
  unsigned char* records = nullptr;
  std::size_t size = 0;
  static unsigned char config[ConfigSize];
  Config = config;
  const int configFile = ::open("configwc.bbs", O_RDONLY | O_CLOEXEC);
  if (!ReadWhole("fileinfo.dat", records, size) || configFile < 0 ||
      ::read(configFile, config, ConfigSize) != ConfigSize || ::close(configFile) != 0) {
    std::perror("roster-reference: read");
    return 1;
  }
  const int count = static_cast<int>(size / RecordSize);
  if (count > MaxRecords || size % RecordSize != 0) {
    std::fprintf(stderr, "roster-reference: not a board the benchmark makes\n");
    return 3;
  }
  // The pages' texts of the heading and the phone message: ASCII within the options' 60 bytes,
  // as the benchmark gives them.
  const std::string_view headingOption = argv[1];
  const std::string_view phoneOption = argv[2];
  for (const std::string_view text : {headingOption, phoneOption}) {
    bool plain = text.size() <= 60;
    for (const char c : text) plain = plain && c >= ' ' && c < 127;
    if (pages && !plain) {
      std::fprintf(stderr, "roster-reference: a heading or phone message it does not form\n");
      return 3;
    }
  }

  // The bounds: the new-since date, the first of this month, and none for all.lst.
  const std::string since = argv[3];
  std::time_t now = std::time(nullptr);
  std::tm today{};
  ::localtime_r(&now, &today);
  const Moment moment = {today.tm_year + 1900, today.tm_mon + 1,
                         today.tm_mday,        today.tm_hour,
                         today.tm_min,         static_cast<int>(today.tm_gmtoff / 60)};
  char monthly[32];
  std::snprintf(monthly, sizeof monthly, "%02d/%02d/01", (today.tm_year + 1900) % 100,
                today.tm_mon + 1);
  const Packed bounds[4] = {{}, Pack(Widened(DateKey(since))), Pack(Widened(monthly)), Pack("")};

  // The keys, the lists of each record and the three lists' output buffers in one block of huge
  // pages.
  constexpr std::size_t OutputBytes = 1 << 20;
  constexpr std::size_t Flush = OutputBytes - 4096;  // more than the longest entry or header
  const std::size_t keyBytes = (static_cast<std::size_t>(count) + 1) * sizeof(Key);
  unsigned char* block = HugeBlock(keyBytes + MaxRecords + 1 + 3 * OutputBytes);
  if (block == nullptr) {
    std::perror("roster-reference: memory");
    return 1;
  }
  Key* keys = reinterpret_cast<Key*>(block);
  unsigned char* lists = block + keyBytes;
  char* buffers = reinterpret_cast<char*>(lists + MaxRecords + 1);
  static Tally tallies[4];  // by list, summed in the board's order as roster sums them
  for (int k = 0; k < count; ++k) {
    const unsigned char* record = records + static_cast<std::size_t>(k) * RecordSize;
    keys[k] = MakeKey(record, static_cast<std::uint32_t>(k));
    const unsigned taken = ListsOf(record, bounds);
    lists[k] = static_cast<unsigned char>(taken);
    if (pages && taken != 0) {
      const int area = record[146] == 0 ? 0 : 1 + record[147];
      const double bytes = SizeOf(record + 150);
      for (int i = 1; i <= 3; ++i) {
        if ((taken & 1u << i) == 0) continue;
        ++tallies[i].Entries[area];
        tallies[i].Sizes[area] += bytes;
        ++tallies[i].AllEntries;
        tallies[i].AllSizes += bytes;
      }
    }
  }
  QuickSort(keys, count);

  const std::string rule = std::string(20, ' ') + "=======================================\r\n";
  const std::string heading = " \r\n" + Centred(argv[1]) + "\r\n \r\n" + Centred(argv[2]) +
                              "\r\n \r\n              Files with **** under DESC are password "
                              "protected.\r\n" +
                              rule + " \r\n";
  const char* names[4] = {"", "since.lst", "monthly.lst", "all.lst"};
  int descriptors[4] = {-1, -1, -1, -1};
  std::size_t filled[4] = {};
  bool written = true;
  // Appends text to list i's buffer, writing the buffer out once it is nearly full.
  auto put = [&](int i, std::string_view text) {
    char* buffer = buffers + static_cast<std::size_t>(i - 1) * OutputBytes;
    std::memcpy(buffer + filled[i], text.data(), text.size());
    filled[i] += text.size();
    if (filled[i] > Flush) {
      written = written && WriteAll(descriptors[i], buffer, filled[i]);
      filled[i] = 0;
    }
  };
  for (int i = 1; i <= 3; ++i) {
    const std::string temporary = TemporaryName(names[i]);
    descriptors[i] = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptors[i] < 0) {
      std::perror("roster-reference: create");
      return 1;
    }
    put(i, heading);
  }

  // The pages: one document for each list's page, one for the area page that stands open, the
  // feed and the entry page, each with its buffers; what is finished waits for the publication.
  int pageDirectory = -1;
  constexpr int DocumentCount = 6;
  constexpr int AreaDocument = 0;
  constexpr int FeedDocument = 4;
  constexpr int EntryDocument = 5;
  static Document documents[DocumentCount];
  std::vector<std::pair<int, int>> finished;  // a document's file and its copy, to publish
  std::vector<std::string> finishedNames;     // their names in the page directory
  PageTop top;
  Section sections[4];
  Section areaSection;
  int areaPage = -1;  // the key of the open area page's area
  std::vector<FeedFile> feed;
  std::uint32_t offered = 0;
  int repeat = 0;
  int lastRowArea = -1;
  std::string_view lastRowName;
  char* row = nullptr;
  bool pagesFailed = false;
  const auto finishDocument = [&](Document& document) {
    if (!FinishDocument(document)) pagesFailed = true;
    finished.emplace_back(document.File, document.Copy);
    finishedNames.push_back(document.Name);
  };
  if (pages) {
    MakeHtmlPieces();
    GzipCommentText = std::string(GzipCommentStart) + roster::RosterVersion;
    pageDirectory = ::open(argv[4], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat boardStatus {};
    struct stat pageStatus {};
    if (pageDirectory < 0 || ::fstat(pageDirectory, &pageStatus) != 0 ||
        ::stat(".", &boardStatus) != 0) {
      std::perror("roster-reference: the page directory");
      return 1;
    }
    // The lists beside the pages are links of the lists: one file system, another directory.
    if (pageStatus.st_dev != boardStatus.st_dev || pageStatus.st_ino == boardStatus.st_ino) {
      std::fprintf(stderr, "roster-reference: a page directory it does not handle\n");
      return 3;
    }
    unsigned char* pageBlock =
        HugeBlock(DocumentCount * (TextBytes + TextSlack + CompressedBytes) + 8192);
    if (pageBlock == nullptr) {
      std::perror("roster-reference: memory");
      return 1;
    }
    row = reinterpret_cast<char*>(pageBlock) +
          DocumentCount * (TextBytes + TextSlack + CompressedBytes);
    for (int d = 0; d < DocumentCount; ++d) {
      unsigned char* room =
          pageBlock + static_cast<std::size_t>(d) * (TextBytes + TextSlack + CompressedBytes);
      documents[d].Text = reinterpret_cast<char*>(room);
      documents[d].Compressed = room + TextBytes + TextSlack;
    }
    const std::string shownSince = ShownDate(DateKey(since));
    Titles[1] = "New files since ";
    AppendHtml(Titles[1], shownSince);
    Titles[2] = "Files of this month";
    Titles[3] = "All files";
    top.Headed = !IsBlank(headingOption);
    if (top.Headed)
      AppendHtml(top.HeadingHtml, headingOption);
    else
      top.HeadingHtml = "File list";
    if (!IsBlank(phoneOption)) AppendHtml(top.PhoneHtml, phoneOption);
    top.MadeOn = MadeOn(moment);
    std::string text;
    for (int i = 1; i <= 3; ++i) {
      if (!OpenDocument(documents[i], pageDirectory, PageNames[i], documents[i].Text,
                        documents[i].Compressed)) {
        std::perror("roster-reference: create a page");
        return 1;
      }
      top.Current = i;
      top.ListHref = ListNames[i];
      top.TitleHtml = Titles[i];
      top.SelectionHtml = i == 1   ? "Files uploaded on or after "
                          : i == 2 ? "Files uploaded this month, on or after "
                                   : "All files";
      if (i == 1) AppendHtml(top.SelectionHtml, shownSince);
      if (i == 2) AppendHtml(top.SelectionHtml, ShownDate(monthly));
      if (!PageStart(text, top, tallies[i], tallies[3])) {
        std::fprintf(stderr, "roster-reference: a size it does not form\n");
        return 3;
      }
      Append(documents[i], text);
    }
    if (!OpenDocument(documents[FeedDocument], pageDirectory, "new-files.atom",
                      documents[FeedDocument].Text, documents[FeedDocument].Compressed) ||
        !OpenDocument(documents[EntryDocument], pageDirectory, "index.html",
                      documents[EntryDocument].Text, documents[EntryDocument].Compressed)) {
      std::perror("roster-reference: create a page");
      return 1;
    }
    feed.reserve(static_cast<std::size_t>(tallies[1].AllEntries));
  }

  char entry[512];
  std::string header;
  std::string text;
  int lastArea = ' ';  // an area's byte, -1 for the empty area
  for (int k = 0; k < count; ++k) {
    const int place = static_cast<int>(keys[k].Low & 0x7FFF);
    const unsigned taken = lists[place];
    if (taken == 0) continue;
    const unsigned char* record = records + static_cast<std::size_t>(place) * RecordSize;
    const int area = record[146] == 0 ? -1 : record[147];
    if (area != lastArea) {
      header = " \r\n[-]  [-]  [-]  ";
      if (area >= 'A' && area <= 'Z') {
        header.append(Field(config, AreaNamesOffset + (area - 'A') * AreaNameSize, 30));
      } else {
        header.append("Area ");
        header.push_back(static_cast<char>(area));
      }
      header.append("  [-]  [-]  [-]\r\n \r\n");
      for (int i = 1; i <= 3; ++i) put(i, header);
      lastArea = area;
    }
    const char* end = PutEntry(entry, record);
    if (end == nullptr) {
      std::fprintf(stderr, "roster-reference: a size it does not form\n");
      return 3;
    }
    const std::string_view listed(entry, static_cast<std::size_t>(end - entry));
    for (int i = 1; i <= 3; ++i)
      if ((taken & 1u << i) != 0) put(i, listed);
    if (!pages) continue;

    // The row, formed once for every page that takes it.
    const int key = area < 0 ? 0 : 1 + area;
    const std::string_view name = Field(record, 2, 12);
    if (key == lastRowArea && name == lastRowName) {
      ++repeat;
    } else {
      repeat = 1;
      lastRowArea = key;
      lastRowName = name;
    }
    char id[64];
    const std::string_view rowId(id,
                                 static_cast<std::size_t>(PutRowId(id, key, name, repeat) - id));
    char* rowEnd = PutRow(row, record, rowId);
    if (rowEnd == nullptr) {
      std::fprintf(stderr, "roster-reference: a size it does not form\n");
      return 3;
    }
    const std::string_view rowText(row, static_cast<std::size_t>(rowEnd - row));
    for (int i = 1; i <= 3; ++i) {
      if ((taken & 1u << i) == 0) continue;
      char* at =
          PutSectionFor(Room(documents[i], 8192), sections[i], key, tallies[3].Entries[key] > 0);
      Done(documents[i], Put(at, rowText));
    }
    if ((taken & 1u << 3) != 0) {
      Document& page = documents[AreaDocument];
      if (areaPage != key) {
        if (areaPage >= 0) {
          Done(page, PutPageEnd(Room(page, 8192), areaSection));
          finishDocument(page);
        }
        if (!OpenDocument(page, pageDirectory, AreaPageName(key), page.Text, page.Compressed)) {
          std::perror("roster-reference: create a page");
          return 1;
        }
        static Tally areaTally;
        areaTally = {};
        areaTally.Entries[key] = areaTally.AllEntries = tallies[3].Entries[key];
        areaTally.Sizes[key] = areaTally.AllSizes = tallies[3].Sizes[key];
        PageTop own = top;
        own.Current = 0;
        own.ListHref.clear();
        own.OwnArea = key;
        if (!PageStart(text, own, areaTally, tallies[3])) {
          std::fprintf(stderr, "roster-reference: a size it does not form\n");
          return 3;
        }
        Append(page, text);
        areaPage = key;
        areaSection = {};
      }
      Done(page, Put(PutSectionFor(Room(page, 8192), areaSection, key, false), rowText));
    }
    if ((taken & 1u << FirstListInUse) != 0) {
      FeedFile file{};
      if (!PutIsoDate(file.Uploaded, Field(record, 15, 8))) std::memset(file.Uploaded, 0, 10);
      file.Order = offered++;
      file.Place = static_cast<std::uint32_t>(place);
      file.Repeat = repeat;
      feed.push_back(file);
    }
  }
  for (int i = 1; i <= 3; ++i) {
    put(i, " \r\n" + rule);
    written =
        written && WriteAll(descriptors[i], buffers + static_cast<std::size_t>(i - 1) * OutputBytes,
                            filled[i]);
  }
  if (!written) {
    std::perror("roster-reference: write");
    return 1;
  }
  if (pages) {
    if (areaPage >= 0) {
      Document& page = documents[AreaDocument];
      Done(page, PutPageEnd(Room(page, 8192), areaSection));
      finishDocument(page);
    }
    for (int i = 1; i <= 3; ++i) {
      Done(documents[i], PutPageEnd(Room(documents[i], 8192), sections[i]));
      finishDocument(documents[i]);
    }
    const std::size_t kept = std::min<std::size_t>(feed.size(), FeedCapacity);
    std::partial_sort(feed.begin(), feed.begin() + static_cast<std::ptrdiff_t>(kept), feed.end(),
                      NewerInFeed);
    feed.resize(kept);
    Append(documents[EntryDocument], EntryPageText(top, tallies));
    finishDocument(documents[EntryDocument]);
    Append(documents[FeedDocument],
           FeedText(headingOption, top.HeadingHtml, feed, records, moment));
    finishDocument(documents[FeedDocument]);
    if (pagesFailed) {
      std::perror("roster-reference: write a page");
      return 1;
    }
  }

  // Published as roster publishes: everything handed to the disk, each file synced, closed and
  // renamed over its name, then the directories synced.
  std::vector<int> files;
  for (int i = 1; i <= 3; ++i) files.push_back(descriptors[i]);
  for (const auto& [file, copy] : finished) {
    files.push_back(file);
    files.push_back(copy);
  }
  for (const int file : files) ::sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);  // a hint
  for (const int file : files) {
    if (::fsync(file) != 0 || ::close(file) != 0) {
      std::perror("roster-reference: publish");
      return 1;
    }
  }
  for (int i = 1; i <= 3; ++i) {
    const std::string temporary = TemporaryName(names[i]);
    // The list beside the pages: a link of the list, made before the list takes its name.
    if (pages && ::linkat(AT_FDCWD, temporary.c_str(), pageDirectory, temporary.c_str(), 0) != 0) {
      std::perror("roster-reference: link a list beside the pages");
      return 1;
    }
    if (::rename(temporary.c_str(), names[i]) != 0 ||
        (pages && ::renameat(pageDirectory, temporary.c_str(), pageDirectory, names[i]) != 0)) {
      std::perror("roster-reference: publish");
      return 1;
    }
  }
  for (const std::string& name : finishedNames) {
    if (::renameat(pageDirectory, TemporaryName(name).c_str(), pageDirectory, name.c_str()) != 0 ||
        ::renameat(pageDirectory, TemporaryName(name + ".gz").c_str(), pageDirectory,
                   (name + ".gz").c_str()) != 0) {
      std::perror("roster-reference: publish");
      return 1;
    }
  }
  const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0 || ::fsync(directory) != 0 || ::close(directory) != 0 ||
      (pages && (::fsync(pageDirectory) != 0 || ::close(pageDirectory) != 0))) {
    std::perror("roster-reference: sync the directories");
    return 1;
  }
  return 0;
}
