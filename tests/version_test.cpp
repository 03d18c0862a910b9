// The version the program reports is the one its manual pages and its package's changelog carry.
#include <gtest/gtest.h>

#include <string>

#include "roster_version.h"
#include "test_support.h"

namespace {

std::string FirstLineOf(const std::string& relative) {
  const std::string text = testing_support::ReadSourceFile(relative);
  return text.substr(0, text.find('\n'));
}

TEST(Version, TheManualPagesAndTheChangelogCarryIt) {
  const std::string version = roster::RosterVersion;
  ASSERT_FALSE(version.empty());
  for (const char* page : {"man/roster.1", "man/roster-board.1"}) {
    EXPECT_NE(FirstLineOf(page).find(" \"roster " + version + "\" "), std::string::npos)
        << page << " begins: " << FirstLineOf(page);
  }
  EXPECT_EQ(FirstLineOf("packaging/changelog").rfind("roster (" + version + ") ", 0), 0u)
      << "packaging/changelog begins: " << FirstLineOf("packaging/changelog");
}

}  // namespace
