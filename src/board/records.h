// The board's record layouts, byte for byte as the board stores them: FileInfoRecord (162 bytes,
// one per file in fileinfo.dat), BoardConfig (the 5319-byte record of configwc.bbs, of which only
// the area names are used), the six-byte real Real6 in which a file's size is kept, and AreaKey,
// the order of the areas. The conversions of a Real6 are in real6.h.
#pragma once

#include <cstdint>

#include "text/short_string.h"

namespace roster {

using text::ShortString;

// A little-endian 16-bit field kept as bytes, so records need no alignment.
struct LittleWord {
  std::uint8_t Bytes[2] = {};
  std::uint16_t Unsigned() const { return static_cast<std::uint16_t>(Bytes[0] | (Bytes[1] << 8)); }
  std::int16_t Signed() const { return static_cast<std::int16_t>(Unsigned()); }
  void Set(std::uint16_t value) {
    Bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    Bytes[1] = static_cast<std::uint8_t>(value >> 8);
  }
};

// Byte 0: exponent (0 means zero); bytes 1 to 4 and bits 6..0 of byte 5: the mantissa, least
// significant byte first; bit 7 of byte 5: the sign.
struct Real6 {
  std::uint8_t Bytes[6] = {};
};

struct FileInfoRecord {
  LittleWord Status;              // 0: listed; any other value: left out of every list
  ShortString<12> FileName;       // offset 2
  ShortString<8> UploadDate;      // offset 15, MM/DD/YY
  ShortString<40> Description1;   // offset 24
  ShortString<40> Description2;   // offset 65
  ShortString<30> UploadedBy;     // offset 106
  ShortString<8> LastDownload;    // offset 137
  ShortString<1> Area;            // offset 146
  LittleWord Downloads;           // offset 148, signed
  Real6 Size;                     // offset 150
  std::uint8_t PasswordFlag = 0;  // offset 156, 1: password protected
  std::uint8_t Spare[5] = {};     // offset 157
};
static_assert(sizeof(FileInfoRecord) == 162);
static_assert(alignof(FileInfoRecord) == 1);

constexpr int AreaCount = 26;

struct BoardConfig {
  std::uint8_t Unused1[592] = {};
  ShortString<30> AreaNames[AreaCount];  // offset 592: A to Z
  std::uint8_t Unused2[3921] = {};
};
static_assert(sizeof(BoardConfig) == 5319);

// Areas in the order of the sort: the empty area, then the one-character areas by their byte.
// AreaKey gives an area's place in it: 0 for the empty area, else 1 + the byte.
constexpr int AreaKeyCount = 257;
inline int AreaKey(const ShortString<1>& area) {
  return area.Size() == 0 ? 0 : 1 + static_cast<std::uint8_t>(area.Chars[0]);
}

constexpr int FileInfoRecordSize = 162;
constexpr int BoardConfigSize = 5319;

}  // namespace roster
