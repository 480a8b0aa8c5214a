// Ads through the real executable and the sandbox AdMob: the rewarded unlock of
// a locked level, the level dialogs' interstitial and banner, the hide-ads
// switch, and the consent carried on every request.
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/driver_test.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

const char* kRewarded7 = "Canvas/MissionSelectionPanel/OffRoadLevels/LevelList/Level7/Rewarded";
const char* kLock7 = "Canvas/MissionSelectionPanel/OffRoadLevels/LevelList/Level7/Lock";

class AdsFlow : public testing_support::DriverTest {
protected:
  // What the game asked of the sandbox AdMob so far.
  std::vector<json> sdkRequests(const std::string& op) {
    return sandboxRequests("AdMob", op);
  }
  // The player presses "Watch ad" of level 7 until a video plays (the network
  // fills its load a moment after the menu opened); false if none comes.
  bool watchAdOfLevel7() {
    return stepUntil(
        [&] {
          if (!fullScreenAd().is_null()) return true;
          click(kRewarded7);
          step(0.05);
          return !fullScreenAd().is_null();
        },
        10.0, 0.1);
  }
  // A copy of the game's content whose ad configuration `edit` changes.
  std::string contentWith(const std::function<void(json&)>& edit) {
    fs::copy(testing_support::contentDir(), content.path(), fs::copy_options::recursive);
    const fs::path file = content.path() / "resources" / "Ad Sequence.json";
    json config = json::parse(std::ifstream(file));
    edit(config);
    std::ofstream(file) << config.dump(2);
    return content.path().string();
  }

  testing_support::TempDir content{"harvona-content"};
};

TEST_F(AdsFlow, AVideoWatchedToTheEndOpensLevel7NowAndAfterARestart) {
  launch();
  toOffRoadLevels();
  ASSERT_EQ(pref("lvl_lockstate7"), 1);
  ASSERT_TRUE(watchAdOfLevel7());
  const json video = fullScreenAd();
  EXPECT_EQ(video["network"], "AdMob");
  EXPECT_EQ(video["format"], "rewarded");
  EXPECT_EQ(send({{"cmd", "ads"}})["timeScale"], 0.0);
  EXPECT_EQ(pref("lvl_lockstate7"), 1) << "nothing before the video has run";

  // The video runs to its end (it counts real time while the game stands still).
  ASSERT_TRUE(stepUntil([&] { return adWithId(video["id"]).value("rewardPaid", false); }, 30.0, 0.25));
  step(0.1);
  EXPECT_EQ(pref("lvl_lockstate7"), 0);
  closeTestAd();
  step(0.1);
  EXPECT_FALSE(active(kLock7));
  EXPECT_EQ(pref("lvl_lockstate8"), 1);
  EXPECT_EQ(game->quit(), 0);

  launch();
  EXPECT_EQ(pref("lvl_lockstate7"), 0);
  EXPECT_EQ(pref("lvl_lockstate8"), 1);
}

TEST_F(AdsFlow, AVideoClosedEarlyLeavesLevel7Locked) {
  // AdMob's video alone: the networks after it in the walk have none.
  launch({"--sandbox-ads", "AudienceNetwork.rewarded.fillRate=0,Vistal.rewarded.fillRate=0"});
  toOffRoadLevels();
  ASSERT_TRUE(watchAdOfLevel7());
  const json video = fullScreenAd();
  // The close button shows before the video has run: the player takes it.
  ASSERT_TRUE(stepUntil([&] { return adWithId(video["id"]).value("closable", false); }, 30.0, 0.25));
  ASSERT_FALSE(adWithId(video["id"]).value("rewardPaid", true));
  send({{"cmd", "ad"}, {"id", video["id"]}, {"action", "close"}});
  step(1.0);
  EXPECT_TRUE(fullScreenAd().is_null());
  EXPECT_EQ(pref("lvl_lockstate7"), 1);
  EXPECT_TRUE(active(kLock7));
  // Used up: pressing again plays nothing until the network loads another.
  click(kRewarded7);
  step(0.5);
  EXPECT_TRUE(fullScreenAd().is_null());
  EXPECT_EQ(pref("lvl_lockstate7"), 1);
}

