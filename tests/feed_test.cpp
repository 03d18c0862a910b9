// SHA-1 and the name-based UUIDs against the published test vectors, and the feed's choice and
// order of the newest files.
#include "pages/feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/name_uuid.h"

namespace roster {
namespace {

std::string Hex(const text::Sha1Digest& digest) {
  constexpr char Digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t byte : digest) {
    out.push_back(Digits[byte >> 4]);
    out.push_back(Digits[byte & 0x0F]);
  }
  return out;
}

TEST(FeedTest, Sha1GivesTheDigestsOfTheStandardsExamples) {
  // FIPS 180-2's and RFC 3174's examples: none, one block, a tail that needs a second block
  // (56 bytes), two whole blocks and a tail, and a million bytes.
  const struct {
    std::string Input;
    const char* Digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(text::Sha1(c.Input)), c.Digest) << c.Input.size();
}

TEST(FeedTest, NameUuidsAreThoseOfRfc4122) {
  // The version 5 UUIDs of two domain names in the DNS name space (the first is the example of
  // RFC 9562, appendix A.4).
  EXPECT_EQ(text::UuidText(text::NameUuid(text::DnsNamespace, "www.example.com")),
            "2ed6657d-e927-568b-95e1-2665a8aea6a2");
  EXPECT_EQ(text::UuidText(text::NameUuid(text::DnsNamespace, "python.org")),
            "886313e1-3b8a-5372-9b90-0c9aee199e5d");
  EXPECT_EQ(text::UuidText(text::DnsNamespace), "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
}

FileInfoRecord RecordOf(const std::string& name, const std::string& uploaded) {
  FileInfoRecord record;
  record.FileName.Assign(name);
  record.UploadDate.Assign(uploaded);
  record.Area.Assign("A");
  return record;
}

std::vector<std::string> NamesOf(const std::vector<FeedFile>& files) {
  std::vector<std::string> names;
  for (const FeedFile& file : files) names.emplace_back(file.Record.FileName.View());
  return names;
}

TEST(FeedTest, TheNewestComeFirstWithTiesInListOrderAndUndatedLast) {
  NewestFiles newest;
  // 12/31/68 is 2068 and 01/01/69 is 1969 by the century rule; 13/01/90 and "yesterday" are not
  // dates.
  const std::vector<std::pair<std::string, std::string>> offered = {
      {"OLD.ZIP", "01/01/69"},  {"BAD.ZIP", "13/01/90"},  {"NEW1.ZIP", "12/31/68"},
      {"MID.ZIP", "06/15/99"},  {"WORD.ZIP", "yesterda"}, {"NEW2.ZIP", "12/31/68"},
      {"MID2.ZIP", "06/15/99"},
  };
  for (const auto& [name, date] : offered) newest.Offer(RecordOf(name, date), 1);
  EXPECT_EQ(NamesOf(newest.NewestFirst()),
            (std::vector<std::string>{"NEW1.ZIP", "NEW2.ZIP", "MID.ZIP", "MID2.ZIP", "OLD.ZIP",
                                      "BAD.ZIP", "WORD.ZIP"}));
}

TEST(FeedTest, OnlyTheNewestTwoHundredAreKept) {
  // Far more files than the feed holds, their dates in no order and many on the same day: what is
  // kept is what a stable sort of all of them by date, newest first, puts first.
  for (int count : {199, 200, 201, 1000}) {
    SCOPED_TRACE(count);
    NewestFiles newest;
    std::vector<FeedFile> all;
    for (int i = 0; i < count; ++i) {
      const int day = 1 + (i * 7919) % 28;
      const int month = 1 + (i * 104729) % 12;
      char date[16];  // room for any int, so that no build warns of a cut
      std::snprintf(date, sizeof date, "%02d/%02d/%02d", month, day, (i * 31) % 100);
      const FileInfoRecord record = RecordOf("F" + std::to_string(i), date);
      newest.Offer(record, 1);
      FeedFile file;
      file.Record = record;
      all.push_back(file);
    }
    std::vector<std::string> expected;
    {
      // The oracle: each file's date widened by hand, a stable sort of all, the first 200.
      std::vector<std::pair<std::string, std::string>> keyed;
      for (const FeedFile& file : all) {
        const std::string stored(file.Record.UploadDate.View());
        const int year = std::stoi(stored.substr(6, 2));
        const std::string key = std::to_string(year >= 69 ? 1900 + year : 2000 + year) +
                                stored.substr(0, 2) + stored.substr(3, 2);
        keyed.emplace_back(key, std::string(file.Record.FileName.View()));
      }
      std::stable_sort(keyed.begin(), keyed.end(),
                       [](const auto& a, const auto& b) { return a.first > b.first; });
      for (std::size_t i = 0; i < keyed.size() && i < FeedCapacity; ++i)
        expected.push_back(keyed[i].second);
    }
    EXPECT_EQ(NamesOf(newest.NewestFirst()), expected);
  }
}

TEST(FeedTest, AnEntrysIdIsOfTheHeadingAreaNameDateAndRepeatOnly) {
  FeedFile base;
  base.Record = RecordOf("LISTER.ZIP", "03/12/89");
  base.Record.Description1.Assign("A lister");
  const std::string id = FeedEntryId("The Board", base);
  EXPECT_EQ(id.rfind("urn:uuid:", 0), 0u);
  EXPECT_EQ(id.substr(9 + 14, 1), "5") << "not a version 5 UUID: " << id;
  const struct {
    const char* Change;
    void (*Apply)(FeedFile&);
    bool SameId;
  } cases[] = {
      {"another description", [](FeedFile& f) { f.Record.Description1.Assign("Other"); }, true},
      {"another size", [](FeedFile& f) { f.Record.Size.Bytes[0] = 0x90; }, true},
      {"another place in the list", [](FeedFile& f) { f.Order = 99; }, true},
      {"repeat 1 given again", [](FeedFile& f) { f.Repeat = 1; }, true},
      {"another area", [](FeedFile& f) { f.Record.Area.Assign("B"); }, false},
      {"another name", [](FeedFile& f) { f.Record.FileName.Assign("LISTER.ARC"); }, false},
      {"another upload date", [](FeedFile& f) { f.Record.UploadDate.Assign("03/13/89"); }, false},
      {"the second of the name", [](FeedFile& f) { f.Repeat = 2; }, false},
      // The fields are kept apart: the name's last byte moved into the date is another id.
      {"a byte moved between fields",
       [](FeedFile& f) {
         f.Record.FileName.Assign("LISTER.ZI");
         f.Record.UploadDate.Assign("P03/12/8");
       },
       false},
  };
  for (const auto& c : cases) {
    FeedFile changed = base;
    c.Apply(changed);
    EXPECT_EQ(FeedEntryId("The Board", changed) == id, c.SameId) << c.Change;
  }
  EXPECT_NE(FeedEntryId("Another Board", base), id);
  EXPECT_NE(FeedId("The Board", "since.lst"), FeedId("The Board", "monthly.lst"));
  EXPECT_NE(FeedId("The Board", "since.lst"), FeedId("Another Board", "since.lst"));
}

}  // namespace
}  // namespace roster
