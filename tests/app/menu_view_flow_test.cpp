// The menus as the real executable draws them: the farm turning behind the main
// menu's buttons, the garage's turntable, the marks of won levels on the mission
// screen, and Next after a win leaving the next level one press of Play away.
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/png_file.h"
#include "support/driver_test.h"

using nlohmann::json;

namespace {

const std::string kMissions = "Canvas/MissionSelectionPanel";

std::string levelPath(int level) {
  return kMissions + (level < 15 ? "/OffRoadLevels" : "/CityLevels") + "/LevelList/Level" + std::to_string(level);
}

class MenuView : public testing_support::DriverTest {
protected:
  void SetUp() override {
    // Frames without a display, also where one exists: the same route everywhere.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    DriverTest::SetUp();
    launch();
  }
  void toMissions() {
    click("Canvas/MainMenuPanel/Buttons/Play");
    step(0.1);
    closeTestAd();
    click("Canvas/GaragePanel/NextButton");
    step(0.1);
    ASSERT_TRUE(active(kMissions));
  }
  void setInt(const std::string& key, int value) {
    send({{"cmd", "setpref"}, {"key", key}, {"type", "int"}, {"value", value}});
  }
  hv::RgbaImage frame(const std::string& name) {
    const std::string file = dataDir + "/" + name + ".png";
    send({{"cmd", "screenshot"}, {"file", file}});
    hv::Result<hv::RgbaImage> read = hv::readPng(file);
    EXPECT_TRUE(read.ok()) << file;
    return read ? *read : hv::RgbaImage{};
  }
  // Each button on show is the one a press reaches where it is drawn.
  int checkButtonsHitWhereDrawn() {
    int checked = 0;
    const json buttons = send({{"cmd", "buttons"}})["buttons"];
    for (const auto& path : buttons) {
      const json drawn = game->send({{"cmd", "drawn"}, {"path", path}});
      if (!drawn.value("ok", false)) continue;  // under a banner, say
      const json hit = send({{"cmd", "hit"}, {"x", drawn["x"]}, {"y", drawn["y"]}});
      EXPECT_EQ(hit["handler"], path) << hit.dump();
      ++checked;
    }
    return checked;
  }
  // Shown by its own flag, whether or not its panel is open.
  bool shownSelf(const std::string& path) { return send({{"cmd", "active"}, {"path", path}})["activeSelf"]; }
  float turned(const std::string& path) { return get(path, "Turntable", "angle").get<float>(); }
};

// The pixels of a band of the frame beside the buttons (the left fifth, between
// the title and the bottom corner's promotion): how many colours they hold, and
// the share of them that differ from another frame's.
struct Band {
  int left, top, right, bottom;
  uint32_t at(const hv::RgbaImage& f, int x, int y) const {
    const uint8_t* p = f.pixels.data() + (static_cast<size_t>(y) * f.width + x) * 4;
    return p[0] | p[1] << 8 | p[2] << 16;
  }
  double largestColourShare(const hv::RgbaImage& f) const {
    std::map<uint32_t, int> counts;
    int most = 0, all = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x, ++all) most = std::max(most, ++counts[at(f, x, y)]);
    return all ? static_cast<double>(most) / all : 1.0;
  }
  double changedShare(const hv::RgbaImage& a, const hv::RgbaImage& b) const {
    int changed = 0, all = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x, ++all) {
        const uint32_t p = at(a, x, y), q = at(b, x, y);
        int d = 0;
        for (int s = 0; s < 24; s += 8)
          d += std::abs(static_cast<int>((p >> s) & 0xff) - static_cast<int>((q >> s) & 0xff));
        if (d > 24) ++changed;
      }
    return all ? static_cast<double>(changed) / all : 0.0;
  }
};

