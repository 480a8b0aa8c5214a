// A won or lost level as a player hears and sees it, through the real executable:
// the success dialog counts its coins up with ticks, the jingles, the sound of a
// worked patch and of the coupling, and none of them with the sound turned off.
// The driver's `audio` command lists what would have been heard.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/driver_test.h"

using nlohmann::json;

namespace {

const char* kDialog = "Canvas/SuccessDialog";
const char* kReward = "Canvas/SuccessDialog/Reward";
constexpr int kLevel5Reward = 1000;

class OutcomeSounds : public testing_support::DriverTest {
protected:
  void SetUp() override {
    DriverTest::SetUp();
    launch();
  }
  uint64_t nextSound() { return send({{"cmd", "audio"}})["next"]; }
  // The starts of `clip` since `since`.
  std::vector<json> started(const std::string& clip, uint64_t since) {
    std::vector<json> out;
    const json answer = send({{"cmd", "audio"}, {"since", since}});
    for (const json& s : answer["starts"])
      if (s["clip"] == clip) out.push_back(s);
    return out;
  }
  int rewardShown() { return std::stoi(get(kReward, "Text", "text").get<std::string>()); }
  void succeed() {
    send({{"cmd", "call"}, {"path", "LevelController"}, {"component", "UIScript"}, {"method", "SuccessFunction"}});
    ASSERT_TRUE(stepUntil([&] { return active(kDialog); }, 3.0, 1.0 / 60));
    send({{"cmd", "step"}, {"frames", 1}});  // its sounds start from the frame after it shows
  }
  // A lost life: the tractor dropped into the ditch, then time for the respawn to settle.
  void loseALife() {
    set("Tractors/Tractor0", "Transform", "position", json::array({40, 1, 40}));
    send({{"cmd", "step"}, {"frames", 3}});
    step(1.5);
  }
};

TEST_F(OutcomeSounds, TheCoinsCountUpToTheRewardWithTicksAndTheWinJingleWhileTheyArePaidAtOnce) {
  send({{"cmd", "setpref"}, {"key", "TotalScore"}, {"type", "int"}, {"value", 1200}});
  startLevel(5, 2);
  const uint64_t mark = nextSound();
  succeed();
  // Paid as the dialog opens, whatever the label shows.
  EXPECT_EQ(pref("TotalScore"), 2200);
  EXPECT_LT(rewardShown(), kLevel5Reward);
  EXPECT_TRUE(send({{"cmd", "drawn"}, {"path", kReward}})["pixels"].get<int>() > 0) << "the count is in sight";
  const std::vector<json> jingle = started("win", mark);
  ASSERT_EQ(jingle.size(), 1u);
  EXPECT_EQ(jingle[0]["path"], kDialog);
  EXPECT_GT(jingle[0]["volume"].get<double>(), 0.5) << "heard through the dialog's pause";

  // Game time has stopped; the count runs on real time, only ever up, for about a second.
  const double opened = send({{"cmd", "scene"}})["realTime"];
  int last = rewardShown();
  double reached = -1;
  for (int frame = 0; frame < 150 && reached < 0; ++frame) {
    step(1.0 / 60);
    const int now = rewardShown();
    EXPECT_GE(now, last);
    EXPECT_LE(now, kLevel5Reward);
    last = now;
    if (now == kLevel5Reward) reached = send({{"cmd", "scene"}})["realTime"].get<double>() - opened;
  }
  EXPECT_GT(reached, 0.7);
  EXPECT_LT(reached, 1.3);
  step(1.0);
  EXPECT_EQ(rewardShown(), kLevel5Reward);
  EXPECT_EQ(send({{"cmd", "scene"}})["timeScale"], 0.0);

  const std::vector<json> ticks = started("coin", mark);
  ASSERT_GE(ticks.size(), 5u);
  EXPECT_LE(ticks.size(), 25u) << "a tick for each step of the count would be a buzz";
  for (size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_GE(ticks[i]["realTime"].get<double>() - ticks[i - 1]["realTime"].get<double>(), 0.05);
    EXPECT_GT(ticks[i]["volume"].get<double>(), 0.0);
  }
  EXPECT_LT(ticks.back()["realTime"].get<double>() - opened, 1.3) << "no ticks once the count is over";
}

TEST_F(OutcomeSounds, ATapSkipsTheCountAndLeavingMidCountKeepsWhatWasPaid) {
  send({{"cmd", "setpref"}, {"key", "TotalScore"}, {"type", "int"}, {"value", 50}});
  startLevel(5, 2);
  succeed();
  step(0.2);
  ASSERT_LT(rewardShown(), kLevel5Reward);
  // A tap on the dialog beside its buttons: the title's place.
  const json title = send({{"cmd", "where"}, {"path", "Canvas/SuccessDialog/Title"}});
  const json hit = send({{"cmd", "hit"}, {"x", title["x"]}, {"y", title["y"]}});
  EXPECT_EQ(hit["handler"], kDialog);
  send({{"cmd", "tap"}, {"x", title["x"]}, {"y", title["y"]}});
  send({{"cmd", "step"}, {"frames", 1}});
  EXPECT_EQ(rewardShown(), kLevel5Reward);
  const uint64_t afterSkip = nextSound();
  step(0.5);
  EXPECT_TRUE(started("coin", afterSkip).empty()) << "the skipped count ticks no more";
  EXPECT_EQ(pref("TotalScore"), 1050);

  // Won again, and left through Next while the count has barely begun.
  startLevel(5, 2);
  succeed();
  step(0.1);
  ASSERT_LT(rewardShown(), kLevel5Reward);
  click("Canvas/SuccessDialog/Next");
  ASSERT_TRUE(stepUntilScene("Menu"));
  EXPECT_EQ(pref("TotalScore"), 2050);
  launch();  // and kept across a restart of the game
  EXPECT_EQ(pref("TotalScore"), 2050);
}

// The dialog's interstitial covers it as it opens: what the player would miss waits.
TEST_F(OutcomeSounds, TheCountAndTheJingleWaitForTheInterstitialToClose) {
  send({{"cmd", "call"}, {"path", "OrvaneAdsMediation"}, {"component", "Orvane.OrvaneAdsMediation"}, {"method", "Initialize"}});
  startLevel(5, 2);
  const uint64_t mark = nextSound();
  succeed();
  ASSERT_TRUE(stepUntil([&] { return !fullScreenAd().is_null(); }, 2.0, 1.0 / 60));
  step(1.5);
  EXPECT_EQ(rewardShown(), 0);
  EXPECT_TRUE(started("win", mark).empty());
  EXPECT_TRUE(started("coin", mark).empty());
  const uint64_t closed = nextSound();
  ASSERT_TRUE(closeTestAd());
  EXPECT_TRUE(stepUntil([&] { return rewardShown() == kLevel5Reward; }, 2.0, 1.0 / 60));
  EXPECT_EQ(started("win", closed).size(), 1u);
  EXPECT_FALSE(started("coin", closed).empty());
}

TEST_F(OutcomeSounds, BothFailureScreensPlayTheLossJingle) {
  startLevel(0, 0);
  uint64_t mark = nextSound();
  send({{"cmd", "call"}, {"path", "LevelController"}, {"component", "UIScript"}, {"method", "FailFunction"}});
  ASSERT_TRUE(stepUntil([&] { return active("Canvas/FailedDialog"); }, 2.0, 1.0 / 60));
  send({{"cmd", "step"}, {"frames", 1}});
  std::vector<json> lost = started("lose", mark);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0]["path"], "Canvas/FailedDialog");
  EXPECT_GT(lost[0]["volume"].get<double>(), 0.5);
  EXPECT_TRUE(started("win", mark).empty());

  // The last life lost: the lives' own failure screen.
  startLevel(0, 0);
  step(4.5);  // past the tractor's freeze
  set("Tractors/Tractor0", "Body", "isKinematic", false);
  mark = nextSound();
  for (int life = 0; life < 3 && !active("Canvas/LevelFailed"); ++life) loseALife();
  ASSERT_TRUE(active("Canvas/LevelFailed"));
  send({{"cmd", "step"}, {"frames", 1}});
  lost = started("lose", mark);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0]["path"], "Canvas/LevelFailed");
  EXPECT_GT(lost[0]["volume"].get<double>(), 0.5);
}

