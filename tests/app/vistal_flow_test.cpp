// The game's waterfall through the real executable with AdMob empty: the
// rewarded unlock of a locked level is paid by Vistal only for a video that
// finished, never for a skipped one; with every network empty nothing shows.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/driver_test.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

using nlohmann::json;

namespace {

const char* kRewarded7 = "Canvas/MissionSelectionPanel/OffRoadLevels/LevelList/Level7/Rewarded";
const char* kLock7 = "Canvas/MissionSelectionPanel/OffRoadLevels/LevelList/Level7/Lock";

class VistalFlow : public testing_support::DriverTest {
protected:
  int requests(const std::string& network, const std::string& op) {
    return static_cast<int>(sandboxRequests(network, op).size());
  }
  // Presses "Watch ad" of level 7 until a video plays.
  json watchAdOfLevel7() {
    stepUntil(
        [&] {
          if (!fullScreenAd().is_null()) return true;
          click(kRewarded7);
          step(0.05);
          return !fullScreenAd().is_null();
        },
        10.0, 0.1);
    return fullScreenAd();
  }

  testing_support::TempDir content{"harvona-content"};
};

TEST_F(VistalFlow, WithAdMobEmptyVistalsFinishedVideoUnlocksTheLevel) {
  launch({"--sandbox-ads", "AdMob.rewarded.fillRate=0"});
  toOffRoadLevels();
  ASSERT_EQ(pref("lvl_lockstate7"), 1);
  const json video = watchAdOfLevel7();
  ASSERT_FALSE(video.is_null());
  EXPECT_EQ(video["network"], "Vistal");
  EXPECT_EQ(video["format"], "rewarded");
  ASSERT_TRUE(stepUntil([&] { return adWithId(video["id"]).value("rewardPaid", false); }, 30.0, 0.25));
  // Vistal pays when its video finishes, that is when it leaves the screen.
  ASSERT_TRUE(closeTestAd());
  ASSERT_TRUE(stepUntil([&] { return pref("lvl_lockstate7") == 0; }, 5.0, 0.1));
  EXPECT_FALSE(active(kLock7));
  EXPECT_EQ(pref("lvl_lockstate8"), 1);
  EXPECT_GE(requests("Vistal", "load"), 2) << "a finished video asks for the next one";
}

TEST_F(VistalFlow, ASkippedVistalVideoPaysNothing) {
  // Audience Network, after Vistal in the walk, has no video to stand in.
  launch({"--sandbox-ads", "AdMob.rewarded.fillRate=0,AudienceNetwork.rewarded.fillRate=0"});
  toOffRoadLevels();
  const json video = watchAdOfLevel7();
  ASSERT_FALSE(video.is_null());
  EXPECT_EQ(video["network"], "Vistal");
  EXPECT_TRUE(send({{"cmd", "ad"}, {"id", video["id"]}, {"action", "skip"}}).value("ok", false));
  step(1.0);
  EXPECT_TRUE(fullScreenAd().is_null());
  EXPECT_EQ(pref("lvl_lockstate7"), 1);
  EXPECT_TRUE(active(kLock7));
  // Used up: a second press plays nothing until the next scene load reloads it.
  click(kRewarded7);
  step(0.5);
  EXPECT_TRUE(fullScreenAd().is_null());
  EXPECT_EQ(requests("Vistal", "show"), 1);
}

TEST_F(VistalFlow, WithEveryNetworkEmptyTheMenusInterstitialAsksEachInTurnAndShowsNothing) {
  namespace fs = std::filesystem;
  fs::copy(testing_support::contentDir(), content.path(), fs::copy_options::recursive);
  const fs::path file = content.path() / "resources" / "Ad Sequence.json";
  json config = json::parse(std::ifstream(file));
  config["logType"] = "Full";
  std::ofstream(file) << config.dump(2);
  launch({"--content", content.path().string(), "--sandbox-ads",
          "AdMob.interstitial.fillRate=0,Vistal.interstitial.fillRate=0,AudienceNetwork.interstitial.fillRate=0"});
  toMainMenu();
  const int since = send({{"cmd", "log"}, {"since", 0}})["next"];
  click("Canvas/MainMenuPanel/Buttons/Play");  // the menu's interstitial: AdMob, then Vistal last
  step(0.5);
  EXPECT_TRUE(fullScreenAd().is_null());
  EXPECT_EQ(requests("Vistal", "show"), 0);
  EXPECT_GE(requests("Vistal", "load"), 1);
  const json log = send({{"cmd", "log"}, {"since", since}});
  bool asked = false;
  for (const auto& l : log["lines"]) {
    EXPECT_NE(l["severity"], "error") << l.dump();
    asked = asked || l["text"].get<std::string>().find("Vistal Ads Interstitial not Loaded") != std::string::npos;
  }
  EXPECT_TRUE(asked) << log.dump();
  EXPECT_TRUE(active("Canvas/GaragePanel"));
}

}  // namespace
