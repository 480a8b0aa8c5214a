// The whole game through the real executable: consent, the main menu, buying a
// tractor in the garage, picking a level, winning it, coming back with Next, and
// finding everything kept after a restart.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "support/driver_test.h"

using nlohmann::json;

namespace {

class WholeGame : public testing_support::DriverTest {
protected:
  void setCoins(int coins) {
    send({{"cmd", "setpref"}, {"key", "TotalScore"}, {"type", "int"}, {"value", coins}});
  }
};

TEST_F(WholeGame, FromConsentToAWonLevelAndBackWithEverythingKept) {
  launch();
  toMainMenu();
  EXPECT_TRUE(active("Canvas/MainMenuPanel"));
  EXPECT_EQ(pref("FirstTime"), 1);
  EXPECT_EQ(pref("Volume"), 1.0);
  EXPECT_EQ(pref("lvl_lockstate1"), 1);

  // The garage: tractor 1 costs 18000. Play shows the menu's interstitial first,
  // once the network has filled it (else the mission's Play does).
  click("Canvas/MainMenuPanel/Buttons/Play");
  step(0.1);
  closeTestAd();
  ASSERT_TRUE(active("Canvas/GaragePanel"));
  click("Canvas/GaragePanel/RightArrow");
  setCoins(17999);
  step(0.1);
  click("Canvas/GaragePanel/BuyButton");
  step(0.1);
  EXPECT_TRUE(active("Canvas/GaragePanel/CashDialog"));
  EXPECT_EQ(pref("TotalScore"), 17999);
  EXPECT_EQ(send({{"cmd", "pref"}, {"key", "Unlocked1"}})["exists"], false);
  click("Canvas/GaragePanel/CashDialog/Box/OkButton");
  setCoins(18000);
  step(0.1);
  click("Canvas/GaragePanel/BuyButton");
  step(0.1);
  EXPECT_EQ(pref("TotalScore"), 0);
  EXPECT_EQ(pref("Unlocked1"), 1);
  click("Canvas/GaragePanel/NextButton");
  step(0.1);
  EXPECT_EQ(pref("SelectedVehicle"), 1);
  ASSERT_TRUE(active("Canvas/MissionSelectionPanel"));

  // Off-road mode, level 0, play.
  click("Canvas/MissionSelectionPanel/Modes/OffRoad");
  step(0.1);
  ASSERT_TRUE(active("Canvas/MissionSelectionPanel/OffRoadLevels"));
  click("Canvas/MissionSelectionPanel/OffRoadLevels/LevelList/Level0");
  step(0.1);
  click("Canvas/MissionSelectionPanel/PlayButton");
  ASSERT_TRUE(stepUntilScene("GamePlay"));
  closeTestAd();
  EXPECT_EQ(pref("Env"), 0);
  EXPECT_EQ(send({{"cmd", "static"}, {"name", "General.CurrentLevel"}})["value"], 0);
  EXPECT_TRUE(active("Tractors/Tractor1"));
  EXPECT_FALSE(active("Tractors/Tractor0"));

  // Won by name; Next returns to the mission selection with level 1 open.
  send({{"cmd", "call"}, {"path", "LevelController"}, {"component", "UIScript"}, {"method", "SuccessFunction"}});
  step(1.1);
  ASSERT_TRUE(active("Canvas/SuccessDialog"));
  EXPECT_EQ(pref("TotalScore"), 500);
  EXPECT_EQ(pref("lvl_lockstate1"), 0);
  closeTestAd();  // the level dialogs' interstitial, in front of the dialog
  click("Canvas/SuccessDialog/Next");
  ASSERT_TRUE(stepUntilScene("Menu"));
  step(0.1);
  EXPECT_TRUE(active("Canvas/MissionSelectionPanel"));
  EXPECT_FALSE(active("Canvas/MainMenuPanel"));
  click("Canvas/MissionSelectionPanel/Modes/OffRoad");
  step(0.1);
  EXPECT_FALSE(active("Canvas/MissionSelectionPanel/OffRoadLevels/LevelList/Level1/Lock"));
  EXPECT_TRUE(active("Canvas/MissionSelectionPanel/OffRoadLevels/LevelList/Level2/Lock"));
  EXPECT_EQ(game->quit(), 0);

  // A new run of the program finds coins, the tractor and the unlock kept.
  launch();
  step(0.3);
  EXPECT_FALSE(active("Canvas/PrivacyPanel"));
  step(1.8);
  ASSERT_EQ(scene(), "Menu");
  EXPECT_EQ(pref("TotalScore"), 500);
  EXPECT_EQ(pref("Unlocked1"), 1);
  EXPECT_EQ(pref("lvl_lockstate1"), 0);
  EXPECT_EQ(pref("lvl_lockstate2"), 1);
}

}  // namespace

namespace {

TEST_F(WholeGame, TheLevelsButtonsOpenTheMenuOnTheirPanel) {
  struct Case {
    const char* dialogMethod;
    const char* button;
    const char* panel;
  };
  for (Case c : {Case{"PauseFunction", "Canvas/PauseDialog/MainMenu", "Canvas/MainMenuPanel"},
                 Case{"Dia_Success", "Canvas/SuccessDialog/Garage", "Canvas/GaragePanel"},
                 Case{"Dia_Failed", "Canvas/FailedDialog/Levels", "Canvas/MissionSelectionPanel"}}) {
    SCOPED_TRACE(c.button);
    launch();
    send({{"cmd", "load"}, {"scene", "GamePlay"}});
    step(0.1);
    send({{"cmd", "call"}, {"path", "LevelController"}, {"component", "UIScript"}, {"method", c.dialogMethod}});
    click(c.button);
    ASSERT_TRUE(stepUntilScene("Menu"));
    step(0.1);
    for (const char* panel : {"Canvas/MainMenuPanel", "Canvas/GaragePanel", "Canvas/MissionSelectionPanel"})
      EXPECT_EQ(active(panel), std::string(panel) == c.panel) << panel;
    EXPECT_EQ(send({{"cmd", "scene"}})["timeScale"], 1.0);
    EXPECT_EQ(game->quit(), 0);
  }
}

}  // namespace

namespace {

TEST_F(WholeGame, ARewardedVideoAfterTheRewardedButtonOfLevel7UnlocksItForGood) {
  launch();
  toMainMenu();
  click("Canvas/MainMenuPanel/Buttons/Play");
  step(0.1);
  click("Canvas/GaragePanel/NextButton");
  step(0.1);
  click("Canvas/MissionSelectionPanel/Modes/OffRoad");
  step(0.1);
  ASSERT_EQ(pref("lvl_lockstate7"), 1);
  click("Canvas/MissionSelectionPanel/OffRoadLevels/LevelList/Level7/Rewarded");
  step(0.1);
  EXPECT_EQ(pref("lvl_lockstate7"), 1);  // no network has a video: nothing yet
  // The network reports the video watched.
  send({{"cmd", "call"}, {"path", "OrvaneAdsMediation"}, {"component", "Orvane.OrvaneAdsMediation"},
        {"method", "OnAdCompleted"}});
  EXPECT_EQ(pref("lvl_lockstate7"), 0);
  EXPECT_FALSE(active("Canvas/MissionSelectionPanel/OffRoadLevels/LevelList/Level7/Lock"));
  EXPECT_EQ(pref("lvl_lockstate8"), 1);
  EXPECT_EQ(game->quit(), 0);

  launch();
  EXPECT_EQ(pref("lvl_lockstate7"), 0);
  EXPECT_EQ(pref("lvl_lockstate8"), 1);
}

}  // namespace
