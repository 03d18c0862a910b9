// The list rule: which lists take a record, by its status, its area and its upload date against
// each list's lower bound.
#include "lists/list_rule.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace roster
