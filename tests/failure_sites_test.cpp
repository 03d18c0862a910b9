// The table of failure locations: the locations that the user documents quote are the program's,
// and every location named in failure_sites.h is in the table whose locations are held different.
#include "platform/failure_sites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <string>

#include "test_support.h"

namespace {

std::set<std::string> TableTexts() {
  std::set<std::string> texts;
  for (const platform::FailureSite& site : platform::FailureSites())
    texts.insert(platform::FailureSiteText(site));
  return texts;
}

TEST(FailureSites, TextIsAsTheReportShowsIt) {
  EXPECT_EQ(platform::FailureSiteText(platform::CreateListSite), "0001:0040");
  EXPECT_EQ(platform::FailureSiteText({0x0004, 0x00AB}), "0004:00AB");
  EXPECT_EQ(platform::FailureSiteText({0xFFFF, 0x1000}), "FFFF:1000");
}

// A location in a document: four hex digits, a colon, four hex digits. The program's segments are
// written with two leading zeros; that tells them from the user and group pairs (2001:3000) that
// the documents also quote.
TEST(FailureSites, EveryLocationTheDocumentsQuoteIsInTheTable) {
  const std::set<std::string> known = TableTexts();
  const std::regex location(R"(\b00[0-9A-Fa-f]{2}:[0-9A-Fa-f]{4}\b)");
  struct Document {
    const char* Path;
    bool QuotesLocations;  // the reference documents quote some; the others may not
  };
  for (const Document& document :
       {Document{"man/roster.1", true}, Document{"docs/reliability.md", true},
        Document{"docs/performance.md", false}, Document{"README.md", false}}) {
    const std::string text = testing_support::ReadSourceFile(document.Path);
    ASSERT_FALSE(text.empty()) << document.Path;
    int quoted = 0;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), location);
         match != std::sregex_iterator(); ++match) {
      std::string quote = match->str();
      std::transform(quote.begin(), quote.end(), quote.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      ++quoted;
      EXPECT_TRUE(known.count(quote) == 1)
          << document.Path << " quotes " << quote << ", which no check of the program reports";
    }
    if (document.QuotesLocations) {
      EXPECT_GT(quoted, 0) << document.Path << " quotes no location";
    }
  }
}

// The compiler holds the table's locations different; a constant left out of the table would
// escape that.
TEST(FailureSites, EveryNamedLocationIsInTheTable) {
  const std::string header = testing_support::ReadSourceFile("src/platform/failure_sites.h");
  const std::size_t tableStart = header.find("FailureSiteTable[] = {");
  ASSERT_NE(tableStart, std::string::npos);
  const std::size_t tableEnd = header.find("};", tableStart);
  ASSERT_NE(tableEnd, std::string::npos);
  const std::string table = header.substr(tableStart, tableEnd - tableStart);
  const std::regex constant(R"(constexpr FailureSite (\w+)\{)");
  int named = 0;
  for (auto match = std::sregex_iterator(header.begin(), header.end(), constant);
       match != std::sregex_iterator(); ++match) {
    ++named;
    const std::regex entry("\\b" + (*match)[1].str() + "\\b");
    EXPECT_TRUE(std::regex_search(table, entry)) << (*match)[1] << " is not in FailureSiteTable";
  }
  EXPECT_EQ(static_cast<std::size_t>(named), platform::FailureSites().size());
}

}  // namespace
