// Which lists take a record.
#include "lists/list_rule.h"

#include <cassert>
#include <cstring>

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

namespace {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

PackedKey Pack(std::string_view text) {
  assert(text.size() <= 10);
  unsigned char bytes[10] = {};
  if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
  PackedKey packed;
  for (int k = 0; k < 8; ++k) packed.High = packed.High << 8 | bytes[k];
  packed.Low = static_cast<std::uint16_t>(bytes[8] << 8 | bytes[9]);
  packed.Length = static_cast<std::uint8_t>(text.size());
  return packed;
}

inline bool PackedAtOrAbove(const PackedKey& key, const PackedKey& bound) {
  if (key.High != bound.High) return key.High > bound.High;
  if (key.Low != bound.Low) return key.Low > bound.Low;
  return key.Length >= bound.Length;
}

// The record's date key, widened and packed. A date of 8 characters "MM/DD/YY" whose year is two
// digits gives the key "CCYY/MM/DD" from its bytes at once; any other goes through DateKey and
// WidenedKey.
inline PackedKey PackedDateOf(const FileInfoRecord& record) {
  const std::string_view date = record.UploadDate.View();
  if (date.size() == 8 && IsDigit(date[6]) && IsDigit(date[7])) {
    const int twoDigits = (date[6] - '0') * 10 + (date[7] - '0');
    const char* century = YearOfTwoDigits(twoDigits) < 2000 ? "19" : "20";
    auto byte = [](char c) { return static_cast<std::uint64_t>(static_cast<unsigned char>(c)); };
    // Characters 7 and 8, "/", then characters 1 to 5 (the sixth falls past the key's 8).
    PackedKey packed;
    packed.High = byte(century[0]) << 56 | byte(century[1]) << 48 | byte(date[6]) << 40 |
                  byte(date[7]) << 32 | byte('/') << 24 | byte(date[0]) << 16 | byte(date[1]) << 8 |
                  byte(date[2]);
    packed.Low = static_cast<std::uint16_t>(byte(date[3]) << 8 | byte(date[4]));
    packed.Length = 10;
    return packed;
  }
  return Pack(WidenedKey(DateKey(date).View()).View());
}

}  // namespace

ListDecider MakeListDecider(const ListRule& rule) {
  ListDecider decider;
  decider.Rule = rule;
  for (int i = rule.FirstList; i <= ListCount; ++i) decider.Bounds[i] = Pack(rule.Bounds[i].View());
  return decider;
}

unsigned DecideLists(const FileInfoRecord& record, const ListDecider& decider) {
  if (record.Status.Unsigned() != 0) return 0;
  if (text::FindText(record.Area.View(), decider.Rule.NoListAreas) > 0) return 0;
  const PackedKey key = PackedDateOf(record);
  unsigned lists = 0;
  for (int i = decider.Rule.FirstList; i <= ListCount; ++i)
    if (PackedAtOrAbove(key, decider.Bounds[i])) lists |= ListBit(i);
  return lists;
}

}  // namespace roster