TEST_F(MenuView, TheFarmTurnsBehindTheMainMenusButtonsAndOnlyThere) {
  toMainMenu();
  ASSERT_TRUE(active("MenuBackdrop"));
  const hv::RgbaImage first = frame("first");
  ASSERT_EQ(first.width, 1280);
  const Band side{40, 200, 256, 500};
  EXPECT_LT(side.largestColourShare(first), 0.5) << "one flat colour beside the buttons";
  const float before = turned("MenuBackdrop/Orbit");
  step(2.0);
  const hv::RgbaImage later = frame("later");
  EXPECT_NEAR(turned("MenuBackdrop/Orbit") - before, 6.0f, 0.5f);  // 3 degrees a second
  EXPECT_GT(side.changedShare(first, later), 0.1) << "the view stood still";
  EXPECT_LT(side.largestColourShare(later), 0.5);
  EXPECT_GE(checkButtonsHitWhereDrawn(), 6);

  // The garage has its own showroom: the farm and its camera go with the main menu.
  click("Canvas/MainMenuPanel/Buttons/Play");
  step(0.1);
  closeTestAd();
  EXPECT_FALSE(active("MenuBackdrop"));
  click("Canvas/GaragePanel/BackButton");
  step(0.1);
  EXPECT_TRUE(active("MenuBackdrop"));
}

TEST_F(MenuView, TheGaragesFloorAndTractorsTurnTogether) {
  toMainMenu();
  click("Canvas/MainMenuPanel/Buttons/Play");
  step(0.1);
  closeTestAd();
  const std::string floor = "Canvas/GaragePanel/Showroom/Floor";
  const float start = turned(floor);
  EXPECT_FLOAT_EQ(turned("Canvas/GaragePanel/Showroom/Tractor0"), start);
  const json pose = get("Canvas/GaragePanel/Showroom/Tractor0", "Transform", "rotation");
  const hv::RgbaImage first = frame("first");
  step(1.0);
  const float later = turned(floor);
  EXPECT_NEAR(std::fmod(later - start + 360.0f, 360.0f), 12.0f, 0.5f);  // 12 degrees a second
  EXPECT_NE(get("Canvas/GaragePanel/Showroom/Tractor0", "Transform", "rotation"), pose);
  // The showroom, between the arrows and above the thumbnails, is seen to move.
  const Band room{560, 150, 1090, 470};
  EXPECT_GT(room.changedShare(first, frame("later")), 0.05);
  EXPECT_LT(room.largestColourShare(frame("now")), 0.5);
  // A tractor shown later stands where the floor already is.
  click("Canvas/GaragePanel/RightArrow");
  step(0.05);
  EXPECT_NEAR(turned("Canvas/GaragePanel/Showroom/Tractor1"), turned(floor), 0.01f);
  EXPECT_GE(checkButtonsHitWhereDrawn(), 4);
}

TEST_F(MenuView, WonLevelsAndOnlyThoseCarryTheirMark) {
  toMainMenu();
  // Open: 0..4 (4's next is locked), 13, 14 (saved won), 15 and 16 (first-run and
  // opened), 20 (saved won); 24 has a saved win but is locked (a damaged save).
  for (int level : {1, 2, 3, 4, 13, 14, 16, 20}) setInt("lvl_lockstate" + std::to_string(level), 0);
  for (int level : {14, 20, 24}) setInt("lvl_won" + std::to_string(level), 1);
  const std::set<int> won = {0, 1, 2, 3, 13, 14, 15, 20};
  toMissions();
  for (int i = 0; i < 25; ++i) EXPECT_EQ(shownSelf(levelPath(i) + "/Won"), won.count(i) == 1) << "level " << i;

  click(kMissions + "/Modes/OffRoad");
  step(0.1);
  // Drawn on a plain tile and on the highlighted one, and a press on it still
  // reaches the tile.
  for (int level : {0, 2}) {
    const json mark = send({{"cmd", "drawn"}, {"path", levelPath(level) + "/Won"}});
    EXPECT_GT(mark["pixels"].get<int>(), 100) << level;
    const json hit = send({{"cmd", "tap"}, {"x", mark["x"]}, {"y", mark["y"]}});
    EXPECT_EQ(hit["handler"], levelPath(level)) << hit.dump();
    step(0.05);
    EXPECT_EQ(send({{"cmd", "static"}, {"name", "General.CurrentLevel"}})["value"], level);
  }
  EXPECT_FALSE(game->send({{"cmd", "drawn"}, {"path", levelPath(4) + "/Won"}}).value("ok", false));
  EXPECT_GE(checkButtonsHitWhereDrawn(), 10);
}

