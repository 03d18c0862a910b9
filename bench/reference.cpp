// roster-reference: the same three lists as a run of roster on the benchmark's board, made as
// fast as one plain program can make them, for scripts/bench to measure roster against.
//
//   roster-reference HEADING PHONE SINCE
//
// In the board directory (the current one), with the options the benchmark gives roster
// (/H:HEADING /P:PHONE /N:SINCE, SINCE as MM/DD/YY, two lines an entry, no excluded area): reads
// fileinfo.dat in one read into memory asked for in huge pages, gives each record a 16-byte key
// (area, name, place) and decides its lists once, sorts the keys in a flat array with the same
// quicksort as roster's sort engine (the same pivots and exchanges, so records of equal keys
// come out in the same order), forms each list whole in memory and publishes the three as roster
// does: each written as a new file, all handed to the disk, each synced and renamed over its name,
// then the directory synced. It forms sizes only below 10^11 (every size of a generated board):
// any other record ends it with exit 3, so that a mismatch is never timed. scripts/bench compares
// its lists with roster's byte for byte before it times either.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: roster-reference HEADING PHONE SINCE\n");
    return 2;
  }
  unsigned char* records = nullptr;
  std::size_t size = 0;
  static unsigned char config[ConfigSize];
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

  // The bounds: the new-since date, the first of this month, and none for all.lst.
  const std::string since = argv[3];
  std::time_t now = std::time(nullptr);
  std::tm today{};
  ::localtime_r(&now, &today);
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
  for (int k = 0; k < count; ++k) {
    const unsigned char* record = records + static_cast<std::size_t>(k) * RecordSize;
    keys[k] = MakeKey(record, static_cast<std::uint32_t>(k));
    lists[k] = static_cast<unsigned char>(ListsOf(record, bounds));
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
    const std::string temporary = std::string(names[i]) + ".reference-new";
    descriptors[i] = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptors[i] < 0) {
      std::perror("roster-reference: create");
      return 1;
    }
    put(i, heading);
  }
  char entry[512];
  std::string header;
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
    const std::string_view text(entry, static_cast<std::size_t>(end - entry));
    for (int i = 1; i <= 3; ++i)
      if ((taken & 1u << i) != 0) put(i, text);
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
  for (int i = 1; i <= 3; ++i)
    ::sync_file_range(descriptors[i], 0, 0, SYNC_FILE_RANGE_WRITE);  // a hint: may fail
  for (int i = 1; i <= 3; ++i) {
    const std::string temporary = std::string(names[i]) + ".reference-new";
    if (::fsync(descriptors[i]) != 0 || ::close(descriptors[i]) != 0 ||
        ::rename(temporary.c_str(), names[i]) != 0) {
      std::perror("roster-reference: publish");
      return 1;
    }
  }
  const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0 || ::fsync(directory) != 0 || ::close(directory) != 0) {
    std::perror("roster-reference: sync the directory");
    return 1;
  }
  return 0;
}
