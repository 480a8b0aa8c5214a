// A new player's first minutes through the real executable, where the menus and
// the level used to leave dead ends: the garage's coins dialog after the back
// key, a play button that could do nothing, the last heart beside "Out of lives",
// and the back key in a level.
#include <gtest/gtest.h>

#include "support/driver_test.h"

using nlohmann::json;

namespace {

const char* kGarage = "Canvas/GaragePanel";
const char* kMissions = "Canvas/MissionSelectionPanel";

class FirstPlay : public testing_support::DriverTest {
protected:
  void SetUp() override {
    DriverTest::SetUp();
    launch();
  }
  void toGarage() {
    click("Canvas/MainMenuPanel/Buttons/Play");
    step(0.1);
    closeTestAd();
    ASSERT_TRUE(active(kGarage));
  }
  void key(const char* name) {
    send({{"cmd", "key"}, {"key", name}});
    step(0.1);
  }
  // Taps the middle of what the frame shows of `path`; false when nothing of it shows.
  bool tapDrawn(const std::string& path) {
    const json where = game->send({{"cmd", "drawn"}, {"path", path}});
    if (!where.value("ok", false)) return false;
    const json hit = send({{"cmd", "tap"}, {"x", where["x"]}, {"y", where["y"]}});
    return hit.value("handled", false);
  }
  bool drawn(const std::string& path) { return game->send({{"cmd", "drawn"}, {"path", path}}).value("ok", false); }
  bool fullScreenAdShows() {
    const json answer = send({{"cmd", "ads"}});
    for (const json& ad : answer["ads"])
      if (ad["fullScreen"].get<bool>()) return true;
    return false;
  }
  double timeScale() { return send({{"cmd", "scene"}})["timeScale"]; }
};

TEST_F(FirstPlay, TheBackKeyClosesTheGaragesCoinsDialogWithTheGarage) {
  toMainMenu();
  toGarage();
  send({{"cmd", "setpref"}, {"key", "TotalScore"}, {"type", "int"}, {"value", 100}});
  ASSERT_TRUE(tapDrawn(std::string(kGarage) + "/RightArrow"));
  step(0.1);
  ASSERT_TRUE(tapDrawn(std::string(kGarage) + "/BuyButton"));
  step(0.1);
  ASSERT_TRUE(active(std::string(kGarage) + "/CashDialog"));

  key("Escape");
  ASSERT_TRUE(active("Canvas/MainMenuPanel"));
  EXPECT_FALSE(active(kGarage));
  EXPECT_FALSE(active(std::string(kGarage) + "/CashDialog"));

  // Back in: the free tractor on show, no dialog over it, Next at hand.
  ASSERT_TRUE(tapDrawn("Canvas/MainMenuPanel/Buttons/Play"));
  step(0.1);
  closeTestAd();
  ASSERT_TRUE(active(kGarage));
  EXPECT_FALSE(active(std::string(kGarage) + "/CashDialog"));
  EXPECT_TRUE(active(std::string(kGarage) + "/Showroom/Tractor0"));
  EXPECT_TRUE(tapDrawn(std::string(kGarage) + "/NextButton"));
  step(0.1);
  EXPECT_TRUE(active(kMissions));
}

TEST_F(FirstPlay, PlayShowsOnlyForALevelOfTheOpenPanelAndThePanelsBackClosesTheList) {
  toMainMenu();
  toGarage();
  ASSERT_TRUE(tapDrawn(std::string(kGarage) + "/NextButton"));
  step(0.1);
  ASSERT_TRUE(active(kMissions));
  const std::string play = std::string(kMissions) + "/PlayButton";

  ASSERT_TRUE(tapDrawn(std::string(kMissions) + "/Modes/OffRoad"));
  step(0.1);
  EXPECT_FALSE(drawn(play));  // nothing chosen yet
  ASSERT_TRUE(tapDrawn(std::string(kMissions) + "/OffRoadLevels/LevelList/Level0"));
  step(0.1);
  EXPECT_TRUE(drawn(play));

  // The selected level is not on the city panel: no play there.
  ASSERT_TRUE(tapDrawn(std::string(kMissions) + "/Modes/City"));
  step(0.1);
  EXPECT_FALSE(active(play));
  EXPECT_FALSE(drawn(play));

  // The city panel's own Back closes its list and stays on this screen.
  ASSERT_TRUE(tapDrawn(std::string(kMissions) + "/CityLevels/PanelBackButton"));
  step(0.1);
  EXPECT_FALSE(active(std::string(kMissions) + "/CityLevels"));
  EXPECT_TRUE(active(kMissions));
  EXPECT_FALSE(active(kGarage));
  EXPECT_FALSE(active(play));

  // The off-road list again: its level still chosen, one tap on Play starts it.
  ASSERT_TRUE(tapDrawn(std::string(kMissions) + "/Modes/OffRoad"));
  step(0.1);
  ASSERT_TRUE(tapDrawn(play));
  ASSERT_TRUE(stepUntilScene("GamePlay"));
  EXPECT_EQ(send({{"cmd", "static"}, {"name", "General.CurrentLevel"}})["value"], 0);
}

// Level 4's ditch lies at x = 40; tractor 0 has two lives.
TEST_F(FirstPlay, OutOfLivesShowsNoRedHeart) {
  startLevel(4, 0);
  closeTestAd();
  ASSERT_TRUE(active("Canvas/HUD/Hearts/Heart0/Red"));
  for (int life = 0; life < 2; ++life) {
    step(1.5);
    send({{"cmd", "set"}, {"path", "Tractors/Tractor0"}, {"component", "Transform"}, {"field", "position"},
          {"value", {40, 1, 40}}});
    step(0.1);
  }
  ASSERT_EQ(get("Tractors/Tractor0", "forReSpawn", "numberOfHearts"), 0);
  ASSERT_TRUE(active("Canvas/LevelFailed"));
  EXPECT_EQ(timeScale(), 0.0);
  step(3.0);  // the clock has stopped: nothing later would hide a heart
  for (const char* red : {"Canvas/HUD/Hearts/Heart0/Red", "Canvas/HUD/Hearts/Heart1/Red"}) {
    EXPECT_FALSE(active(red)) << red;
    EXPECT_FALSE(drawn(red)) << red;
  }
  EXPECT_TRUE(game->send({{"cmd", "drawn"}, {"text", "Out of lives"}}).value("ok", false));
}

TEST_F(FirstPlay, TheBackKeyInALevelPausesAndResumesButNotUnderAFullScreenAd) {
  // Straight into the level: the layer starts as the menu's start-up script would start it.
  send({{"cmd", "call"}, {"path", "OrvaneAdsMediation"}, {"component", "Orvane.OrvaneAdsMediation"}, {"method", "Initialize"}});
  startLevel(2, 0);
  closeTestAd();
  step(0.5);
  ASSERT_EQ(timeScale(), 1.0);
  ASSERT_FALSE(active("Canvas/PauseDialog"));

  key("Escape");
  ASSERT_TRUE(active("Canvas/PauseDialog"));
  // The pause asks for an interstitial; while it covers the game the key is its.
  ASSERT_TRUE(stepUntil([&] { return fullScreenAdShows(); }, 10.0));
  key("Escape");
  EXPECT_TRUE(active("Canvas/PauseDialog"));
  EXPECT_TRUE(fullScreenAdShows());
  ASSERT_TRUE(closeTestAd());
  EXPECT_TRUE(active("Canvas/PauseDialog"));
  EXPECT_EQ(timeScale(), 0.0);

  // Settings over the pause: the key closes them first.
  ASSERT_TRUE(tapDrawn("Canvas/PauseDialog/Settings"));
  step(0.1);
  ASSERT_TRUE(active("Canvas/SettingsDialog"));
  key("Escape");
  EXPECT_FALSE(active("Canvas/SettingsDialog"));
  EXPECT_TRUE(active("Canvas/PauseDialog"));

  key("Escape");
  EXPECT_FALSE(active("Canvas/PauseDialog"));
  EXPECT_EQ(timeScale(), 1.0);

  // Again, as often as the player likes.
  key("Escape");
  EXPECT_TRUE(active("Canvas/PauseDialog"));
  closeTestAd();
  key("Escape");
  EXPECT_FALSE(active("Canvas/PauseDialog"));
  EXPECT_EQ(timeScale(), 1.0);
}

// Once the level has ended the back key opens no pause over the outcome.
TEST_F(FirstPlay, TheBackKeyLeavesAnOutcomeDialogAlone) {
  startLevel(2, 0);
  closeTestAd();
  send({{"cmd", "call"}, {"path", "LevelController"}, {"component", "UIScript"}, {"method", "FailFunction"}});
  ASSERT_TRUE(stepUntil([&] { return active("Canvas/FailedDialog"); }, 5.0));
  closeTestAd();
  key("Escape");
  EXPECT_FALSE(active("Canvas/PauseDialog"));
  EXPECT_TRUE(active("Canvas/FailedDialog"));
  EXPECT_EQ(timeScale(), 0.0);
}

// Seven digits of coins on one line inside the chip, on every menu screen; the
// garage's lock shows between the arrows over a locked tractor.
TEST_F(FirstPlay, SevenDigitCoinsFitTheirChipAndTheLockShowsBetweenTheArrows) {
  toMainMenu();
  send({{"cmd", "setpref"}, {"key", "TotalScore"}, {"type", "int"}, {"value", 8888888}});
  step(0.1);
  auto fits = [&](const std::string& chip) {
    SCOPED_TRACE(chip);
    const json box = send({{"cmd", "where"}, {"path", chip}});
    const json text = send({{"cmd", "drawn"}, {"text", "8888888"}});
    const double left = box["x"].get<double>() - box["width"].get<double>() / 2;
    const double right = box["x"].get<double>() + box["width"].get<double>() / 2;
    EXPECT_GE(text["left"].get<double>(), left);
    EXPECT_LE(text["left"].get<double>() + text["width"].get<double>(), right);
    EXPECT_LE(text["height"].get<double>(), 48.0);  // one line of 36: two would be about 70
  };
  fits("Canvas/MainMenuPanel/Coins");
  toGarage();
  fits(std::string(kGarage) + "/CoinBar");

  const json leftArrow = send({{"cmd", "where"}, {"path", std::string(kGarage) + "/LeftArrow"}});
  const json rightArrow = send({{"cmd", "where"}, {"path", std::string(kGarage) + "/RightArrow"}});
  for (int tractor = 1; tractor <= 3; ++tractor) {
    SCOPED_TRACE(tractor);
    ASSERT_TRUE(tapDrawn(std::string(kGarage) + "/RightArrow"));
    step(0.1);
    const json lock = game->send({{"cmd", "drawn"}, {"path", std::string(kGarage) + "/LockPicture/Icon"}});
    ASSERT_TRUE(lock.value("ok", false)) << lock.dump();
    EXPECT_GT(lock["left"].get<double>(), leftArrow["x"].get<double>() + leftArrow["width"].get<double>() / 2);
    EXPECT_LT(lock["left"].get<double>() + lock["width"].get<double>(),
              rightArrow["x"].get<double>() - rightArrow["width"].get<double>() / 2);
  }
  ASSERT_TRUE(tapDrawn(std::string(kGarage) + "/RightArrow"));  // round to the free tractor
  step(0.1);
  ASSERT_TRUE(tapDrawn(std::string(kGarage) + "/NextButton"));
  step(0.1);
  fits(std::string(kMissions) + "/CoinBar");
}

}  // namespace
