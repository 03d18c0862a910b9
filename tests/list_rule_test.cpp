// The list rule: which lists take a record, by its status, its area and its upload date against
// each list's lower bound.
#include "lists/list_rule.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "board/date_key.h"
#include "lists/list_set.h"
#include "sample_board/board_table.h"

namespace roster {
namespace {

TEST(ListRuleTest, ListsTakingAppliesStatusExclusionAndEachListsBound) {
  ListRule rule;
  rule.NoListAreas = "XQ";
  rule.FirstList = SinceList;
  rule.Bounds[SinceList] = WidenedKey("88/06/15");
  rule.Bounds[MonthlyList] = WidenedKey("89/03/01");
  rule.Bounds[AllList] = WidenedKey("");
  const unsigned all = ListBit(AllList);
  const unsigned sinceAndAll = ListBit(SinceList) | all;
  const unsigned every = ListBit(SinceList) | ListBit(MonthlyList) | all;
  struct Case {
    sample_board::RecordFields fields;
    unsigned lists;
  } cases[] = {
      {{.Area = "A", .UploadDate = "03/12/89"}, every},
      {{.Area = "A", .UploadDate = "03/01/89"}, every},        // on the monthly bound
      {{.Area = "A", .UploadDate = "02/28/89"}, sinceAndAll},  // before it
      {{.Area = "A", .UploadDate = "06/15/88"}, sinceAndAll},  // on the new-since bound
      {{.Area = "A", .UploadDate = "06/14/88"}, all},
      {{.Area = "A", .UploadDate = "01/01/05"}, every},  // 2005 is after 1989
      {{.Area = "A", .UploadDate = "6/5/88"}, all},      // a key that begins with "/"
      {{.Area = "A", .UploadDate = "03/12/89", .Status = 1}, 0},
      {{.Area = "A", .UploadDate = "03/12/89", .Status = 0x8000}, 0},  // negative as a signed word
      {{.Area = "A", .UploadDate = "03/12/89", .Status = 0xFFFF}, 0},
      {{.Area = "X", .UploadDate = "03/12/89"}, 0},
      {{.Area = "Q", .UploadDate = "03/12/89"}, 0},
      {{.Area = "x", .UploadDate = "03/12/89"}, every},  // letter case counts
      {{.Area = "", .UploadDate = "03/12/89"}, 0},       // an empty area is always excluded
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListsTaking(sample_board::MakeRecord(c.fields), rule), c.lists)
        << "'" << c.fields.Area << "' " << c.fields.UploadDate << " status " << c.fields.Status;
  }
  // Lists before the first in use take nothing, whatever their bound.
  rule.FirstList = MonthlyList;
  EXPECT_EQ(ListsTaking(sample_board::MakeRecord({.Area = "A", .UploadDate = "06/15/88"}), rule),
            all);
}

// DecideLists, the lists decided with the dates as numbers, against ListsTaking over every
// pairing of a table of upload dates (ordinary ones of both centuries, and short, long, stored
// too long, of non-digits, of NUL and high bytes) with a table of bounds, for each first list.
TEST(ListRuleTest, DecideListsEqualsListsTakingForEveryDateAndBound) {
  const std::string dates[] = {"03/12/89",
                               "03/01/89",
                               "02/28/89",
                               "12/31/68",
                               "01/01/69",
                               "06/15/88",
                               "06/14/88",
                               "01/01/00",
                               "01/01/05",
                               "12/31/99",
                               "00/00/00",
                               "99/99/99",
                               "6/5/88",
                               "6/5/8",
                               "",
                               "0",
                               "1/1/1980",
                               "03/12/8x",
                               "03/12/x9",
                               "03-12-89",
                               "ab/cd/ef",
                               "03/12/ 9",
                               std::string("03/12/\0\0", 8),
                               std::string("\0\0\0\0\0\0\0\0", 8),
                               "\xff\xff/\xff\xff/89",
                               "03/12/89",
                               "//////89",
                               "031289",
                               "0312/89",
                               "03/12/\xff"
                               "9"};
  const std::string bounds[] = {"88/06/15", "89/03/01",  "",         "6/5/88",
                                "69/01/01", "68/12/31",  "00/01/01", "99/12/31",
                                "ab",       "\xff",      "19",       "2",
                                "89/03/0",  "89/03/01x", "/",        std::string("89/03/\0\0", 8),
                                "8",        "89/03/019"};
  // Stored lengths beside the text's own: one past the field (cut to it) and the largest.
  const int storedLengths[] = {-1, 9, 255};
  for (int firstList : {SinceList, MonthlyList, AllList}) {
    for (std::size_t b = 0; b < std::size(bounds); ++b) {
      ListRule rule;
      rule.NoListAreas = "XQ";
      rule.FirstList = firstList;
      for (int i = firstList; i <= ListCount; ++i)
        rule.Bounds[i] = WidenedKey(bounds[(b + static_cast<std::size_t>(i)) % std::size(bounds)]);
      const ListDecider decider = MakeListDecider(rule);
      for (const std::string& date : dates) {
        for (int stored : storedLengths) {
          for (const char* area : {"A", "X"}) {
            FileInfoRecord record = sample_board::MakeRecord({.Area = area, .UploadDate = date});
            if (stored >= 0) record.UploadDate.Length = static_cast<std::uint8_t>(stored);
            ASSERT_EQ(DecideLists(record, decider), ListsTaking(record, rule))
                << "date '" << date << "' stored length " << stored << " area " << area
                << " bounds from " << b << " first list " << firstList;
          }
        }
      }
    }
  }
  // A status other than 0 is no list's, as in ListsTaking.
  ListRule rule;
  rule.FirstList = SinceList;
  FileInfoRecord hidden = sample_board::MakeRecord({.UploadDate = "03/12/89", .Status = 1});
  EXPECT_EQ(DecideLists(hidden, MakeListDecider(rule)), 0u);
}

}  // namespace
}  // namespace roster
