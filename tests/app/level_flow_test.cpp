// A level of the real "GamePlay" scene played from outside through the driver:
// walking to the door, getting in, driving through a checkpoint, respawning until
// the lives run out, and a success.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "support/driver_test.h"

using nlohmann::json;

namespace {

double distance(const json& a, const json& b) {
  double d = 0;
  for (int i = 0; i < 3; ++i) d += (a[i].get<double>() - b[i].get<double>()) * (a[i].get<double>() - b[i].get<double>());
  return std::sqrt(d);
}

class LevelFlow : public testing_support::DriverTest {
protected:
  void SetUp() override {
    DriverTest::SetUp();
    launch();
  }
  int hearts() { return get("Tractors/Tractor0", "forReSpawn", "numberOfHearts"); }
};

// Level 4 hauls a trolley along two checkpoints to a bay; its ditch lies at x = 40.
TEST_F(LevelFlow, WalkInDriveThroughACheckpointAndRunOutOfLives) {
  startLevel(4, 0);
  EXPECT_FALSE(active("Canvas/DoorButton"));

  // The door button follows the door trigger: in, out, in again.
  ASSERT_TRUE(walkUntilDoorButton("W", true));
  ASSERT_TRUE(walkUntilDoorButton("S", false));
  ASSERT_TRUE(walkUntilDoorButton("W", true));
  // Past the tractor's freeze 4 s into the level, so the entry is what frees it.
  stepUntil([&] { return get("Tractors/Tractor0", "Body", "isKinematic").get<bool>(); }, 5.0);
  ASSERT_TRUE(get("Tractors/Tractor0", "Body", "isKinematic").get<bool>());

  ASSERT_EQ(send({{"cmd", "click"}, {"path", "Canvas/DoorButton"}})["ok"], true);
  EXPECT_TRUE(active("Canvas/DimPanel"));
  EXPECT_FALSE(active("Canvas/DoorButton"));
  step(0.2);
  EXPECT_TRUE(active("Farmer"));
  step(0.1);
  EXPECT_FALSE(active("Farmer"));
  EXPECT_FALSE(active("FarmerCamera"));
  // The dimming animation's event hands over to driving.
  ASSERT_TRUE(stepUntil([&] { return !active("Canvas/DimPanel"); }, 2.0));
  EXPECT_TRUE(active("DriveCamera"));
  EXPECT_TRUE(active("DriveCanvas"));
  EXPECT_FALSE(get("Tractors/Tractor0", "Body", "isKinematic").get<bool>());
  EXPECT_TRUE(active("Canvas/Objective"));

  // Typed letter by letter; OK only after the last letter and its pause.
  const std::string goal = "Couple the trolley, deliver its crates to the bay at the hay store behind the orchard and park there.";
  std::string typed = get("Canvas/Objective/ObjText", "Text", "text");
  EXPECT_LT(typed.size(), goal.size());
  EXPECT_EQ(goal.substr(0, typed.size()), typed);
  ASSERT_TRUE(stepUntil([&] { return get("Canvas/Objective/Ok", "Button", "interactable").get<bool>(); }, 5.0, 1.0 / 60));
  EXPECT_EQ(get("Canvas/Objective/ObjText", "Text", "text"), goal);
  ASSERT_EQ(send({{"cmd", "click"}, {"path", "Canvas/Objective/Ok"}})["ok"], true);
  EXPECT_FALSE(active("Canvas/Objective"));

  // A marker waits at the first checkpoint.
  json firstPoint = position("Destinations/OffRoad/Dest4/Point0");
  EXPECT_LT(distance(position("CheckpointMarker"), firstPoint), 1e-3);

  // Drive through it with the key held.
  hold("W", true);
  ASSERT_TRUE(stepUntil([&] { return get("Tractors/Tractor0", "forReSpawn", "arrowCount").get<int>() == 1; }, 20.0,
                        1.0 / 60));
  json atContact = position("Tractors/Tractor0");
  hold("W", false);
  // The anchor took the vehicle's pose at the contact, not the checkpoint's.
  json anchor = position("RespawnAnchor");
  EXPECT_LT(distance(anchor, atContact), 0.7);
  EXPECT_GT(std::abs(anchor[1].get<double>() - firstPoint[1].get<double>()), 0.3);
  EXPECT_TRUE(active("Canvas/HUD/ResetButton0"));
  // The next marker stands at the second checkpoint; the first stays where it
  // was, as the tractor passed beside it without touching it.
  step(0.1);
  EXPECT_EQ(send({{"cmd", "find"}, {"name", "CheckpointMarker"}})["matches"].size(), 3u);  // the template and two copies
  EXPECT_LT(distance(position("CheckpointMarker[1]"), position("Destinations/OffRoad/Dest4/Point1")), 1e-3);

  // Into the ditch: back at the anchor, a life lost.
  step(1.0);
  EXPECT_EQ(hearts(), 2);
  send({{"cmd", "set"}, {"path", "Tractors/Tractor0"}, {"component", "Transform"}, {"field", "position"},
        {"value", {40, 1, 40}}});
  send({{"cmd", "step"}, {"frames", 3}});
  EXPECT_EQ(hearts(), 1);
  EXPECT_LT(distance(position("Tractors/Tractor0"), anchor), 0.5);
  EXPECT_FALSE(active("Canvas/LevelFailed"));

  // The last life shows the failure screen and stops time at once.
  step(1.5);
  send({{"cmd", "set"}, {"path", "Tractors/Tractor0"}, {"component", "Transform"}, {"field", "position"},
        {"value", {40, 1, 40}}});
  step(0.1);
  EXPECT_EQ(hearts(), 0);
  EXPECT_TRUE(active("Canvas/LevelFailed"));
  EXPECT_EQ(send({{"cmd", "scene"}})["timeScale"], 0.0);
}

TEST_F(LevelFlow, ASuccessCalledByNamePaysUnlocksAndAsksForAds) {
  send({{"cmd", "setpref"}, {"key", "TotalScore"}, {"type", "int"}, {"value", 1200}});
  send({{"cmd", "setpref"}, {"key", "lvl_lockstate6"}, {"type", "int"}, {"value", 1}});
  // Straight into the level: the layer starts as the menu's start-up script would start it.
  send({{"cmd", "call"}, {"path", "OrvaneAdsMediation"}, {"component", "Orvane.OrvaneAdsMediation"}, {"method", "Initialize"}});
  startLevel(5, 2);
  const size_t before = send({{"cmd", "services"}})["adRequests"].size();
  ASSERT_EQ(send({{"cmd", "call"}, {"path", "LevelController"}, {"component", "UIScript"}, {"method", "SuccessFunction"}})["ok"],
            true);
  step(0.95);
  EXPECT_FALSE(active("Canvas/SuccessDialog"));
  step(0.1);
  EXPECT_TRUE(active("Canvas/SuccessDialog"));
  EXPECT_EQ(send({{"cmd", "pref"}, {"key", "TotalScore"}})["value"], 2200);
  EXPECT_EQ(send({{"cmd", "pref"}, {"key", "lvl_lockstate6"}})["value"], 0);
  EXPECT_EQ(send({{"cmd", "scene"}})["timeScale"], 0.0);
  json ads = send({{"cmd", "services"}})["adRequests"];
  ASSERT_EQ(ads.size(), before + 2) << ads.dump();
  EXPECT_EQ(ads[before], json({{"operation", "ShowInterstitialAd"}, {"sceneId", 1}}));
  EXPECT_EQ(ads[before + 1], json({{"operation", "ShowBanner"}, {"sceneId", 1}}));
  // Once the interstitial is closed the label counts up to the reward in real time,
  // game time stopped.
  closeTestAd();
  EXPECT_TRUE(stepUntil([&] { return get("Canvas/SuccessDialog/Reward", "Text", "text") == "1000"; }, 2.0));
  EXPECT_EQ(send({{"cmd", "scene"}})["timeScale"], 0.0);
}

// Restart pressed again and again while the level reloads: the game ends up in one
// fresh level, which no load of an earlier press replaces afterwards, and the main
// menu still opens from it.
TEST_F(LevelFlow, ARestartStormEndsInOneFreshLevelThatStays) {
  startLevel(2, 0);
  for (int i = 0; i < 12; ++i) {
    click("Canvas/HUD/PauseButton");
    click("Canvas/PauseDialog/Restart");
    send({{"cmd", "step"}, {"frames", 20}});
  }
  // Asynchronous loads build on a worker thread in real time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (active("Canvas/LoadingScreen") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    send({{"cmd", "step"}, {"frames", 1}});
  }
  ASSERT_FALSE(active("Canvas/LoadingScreen"));
  EXPECT_FALSE(active("Canvas/PauseDialog"));
  EXPECT_EQ(scene(), "GamePlay");
  EXPECT_EQ(send({{"cmd", "scene"}})["timeScale"], 1.0);
  // Paused in the fresh level; a late load of an earlier press would bring a
  // level with the dialog closed.
  click("Canvas/HUD/PauseButton");
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    send({{"cmd", "step"}, {"frames", 5}});
  }
  EXPECT_TRUE(active("Canvas/PauseDialog"));
  click("Canvas/PauseDialog/MainMenu");
  ASSERT_TRUE(stepUntilScene("Menu"));
  step(0.1);
  EXPECT_TRUE(active("Canvas/MainMenuPanel"));
}

}  // namespace
