// Which lists take a record.
#include "lists/list_rule.h"

#include "lists/run_state.h"

namespace roster {

ListRule ListRuleOfRun() {
  ListRule rule;
  rule.NoListAreas = Options.NoListAreas.View();
  rule.FirstList = FirstList;
  for (int i = FirstList; i <= ListCount; ++i) rule.Bounds[i] = WidenedKey(SinceDates[i].View());
  return rule;
}

unsigned ListsTaking(const FileInfoRecord& record, const ListRule& rule) {
  if (record.Status.Unsigned() != 0) return 0;
  // An excluded area is excluded from every list.
  if (text::FindText(record.Area.View(), rule.NoListAreas) > 0) return 0;
  const WidenedKey key(DateKey(record.UploadDate.View()).View());
  unsigned lists = 0;
  for (int i = rule.FirstList; i <= ListCount; ++i)
    if (KeyAtOrAbove(key, rule.Bounds[i])) lists |= ListBit(i);
  return lists;
}

}  // namespace roster
