// docs/driver.md is the driver's manual: every command the driver answers has
// its row in the command table.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/driver.h"

namespace {

TEST(DriverDocs, EveryCommandHasARowInTheCommandTable) {
  std::ifstream in(std::string(HARVONA_SOURCE_DIR) + "/docs/driver.md");
  ASSERT_TRUE(in) << "docs/driver.md not found";
  std::string rows, line;
  while (std::getline(in, line))
    if (line.rfind("| `{\"cmd\":", 0) == 0) rows += line + "\n";
  ASSERT_FALSE(rows.empty()) << "no command table in docs/driver.md";
  const auto names = harvona::Driver::commandNames();
  ASSERT_GT(names.size(), 20u);
  for (const std::string& name : names)
    EXPECT_NE(rows.find("\"" + name + "\""), std::string::npos) << "docs/driver.md has no row for \"" << name << "\"";
}

}  // namespace
