/*
 * Checks how command-line arguments become options, how a rejected argument is reported, and how
 * the save folder is derived from the environment. The last test changes the process's own
 * environment, so it restores it before ending.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/app.h"
#include "support/app_args.h"

namespace {

using testing_support::parseAppArgs;

TEST(AppOptions, ParsesEveryOption) {
  std::string error;
  auto o = parseAppArgs({"--headless", "--sound", "--data-dir", "/tmp/x", "--drive", "-", "--seed", "42"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_TRUE(o->sound);
  EXPECT_FALSE(parseAppArgs({}, error)->sound);
  EXPECT_EQ(o->dataDir->string(), "/tmp/x");
  EXPECT_EQ(*o->drive, "-");
  EXPECT_EQ(o->seed, 42u);
}

TEST(AppOptions, BadArgumentsAreNamed) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  // An unknown flag, options missing their value, and a seed that is not a number.
  for (const Case& c : {Case{{"--fly"}, "--fly"}, Case{{"--data-dir"}, "--data-dir"}, Case{{"--seed", "ten"}, "--seed"},
                        Case{{"--drive"}, "--drive"}}) {
    std::string error;
    EXPECT_FALSE(parseAppArgs(c.args, error));
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

TEST(AppOptions, SavedProgressFollowsXdgDataHome) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer getenv returned.
  std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(harvona::defaultDataDir().string(), "/data/home/harvona");
  // A relative value is not a valid base folder; the home fallback applies.
  setenv("XDG_DATA_HOME", "relative", 1);
  EXPECT_NE(harvona::defaultDataDir().string().find(".local/share/harvona"), std::string::npos);
  // The old pointer only tells set from unset here; restoring an unset variable as empty would
  // leave it defined.
  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