TEST_F(AdsFlow, WithNoFillNothingShowsAndLevel7StaysLocked) {
  launch({"--sandbox-ads", "AdMob.rewarded.fillRate=0,AudienceNetwork.rewarded.fillRate=0,Vistal.rewarded.fillRate=0"});
  toOffRoadLevels();
  EXPECT_FALSE(watchAdOfLevel7());
  EXPECT_FALSE(sdkRequests("load").empty());
  for (const json& r : sdkRequests("show")) EXPECT_NE(r["format"], "rewarded");
  EXPECT_EQ(pref("lvl_lockstate7"), 1);
  EXPECT_TRUE(active(kLock7));
}

TEST_F(AdsFlow, AWonLevelShowsTheInterstitialThenTheLevelDialogsBanner) {
  launch();
  toMainMenu();
  startLevel(0, 0);
  step(1.0);  // the level's load asked the network for an interstitial
  send({{"cmd", "call"}, {"path", "LevelController"}, {"component", "UIScript"}, {"method", "SuccessFunction"}});
  step(1.1);
  ASSERT_TRUE(active("Canvas/SuccessDialog"));
  const json ad = fullScreenAd();
  ASSERT_FALSE(ad.is_null());
  EXPECT_EQ(ad["format"], "interstitial");

  // The banner was asked for after the interstitial, for ad scene id 1.
  const auto shows = sdkRequests("show");
  const auto loads = sdkRequests("load");
  ASSERT_FALSE(shows.empty());
  const json& shown = shows.back();
  EXPECT_EQ(shown["format"], "interstitial");
  bool bannerAfter = false;
  for (const json& l : loads) bannerAfter = bannerAfter || (l["format"] == "banner" && l["seq"] > shown["seq"]);
  EXPECT_TRUE(bannerAfter);
  const json services = send({{"cmd", "services"}});
  std::vector<std::string> lastCalls;
  for (const auto& r : services["adRequests"]) lastCalls.push_back(r["operation"].get<std::string>() + " " +
                                                                    std::to_string(r["sceneId"].get<int>()));
  ASSERT_GE(lastCalls.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(lastCalls.end() - 2, lastCalls.end()),
            (std::vector<std::string>{"ShowInterstitialAd 1", "ShowBanner 1"}));

  // Closed, the dialog and the banner are left.
  ASSERT_TRUE(closeTestAd());
  ASSERT_TRUE(stepUntil([&] {
    const json answer = send({{"cmd", "ads"}});
    for (const auto& a : answer["ads"])
      if (a["format"] == "banner" && a["visible"].get<bool>()) return true;
    return false;
  }, 10.0, 0.1));
  EXPECT_TRUE(active("Canvas/SuccessDialog"));
  // Granted or default consent: no request asks for non-personalised ads.
  for (const json& l : sdkRequests("load")) EXPECT_FALSE(l["extras"].contains("npa")) << l.dump();
}

TEST_F(AdsFlow, HiddenAdsSilenceEveryNetworkAndCall) {
  launch({"--content", contentWith([](json& c) { c["hideAds"] = true; })});
  toOffRoadLevels();
  click(kRewarded7);
  step(1.0);
  click("Canvas/MissionSelectionPanel/OffRoadLevels/LevelList/Level0");
  step(0.1);
  click("Canvas/MissionSelectionPanel/PlayButton");
  ASSERT_TRUE(stepUntilScene("GamePlay"));
  send({{"cmd", "call"}, {"path", "LevelController"}, {"component", "UIScript"}, {"method", "SuccessFunction"}});
  step(1.5);
  EXPECT_TRUE(active("Canvas/SuccessDialog"));
  EXPECT_TRUE(send({{"cmd", "ads"}})["ads"].empty());
  EXPECT_TRUE(send({{"cmd", "sandbox"}})["requests"].empty()) << "not even an initialisation";
  EXPECT_TRUE(send({{"cmd", "services"}})["adRequests"].empty());
  EXPECT_EQ(pref("lvl_lockstate7"), 1);
}

