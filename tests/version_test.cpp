// The version the program reports is the one its manual pages and its package's changelog carry.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "roster_version.h"

namespace {

std::string FirstLineOf(const std::string& relative) {
  std::ifstream in(std::string(ROSTER_SOURCE_DIR) + "/" + relative);
  std::string line;
  std::getline(in, line);
  return line;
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