struct NextCase {
  const char* name;
  int won;         // the level won
  int offered;     // the level then selected
  const char* panel;
};

class NextAfterWin : public MenuView, public ::testing::WithParamInterface<NextCase> {};

TEST_P(NextAfterWin, OnePressOfPlayStartsTheNextLevel) {
  const NextCase& c = GetParam();
  toMainMenu();
  setInt("lvl_lockstate" + std::to_string(c.won), 0);  // as it is for a level a player can start
  startLevel(c.won, 0);
  send({{"cmd", "call"}, {"path", "LevelController"}, {"component", "UIScript"}, {"method", "SuccessFunction"}});
  step(1.1);
  ASSERT_TRUE(active("Canvas/SuccessDialog"));
  closeTestAd();
  click("Canvas/SuccessDialog/Next");
  ASSERT_TRUE(stepUntilScene("Menu"));
  step(0.1);
  ASSERT_TRUE(active(kMissions));
  EXPECT_TRUE(active(kMissions + "/" + c.panel));
  EXPECT_EQ(pref("Env"), c.offered < 15 ? 0 : 1);
  // The one highlight and the selection agree.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(shownSelf(levelPath(i) + "/Highlight"), i == c.offered) << i;
  EXPECT_EQ(send({{"cmd", "static"}, {"name", "General.CurrentLevel"}})["value"], c.offered);
  EXPECT_TRUE(shownSelf(levelPath(c.won) + "/Won"));
  const json play = send({{"cmd", "drawn"}, {"path", kMissions + "/PlayButton"}});
  EXPECT_EQ(send({{"cmd", "tap"}, {"x", play["x"]}, {"y", play["y"]}})["handler"], kMissions + "/PlayButton");
  ASSERT_TRUE(stepUntilScene("GamePlay"));
  EXPECT_EQ(send({{"cmd", "static"}, {"name", "General.CurrentLevel"}})["value"], c.offered);
  EXPECT_EQ(pref("Env"), c.offered < 15 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, NextAfterWin,
                         ::testing::Values(NextCase{"offroad", 0, 1, "OffRoadLevels"},
                                           NextCase{"lastOffroadToFirstCity", 14, 15, "CityLevels"},
                                           NextCase{"lastLevelIsOfferedAgain", 24, 24, "CityLevels"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Back to the mission screen from a lost level, nothing is chosen for the
// player: the screen opens as it always has.
TEST_F(MenuView, LevelsAfterALossOffersNothing) {
  toMainMenu();
  startLevel(3, 0);
  send({{"cmd", "call"}, {"path", "LevelController"}, {"component", "UIScript"}, {"method", "FailFunction"}});
  step(0.6);
  ASSERT_TRUE(active("Canvas/FailedDialog"));
  closeTestAd();
  click("Canvas/FailedDialog/Levels");
  ASSERT_TRUE(stepUntilScene("Menu"));
  step(0.1);
  ASSERT_TRUE(active(kMissions));
  EXPECT_FALSE(active(kMissions + "/OffRoadLevels"));
  EXPECT_FALSE(active(kMissions + "/PlayButton"));
  EXPECT_FALSE(shownSelf(levelPath(3) + "/Won"));
  EXPECT_EQ(send({{"cmd", "static"}, {"name", "General.PreselectedLevel"}})["value"], -1);
}

}  // namespace