TEST_F(AdsFlow, RevokedConsentAsksForNonPersonalisedAdsOnEveryRequest) {
  // Started on demand, so the consent is set before the networks start.
  launch({"--content", contentWith([](json& c) { c["Init"] = "OnDemad"; })});
  const json ads = {{"path", "OrvaneAdsMediation"}, {"component", "Orvane.OrvaneAdsMediation"}};
  send({{"cmd", "call"}, {"path", ads["path"]}, {"component", ads["component"]}, {"method", "RevokeConsent"}});
  send({{"cmd", "call"}, {"path", ads["path"]}, {"component", ads["component"]}, {"method", "Initialize"}});
  toOffRoadLevels();
  ASSERT_TRUE(watchAdOfLevel7());
  closeTestAd();
  const auto loads = sdkRequests("load");
  std::set<std::string> formats;
  for (const json& l : loads) {
    formats.insert(l["format"].get<std::string>());
    EXPECT_EQ(l["extras"].value("npa", ""), "1") << l.dump();
  }
  EXPECT_EQ(formats, (std::set<std::string>{"banner", "interstitial", "rewarded"}));
  EXPECT_EQ(sdkRequests("initialize").size(), 4u);  // the game's four AdMob adapters, the pause dialog's native one too
}

}  // namespace

namespace {

// AdMob (and Vistal) without fill: the menu's rewarded walk reaches its fail-over,
// Audience Network, which pays when its video is closed, however early.
TEST_F(AdsFlow, AnAudienceNetworkVideoClosedEarlyStillOpensLevel7) {
  launch({"--sandbox-ads", "AdMob.rewarded.fillRate=0,Vistal.rewarded.fillRate=0"});
  toOffRoadLevels();
  ASSERT_EQ(pref("lvl_lockstate7"), 1);
  ASSERT_TRUE(watchAdOfLevel7());
  const json video = fullScreenAd();
  EXPECT_EQ(video["network"], "AudienceNetwork");
  EXPECT_EQ(video["format"], "rewarded");
  EXPECT_EQ(pref("lvl_lockstate7"), 1) << "nothing before the video closes";
  ASSERT_TRUE(stepUntil([&] { return adWithId(video["id"]).value("closable", false); }, 30.0, 0.25));
  ASSERT_FALSE(adWithId(video["id"]).value("rewardPaid", true)) << "closed before its end";
  send({{"cmd", "ad"}, {"id", video["id"]}, {"action", "close"}});
  ASSERT_TRUE(stepUntil([&] { return pref("lvl_lockstate7") == 0; }, 5.0, 0.1));
  EXPECT_TRUE(fullScreenAd().is_null());
  EXPECT_FALSE(active(kLock7));
  for (const json& r : sdkRequests("show")) EXPECT_NE(r["format"], "rewarded") << "AdMob had none to show";
}

// The menu's interstitial walk: AdMob without fill, Audience Network's shows on Play.
TEST_F(AdsFlow, PlayShowsTheAudienceNetworkInterstitialWhenAdMobHasNone) {
  launch({"--sandbox-ads", "AdMob.interstitial.fillRate=0"});
  toMainMenu();
  // The networks start once the privacy answer is given; wait for the fill.
  ASSERT_TRUE(stepUntil(
      [&] {
        const json listing = send({{"cmd", "debugger"}});
        for (const json& a : listing["debugger"]["adapters"])
          if (a["network"] == "AudienceNetwork" && a["format"] == "interstitial") return a["loaded"] == true;
        return false;
      },
      10.0, 0.1));
  click("Canvas/MainMenuPanel/Buttons/Play");
  step(0.1);
  const json ad = fullScreenAd();
  ASSERT_FALSE(ad.is_null());
  EXPECT_EQ(ad["network"], "AudienceNetwork");
  EXPECT_EQ(ad["format"], "interstitial");
  ASSERT_TRUE(closeTestAd());
  step(0.1);
  EXPECT_TRUE(active("Canvas/GaragePanel"));
}

}  // namespace
