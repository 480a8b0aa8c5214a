// The sandbox ad networks through the real executable: their behaviour set on
// the command line and by the driver, test ads shown, listed, refused, closed by
// a finger on their button, watched to the end and paid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "support/driver_test.h"

namespace {

using nlohmann::json;

// Adds no launch of its own to the fixture: each test starts the process itself, since the ad
// settings under test may have to be on the command line. After that a test moves time on with
// `step`, then reads what is on screen through `ads` and what was asked of the networks through
// `requests`.
class SandboxAdsDriver : public testing_support::DriverTest {
protected:
  void launchWith(const std::string& sandboxAds) {
    // The old process has to go first: a plain assignment would start the new one before
    // destroying the old, and both would share `dataDir` for a moment.
    game.reset();
    game = std::make_unique<testing_support::DriverProcess>(dataDir,
                                                            std::vector<std::string>{"--sandbox-ads", sandboxAds});
  }
  json ads() { return send({{"cmd", "ads"}})["ads"]; }
  // The tried ads' requests; the game's own ad layer asks too.
  json requests(const std::string& op) {
    json out = json::array();
    const json answer = send({{"cmd", "sandbox"}});
    for (auto& r : answer["requests"])
      if (r["op"] == op && r["adUnitId"] == "sandbox-try") out.push_back(r);
    return out;
  }
  // For commands that must fail. An answer without an "ok" field counts as accepted and fails the
  // check; the answer is handed back so that the caller can look at its error text.
  json refused(const json& c) {
    json a = game->send(c);
    EXPECT_FALSE(a.value("ok", true)) << c.dump() << " -> " << a.dump();
    return a;
  }
};

TEST_F(SandboxAdsDriver, ARewardedLoadTakesTheLatencyGivenOnTheCommandLineAndPaysWhenWatched) {
  launchWith("AdMob.rewarded.latency=2,AdMob.rewarded.closeDelay=1");
  step(0.1);
  send({{"cmd", "sandbox"}, {"try", "rewarded"}});
  // The latency counts from the try, not from the launch, so 1.9 s is still 0.1 s short of the 2 s
  // and the next 0.2 s step crosses it.
  step(1.9);
  EXPECT_TRUE(ads().empty()) << "answered before 2 s";
  step(0.2);
  json shown = ads();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["format"], "rewarded");
  EXPECT_EQ(shown[0]["network"], "AdMob");
  EXPECT_EQ(shown[0]["rewardPaid"], false);
  const json scene = send({{"cmd", "scene"}});
  EXPECT_EQ(scene["timeScale"], 0.0) << "the game runs under the video";
  EXPECT_TRUE(send({{"cmd", "ads"}})["soundPaused"].get<bool>());

  // The ad has been up for only about 0.1 s of its 1 s close delay, so closing is still refused.
  const json early = refused({{"cmd", "ad"}, {"action", "close"}});
  EXPECT_NE(early["error"].get<std::string>().find("close button"), std::string::npos) << early;
  send({{"cmd", "ad"}, {"action", "watch"}});
  step(0.1);
  EXPECT_TRUE(ads().empty());
  EXPECT_EQ(requests("reward").size(), 1u);
  EXPECT_EQ(send({{"cmd", "scene"}})["timeScale"], 1.0);
}

TEST_F(SandboxAdsDriver, NoFillShowsNothing) {
  launchWith("AdMob.interstitial.fillRate=0,AdMob.interstitial.latency=0.2");
  send({{"cmd", "sandbox"}, {"try", "interstitial"}});
  // Well past the 0.2 s latency, so an empty list means that the load went unfilled and not that
  // it is still pending.
  step(1.0);
  EXPECT_TRUE(ads().empty());
  EXPECT_EQ(requests("load").size(), 1u);
  EXPECT_TRUE(requests("show").empty());
  // The driver changes it for the rest of the run.
  send({{"cmd", "sandbox"}, {"settings", {{"AdMob", {{"interstitial", {{"fillRate", 1}}}}}}}});
  send({{"cmd", "sandbox"}, {"try", "interstitial"}});
  // The new settings name only the fill rate, so the wait still allows for the 0.2 s latency from
  // the command line.
  step(0.3);
  ASSERT_EQ(ads().size(), 1u);
}

