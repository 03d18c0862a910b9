// The figures of the pages: grouped counts, sizes with a unit, ISO dates and the run's moment.
#include "pages/figures.h"

#include <gtest/gtest.h>

#include <string>

namespace roster {
namespace {

// The sign takes no place in a group of three: -1000 gives "-1,000", while 999 is the longest run
// of digits here without a comma.
TEST(FiguresTest, CountsAreGroupedByThousands) {
  const struct {
    std::int64_t Count;
    const char* Text;
  } cases[] = {{0, "0"},          {7, "7"},          {999, "999"},        {1000, "1,000"},
               {32412, "32,412"}, {-1000, "-1,000"}, {123456, "123,456"}, {1234567, "1,234,567"}};
  for (const auto& c : cases) {
    std::string out;
    AppendGroupedCount(out, c.Count);
    EXPECT_EQ(out, c.Text) << c.Count;
  }
}

// The count is rounded to whole bytes first, so 1023.6 is 1,024 bytes and shows as "1.0 KB". A
// unit also gives way to the next where its rounded figure would reach 1,024: 1048063 / 1024 is
// just under 1023.5 and stays "1,023 KB", 1048064 / 1024 is 1023.5 and becomes "1.0 MB". TB has no
// unit above it, so "1,024 TB" stands. One decimal is shown while the figure rounds to less than
// ten: 10188 gives 9.9, 10200 gives 10.
TEST(FiguresTest, SizesTakeTheLargestUnitThatLeavesAtLeastOne) {
  const struct {
    double Bytes;
    const char* WithUnit;
    const char* Exact;
  } cases[] = {
      {0, "0 bytes", "0 bytes"},
      {1, "1 byte", "1 byte"},
      {0.4, "0 bytes", "0 bytes"},
      {0.5, "1 byte", "1 byte"},
      {1023, "1,023 bytes", "1,023 bytes"},
      {1023.6, "1.0 KB", "1,024 bytes"},
      {1024, "1.0 KB", "1,024 bytes"},
      {8908, "8.7 KB", "8,908 bytes"},
      {10188, "9.9 KB", "10,188 bytes"},
      {10200, "10 KB", "10,200 bytes"},
      {411648, "402 KB", "411,648 bytes"},
      {1048063, "1,023 KB", "1,048,063 bytes"},
      {1048064, "1.0 MB", "1,048,064 bytes"},
      {1048500, "1.0 MB", "1,048,500 bytes"},
      {1073217535, "1,023 MB", "1,073,217,535 bytes"},
      {1073217536, "1.0 GB", "1,073,217,536 bytes"},
      {9331775642, "8.7 GB", "9,331,775,642 bytes"},
      {562949953421311, "512 TB", "562,949,953,421,311 bytes"},
      {562949953421312, "512 TB", "562,949,953,421,312 bytes"},
      {1125855926377513, "1,024 TB", "1,125,855,926,377,513 bytes"},
      {5e15, "4,547 TB", "5,000,000,000,000,000 bytes"},
      {-2048, "-2.0 KB", "-2,048 bytes"},
  };
  for (const auto& c : cases) {
    std::string withUnit;
    AppendSizeWithUnit(withUnit, c.Bytes);
    EXPECT_EQ(withUnit, c.WithUnit) << c.Bytes;
    std::string exact;
    AppendExactBytes(exact, c.Bytes);
    EXPECT_EQ(exact, c.Exact) << c.Bytes;
  }
}

// Stored dates are month/day/year. Years from 69 on belong to the 1900s, lower ones to the 2000s,
// and the leap day is judged after that widening: 02/29/00 is in 2000 and valid.
TEST(FiguresTest, BoardDatesBecomeIsoDatesByTheCenturyRule) {
  const struct {
    const char* Stored;
    const char* Iso;  // nullptr: not a date, nothing written
  } cases[] = {
      {"12/01/26", "2026-12-01"},
      {"03/15/88", "1988-03-15"},
      {"01/01/69", "1969-01-01"},
      {"12/31/68", "2068-12-31"},
      {"02/29/88", "1988-02-29"},
      {"02/29/89", nullptr},
      {"02/29/00", "2000-02-29"},
      {"02/30/00", nullptr},
      {"09/31/88", nullptr},
      {"01/32/88", nullptr},
      {"13/01/88", nullptr},
      {"00/10/88", nullptr},
      {"04/31/88", nullptr},
      {"1/01/88", nullptr},
      {"01-01-88", nullptr},
      {"ab/cd/ef", nullptr},
      {"", nullptr},
      {"01/01/8", nullptr},
  };
  for (const auto& c : cases) {
    // The text already there must survive: a valid date is added after the "x", and a refused one
    // leaves the "x" alone, with no half-written date.
    std::string out = "x";
    EXPECT_EQ(AppendIsoDate(out, c.Stored), c.Iso != nullptr) << c.Stored;
    // A null Iso must not reach the string's operator+, which needs a real C string.
    EXPECT_EQ(out, std::string("x") + (c.Iso ? c.Iso : "")) << c.Stored;
  }
}

TEST(FiguresTest, TheRunsMomentCarriesItsOffset) {
  const struct {
    // Minutes east of UTC; -210 is 3 hours 30 minutes west, "-03:30". The clock time stays 03:08
    // in all cases, as the offset is only written beside it, not added.
    int Offset;
    const char* Iso;
    const char* Readable;
  } cases[] = {
      {0, "2026-12-25T03:08:00+00:00", "2026-12-25 03:08 UTC"},
      {60, "2026-12-25T03:08:00+01:00", "2026-12-25 03:08 UTC+01:00"},
      {-210, "2026-12-25T03:08:00-03:30", "2026-12-25 03:08 UTC-03:30"},
      {345, "2026-12-25T03:08:00+05:45", "2026-12-25 03:08 UTC+05:45"},
  };
  for (const auto& c : cases) {
    std::string iso;
    AppendIsoMoment(iso, 2026, 12, 25, 3, 8, c.Offset);
    EXPECT_EQ(iso, c.Iso);
    std::string readable;
    AppendReadableMoment(readable, 2026, 12, 25, 3, 8, c.Offset);
    EXPECT_EQ(readable, c.Readable);
  }
}

}  // namespace
}  // namespace roster
