// The real executable, driven from outside: consent on a fresh install, none on
// the next start, and the menu after the splash's delay both times.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "support/driver_process.h"

using nlohmann::json;
using testing_support::DriverProcess;

namespace {

json step(DriverProcess& game, double seconds) { return game.send({{"cmd", "step"}, {"seconds", seconds}}); }

// A reply that is not ok fails the test here, so a mistyped path cannot pass for an inactive
// object in the EXPECT_FALSE checks.
bool active(DriverProcess& game, const std::string& path) {
  json a = game.send({{"cmd", "active"}, {"path", path}});
  EXPECT_TRUE(a["ok"].get<bool>()) << a.dump();
  return a.value("activeInHierarchy", false);
}

std::string scene(DriverProcess& game) { return game.send({{"cmd", "scene"}})["scene"].get<std::string>(); }

class SplashFlow : public ::testing::Test {
protected:
  // A new directory for each test makes its first start a fresh install. The DriverProcess is a
  // local of the test body, so it is destroyed before TearDown removes the directory.
  void SetUp() override { dataDir = testing_support::makeTempDir(); }
  void TearDown() override { std::filesystem::remove_all(dataDir); }
  std::string dataDir;
};

TEST_F(SplashFlow, FreshInstallAsksOnceThenLoadsTheMenuAfterTheDelay) {
  {
    // The block ends this process before the second one starts on the same dataDir, which carries
    // the saved consent over.
    DriverProcess game(dataDir);
    ASSERT_EQ(scene(game), "Splash");
    // The key is already there with 0 before any time is stepped, so "not yet asked" is a stored
    // value, not a missing one.
    json consent = game.send({{"cmd", "pref"}, {"key", "privace_once"}});
    EXPECT_EQ(consent["exists"], true);
    EXPECT_EQ(consent["value"], 0);

    // The two steps bracket the panel's appearance: hidden at 0.15 s, shown by 0.25 s.
    step(game, 0.15);
    EXPECT_FALSE(active(game, "Canvas/PrivacyPanel"));
    step(game, 0.1);
    EXPECT_TRUE(active(game, "Canvas/PrivacyPanel"));
    EXPECT_FALSE(active(game, "Canvas/LoadingAnim"));

    // The splash waits for consent however long it takes.
    step(game, 10.0);
    EXPECT_EQ(scene(game), "Splash");

    ASSERT_EQ(game.send({{"cmd", "click"}, {"path", "Canvas/PrivacyPanel/Accept"}})["ok"], true);
    EXPECT_FALSE(active(game, "Canvas/PrivacyPanel"));
    EXPECT_TRUE(active(game, "Canvas/LoadingAnim"));
    EXPECT_EQ(game.send({{"cmd", "pref"}, {"key", "privace_once"}})["value"], 1);

    // The delay runs from the click, not from the start: over 10 s have passed already, yet the
    // splash still stands 1.95 s after consent and is gone by 2.05 s.
    step(game, 1.95);
    EXPECT_EQ(scene(game), "Splash");
    step(game, 0.1);
    EXPECT_EQ(scene(game), "Menu");
    EXPECT_EQ(game.send({{"cmd", "pref"}, {"key", "FirstTime"}})["value"], 1);
    EXPECT_EQ(game.quit(), 0);
  }
  {
    DriverProcess game(dataDir);
    ASSERT_EQ(scene(game), "Splash");
    EXPECT_TRUE(active(game, "Canvas/LoadingAnim"));
    // 0.5 s is well past the 0.25 s by which a fresh install shows the panel. With the next 1.45 s
    // it makes the same 1.95 s bound, here counted from the start.
    step(game, 0.5);
    EXPECT_FALSE(active(game, "Canvas/PrivacyPanel"));
    step(game, 1.45);
    EXPECT_EQ(scene(game), "Splash");
    step(game, 0.1);
    EXPECT_EQ(scene(game), "Menu");
    EXPECT_EQ(game.quit(), 0);
  }
}

TEST_F(SplashFlow, TheAcceptButtonIsNotClickableBeforeThePanelShows) {
  DriverProcess game(dataDir);
  // No time has been stepped, so the panel is still hidden and the click by path must be refused,
  // leaving the consent at 0.
  json early = game.send({{"cmd", "click"}, {"path", "Canvas/PrivacyPanel/Accept"}});
  EXPECT_EQ(early["ok"], false);
  EXPECT_NE(early["error"].get<std::string>().find("inactive"), std::string::npos) << early.dump();
  EXPECT_EQ(game.send({{"cmd", "pref"}, {"key", "privace_once"}})["value"], 0);
}

}  // namespace

namespace {

TEST_F(SplashFlow, TheAcceptButtonTakesATapAtItsPlaceOnTheScreen) {
  DriverProcess game(dataDir);
  step(game, 0.25);
  json where = game.send({{"cmd", "where"}, {"path", "Canvas/PrivacyPanel/Accept"}});
  ASSERT_EQ(where["ok"], true) << where.dump();
  // Beside the panel the tap reaches the background, which takes nothing.
  json miss = game.send({{"cmd", "tap"}, {"x", 5}, {"y", 5}});
  EXPECT_EQ(miss["handled"], false);
  EXPECT_EQ(game.send({{"cmd", "pref"}, {"key", "privace_once"}})["value"], 0);
  // Unlike a click by path, the tap carries only coordinates, so it also checks that the button is
  // hit where it is reported to be.
  json hit = game.send({{"cmd", "tap"}, {"x", where["x"]}, {"y", where["y"]}});
  EXPECT_EQ(hit["handled"], true) << hit.dump();
  EXPECT_EQ(game.send({{"cmd", "pref"}, {"key", "privace_once"}})["value"], 1);
  EXPECT_FALSE(active(game, "Canvas/PrivacyPanel"));
}

}  // namespace

namespace {

TEST_F(SplashFlow, AScreenshotOfTheSplashIsWrittenAsPng) {
  DriverProcess game(dataDir);
  step(game, 0.3);
  const std::string file = dataDir + "/splash.png";
  json shot = game.send({{"cmd", "screenshot"}, {"file", file}});
  // Only this one error skips the test; any other failure falls through to the assertion below.
  if (shot["ok"] != true && shot.value("error", "").find("no frame to take") != std::string::npos)
    GTEST_SKIP() << shot["error"];  // no GL context on this machine
  ASSERT_EQ(shot["ok"], true) << shot.dump();
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(game.send({{"cmd", "screenshot"}, {"file", dataDir + "/splash.txt"}})["ok"], false);
}

}  // namespace