TEST_F(SandboxAdsDriver, AFingerOnTheCloseButtonClosesTheAdAndEarlyClosingPaysNothing) {
  launchWith("AdMob.rewarded.latency=0.1,AdMob.rewarded.closeDelay=0.5,AdMob.rewarded.videoLength=5");
  send({{"cmd", "sandbox"}, {"try", "rewarded"}});
  step(0.2);
  ASSERT_EQ(ads().size(), 1u);
  // Past the 0.5 s close delay but far from the end of the 5 s video: the button can be used while
  // the reward is not yet earned.
  step(0.6);
  const std::string path = ads()[0]["path"].get<std::string>() + "/Close";
  const json where = send({{"cmd", "where"}, {"path", path}});
  const json tap = send({{"cmd", "tap"}, {"x", where["x"]}, {"y", where["y"]}});
  // The tap is sent by position only, so the reported target proves that the button itself lies
  // under that point and nothing covers it.
  EXPECT_EQ(tap["target"], path);
  step(0.1);
  EXPECT_TRUE(ads().empty());
  EXPECT_TRUE(requests("reward").empty());
}

TEST_F(SandboxAdsDriver, RefusalsSayWhy) {
  launch();
  struct Case {
    json command;
    const char* says;
  };
  // Each text is only a piece of the expected message. The cases share one running game and none
  // of them puts an ad on screen, which the "no ad" cases rely on.
  const Case cases[] = {
      {{{"cmd", "ad"}, {"action", "close"}}, "no ad on screen"},
      {{{"cmd", "ad"}, {"action", "close"}, {"id", 99}}, "no ad 99 on screen"},
      {{{"cmd", "ad"}, {"action", "fly"}}, "\"action\" must be one of close, watch, skip, click"},
      {{{"cmd", "ad"}}, "\"action\" must be one of"},
      {{{"cmd", "sandbox"}, {"settings", {{"AdMob", {{"rewarded", {{"fillRate", 3}}}}}}}},
       "settings: AdMob.rewarded.fillRate"},
      {{{"cmd", "sandbox"}, {"option", "AdMob.rewarded"}}, "expected NETWORK.FORMAT.KEY=VALUE"},
      {{{"cmd", "sandbox"}, {"try", "popup"}}, "\"try\" must be one of"},
      {{{"cmd", "sandbox"}, {"since", -1}}, "\"since\" must be a whole number"},
  };
  for (const Case& c : cases) {
    const json a = refused(c.command);
    // A missing "error" reads as an empty string, so the check fails with the command printed
    // instead of throwing.
    EXPECT_NE(a.value("error", "").find(c.says), std::string::npos) << c.command << " -> " << a;
  }
  // A banner is no full-screen ad: it cannot be closed, only clicked.
  send({{"cmd", "sandbox"}, {"option", "AdMob.banner.latency=0"}, {"try", "banner"}});
  // Even with no latency the banner is given a step to appear before it is listed.
  step(0.1);
  ASSERT_EQ(ads().size(), 1u);
  EXPECT_NE(refused({{"cmd", "ad"}, {"action", "close"}})["error"].get<std::string>().find("not a full-screen ad"),
            std::string::npos);
  send({{"cmd", "ad"}, {"action", "click"}});
  EXPECT_EQ(requests("click").size(), 1u);
}

TEST(SandboxAdsOption, IsCheckedWhenTheArgumentsAreRead) {
  auto parse = [](std::vector<std::string> args, std::string& error) {
    // The program's name takes the place of argv[0]. It goes in before the pointers are collected,
    // because inserting can move the strings.
    args.insert(args.begin(), "harvona");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return harvona::parseArgs(static_cast<int>(argv.size()), argv.data(), error);
  };
  std::string error;
  auto o = parse({"--sandbox-ads", "AdMob.*.fillRate=0.5"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(*o->sandboxAds, "AdMob.*.fillRate=0.5");
  EXPECT_TRUE(parse({"--sandbox-ads", "mine.json"}, error)) << "a file is read when the game starts";
  EXPECT_FALSE(parse({"--sandbox-ads", "AdMob.rewarded.fillRate=2"}, error));
  EXPECT_NE(error.find("--sandbox-ads: 'AdMob.rewarded.fillRate=2': fillRate must be"), std::string::npos) << error;
  EXPECT_FALSE(parse({"--sandbox-ads"}, error));
  EXPECT_NE(error.find("--sandbox-ads"), std::string::npos);
}

}  // namespace