TEST_F(OutcomeSounds, WorkedPatchesSoundWithoutAFlood) {
  startLevel(0, 0);
  set("Tractors/Tractor0", "Body", "isKinematic", true);
  const uint64_t mark = nextSound();
  // The implement (2.4 m) over the line between two columns of 2 m patches works both.
  const double x = 6.0 + (0 - 4.5) * 2.0 + 1.0;
  for (double z = 56.0; z <= 84.0; z += 0.4) {
    set("Tractors/Tractor0", "Transform", "position", json::array({x, 0.8, z + 2.6}));
    send({{"cmd", "step"}, {"frames", 2}});
  }
  const double done = get("Levels/Level0/Field", "Manager", "patchesDone");
  ASSERT_GE(done, 20.0);
  const std::vector<json> thuds = started("work", mark);
  ASSERT_GE(thuds.size(), 3u);
  EXPECT_LT(static_cast<double>(thuds.size()), done) << "two patches in one frame, one sound";
  for (size_t i = 1; i < thuds.size(); ++i)
    EXPECT_GE(thuds[i]["realTime"].get<double>() - thuds[i - 1]["realTime"].get<double>(), 0.15 - 1e-6);
  EXPECT_EQ(thuds[0]["path"], "Levels/Level0/Field");
}

TEST_F(OutcomeSounds, TheHitchClunksOnceWhenTheTrolleyCouples) {
  // As a player: walk up, get in, confirm, lever to reverse and back onto the trolley.
  startLevel(4, 0);
  ASSERT_TRUE(walkUntilDoorButton("W", true));
  click("Canvas/DoorButton");
  ASSERT_TRUE(stepUntil([&] { return !active("Canvas/DimPanel"); }, 3.0));
  confirmObjective(6.0);
  step(1.0);
  const json lever = send({{"cmd", "where"}, {"path", "DriveCanvas/GearLever"}});
  send({{"cmd", "tap"}, {"x", lever["x"]}, {"y", lever["y"].get<double>() + 0.4 * lever["height"].get<double>()}});
  step(0.05);
  const uint64_t mark = nextSound();
  hold("W", true);
  ASSERT_TRUE(stepUntil([&] { return active("Tractors/Tractor0/Trolley"); }, 10.0)) << "coupled backing up";
  hold("W", false);
  step(1.0);
  const std::vector<json> clunks = started("couple", mark);
  ASSERT_EQ(clunks.size(), 1u);
  EXPECT_EQ(clunks[0]["path"], "Tractors/Tractor0/Coupler");
  EXPECT_GT(clunks[0]["volume"].get<double>(), 0.5);
}

