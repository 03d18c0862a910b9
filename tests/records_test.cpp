// The host board's record layouts: every field of a fileinfo.dat record and of configwc.bbs at its
// offset, the little-endian words, and short strings whose stored length is damaged.
#include "board/records.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

namespace roster {
namespace {

// The tests pin the record layouts to fixed byte positions, then check how words and strings are
// read from those bytes. Fixed fields are checked with offsetof; this helper measures the distance
// between two addresses for array elements picked at run time.
std::ptrdiff_t OffsetIn(const void* record, const void* field) {
  return static_cast<const char*>(field) - static_cast<const char*>(record);
}

TEST(BoardRecords, FileInfoRecordFieldsSitAtTheirOffsets) {
  // offsetof is only sure to work on standard-layout types, so this is settled before any offset
  // is checked.
  static_assert(std::is_standard_layout_v<FileInfoRecord>);
  EXPECT_EQ(offsetof(FileInfoRecord, Status), 0u);
  EXPECT_EQ(offsetof(FileInfoRecord, FileName), 2u);
  EXPECT_EQ(offsetof(FileInfoRecord, UploadDate), 15u);
  EXPECT_EQ(offsetof(FileInfoRecord, Description1), 24u);
  EXPECT_EQ(offsetof(FileInfoRecord, Description2), 65u);
  EXPECT_EQ(offsetof(FileInfoRecord, UploadedBy), 106u);
  EXPECT_EQ(offsetof(FileInfoRecord, LastDownload), 137u);
  EXPECT_EQ(offsetof(FileInfoRecord, Area), 146u);
  EXPECT_EQ(offsetof(FileInfoRecord, Downloads), 148u);
  EXPECT_EQ(offsetof(FileInfoRecord, Size), 150u);
  EXPECT_EQ(offsetof(FileInfoRecord, PasswordFlag), 156u);
  EXPECT_EQ(offsetof(FileInfoRecord, Spare), 157u);
  EXPECT_EQ(sizeof(FileInfoRecord), 162u);
}

TEST(BoardRecords, AreaNamesRunFromA592ToZ1367) {
  static_assert(std::is_standard_layout_v<BoardConfig>);
  BoardConfig config;
  EXPECT_EQ(offsetof(BoardConfig, AreaNames), 592u);
  for (int k = 0; k < AreaCount; ++k) {
    // Each name takes 31 bytes, so the one at index 25 starts at 592 + 775 = 1367 and ends where
    // Unused2 begins, at 1398.
    EXPECT_EQ(OffsetIn(&config, &config.AreaNames[k]), 592 + 31 * k) << "area " << k;
  }
  EXPECT_EQ(OffsetIn(&config, &config.AreaNames[25]), 1367);
  EXPECT_EQ(offsetof(BoardConfig, Unused2), 1398u);
  EXPECT_EQ(sizeof(BoardConfig), 5319u);
}

TEST(BoardRecords, WordsAreLittleEndianAndDownloadsSigned) {
  FileInfoRecord record;
  // 40000 is 0x9C40, stored with 0x40 first; read as signed it is 40000 - 65536 = -25536.
  record.Downloads.Set(40000);
  EXPECT_EQ(record.Downloads.Bytes[0], 0x40);
  EXPECT_EQ(record.Downloads.Bytes[1], 0x9C);
  EXPECT_EQ(record.Downloads.Signed(), -25536);
  EXPECT_EQ(record.Downloads.Unsigned(), 40000);
}

TEST(BoardRecords, StoredLengthAboveCapacityIsCutByView) {
  FileInfoRecord record;
  record.FileName.Assign("ABCDEFGHIJKL");
  // The date starts right after the twelve characters of the name, so a view that trusted the
  // length of 20 would run into it and show.
  record.UploadDate.Assign("03/12/89");
  record.FileName.Length = 20;  // a damaged record
  EXPECT_EQ(record.FileName.View(), "ABCDEFGHIJKL");
  record.Area.Length = 255;
  record.Area.Chars[0] = 'C';
  EXPECT_EQ(record.Area.View(), "C");
}

}  // namespace
}  // namespace roster