TEST_F(OutcomeSounds, WithTheSoundTurnedOffNoneOfThemStarts) {
  toMainMenu();
  click("Canvas/MainMenuPanel/Buttons/Settings");
  for (int i = 0; i < 5; ++i) click("Canvas/MainMenuPanel/SettingsPanel/SoundRow/Minus");
  step(0.1);
  ASSERT_EQ(pref("Volume"), 0.0);

  startLevel(5, 2);
  const uint64_t mark = nextSound();
  succeed();
  // The menu started the ad layer: each dialog's interstitial goes first, so what
  // is missing below is missing with nothing covering the game.
  closeTestAd();
  step(1.5);
  EXPECT_EQ(rewardShown(), kLevel5Reward) << "the count still shows";
  startLevel(5, 2);
  send({{"cmd", "call"}, {"path", "LevelController"}, {"component", "UIScript"}, {"method", "FailFunction"}});
  ASSERT_TRUE(stepUntil([&] { return active("Canvas/FailedDialog"); }, 2.0, 1.0 / 60));
  closeTestAd();
  step(0.5);
  // A field worked with the sound off.
  startLevel(0, 0);
  set("Tractors/Tractor0", "Body", "isKinematic", true);
  for (double z = 56.0; z <= 66.0; z += 0.4) {
    set("Tractors/Tractor0", "Transform", "position", json::array({-2.0, 0.8, z + 2.6}));
    send({{"cmd", "step"}, {"frames", 2}});
  }
  ASSERT_GE(get("Levels/Level0/Field", "Manager", "patchesDone").get<double>(), 4.0);
  for (const char* clip : {"win", "coin", "lose", "work"}) EXPECT_TRUE(started(clip, mark).empty()) << clip;
  // And whatever else starts (the music, a click) is not heard.
  const json all = send({{"cmd", "audio"}, {"since", mark}});
  for (const json& s : all["starts"]) EXPECT_EQ(s["volume"], 0.0) << s.dump();
}

}  // namespace
