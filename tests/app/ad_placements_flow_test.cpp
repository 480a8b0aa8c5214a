// The menu's ad placements and the mediation debugger through the real
// executable: the promotion button cycling on real time under a test ad that
// pauses the game, its press opening the link of the picture shown, and the
// debugger's listing, which asks nothing of the networks.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/driver_test.h"

using nlohmann::json;

namespace {

const char* kPromotion = "Canvas/MainMenuPanel/Promotion";

// The link of each promotion picture, as the menu's content pairs them.
const std::map<std::string, std::string> kLinks = {
    {"sprites/promo_tractor", "https://play.google.com/store/apps/details?id=com.harvona.tractors"},
    {"sprites/promo_fields", "https://play.google.com/store/apps/details?id=com.harvona.fields"},
    {"sprites/promo_stars", "https://play.google.com/store/apps/details?id=com.harvona.stars"},
};

class AdPlacementsFlow : public testing_support::DriverTest {
protected:
  std::string picture() { return get(kPromotion, "Image", "sprite"); }
  std::string currentUrl() { return get(kPromotion, "Orvane.IconPromotions", "current_url"); }
  json debugger(const json& extra = json::object()) {
    json c = {{"cmd", "debugger"}};
    c.update(extra);
    return send(c)["debugger"];
  }
  const json* placement(const json& d, int sceneId, const std::string& format) {
    for (const json& p : d["placements"])
      if (p["sceneId"] == sceneId && p["format"] == format) return &p;
    return nullptr;
  }
};

TEST_F(AdPlacementsFlow, ThePromotionCyclesOnRealTimeWhilePausedAndAPressOpensTheLinkShown) {
  launch();
  toMainMenu();
  EXPECT_EQ(picture(), "sprites/promo_tractor");
  EXPECT_EQ(currentUrl(), kLinks.at("sprites/promo_tractor"));
  // A full-screen test ad over the menu stops the game's clock.
  send({{"cmd", "sandbox"}, {"try", "interstitial"}});
  ASSERT_TRUE(stepUntil([&] { return send({{"cmd", "ads"}})["timeScale"] == 0.0; }, 10.0));
  // Wait for a change, then time the next ones from it.
  set(kPromotion, "Image", "sprite", "mark");
  ASSERT_TRUE(stepUntil([&] { return picture() != "mark"; }, 6.0, 0.1));
  for (int change = 0; change < 3; ++change) {
    set(kPromotion, "Image", "sprite", "mark");
    send({{"cmd", "step"}, {"frames", 49}, {"dt", 0.1}});
    ASSERT_EQ(picture(), "mark") << "changed before 5 s of real time, change " << change;
    send({{"cmd", "step"}, {"frames", 1}, {"dt", 0.1}});
    ASSERT_TRUE(kLinks.count(picture())) << picture() << ", change " << change;
    EXPECT_EQ(currentUrl(), kLinks.at(picture()));
  }
  EXPECT_EQ(send({{"cmd", "ads"}})["timeScale"], 0.0) << "the game was not paused throughout";
  closeTestAd();
  const std::string shown = picture();
  click(kPromotion);
  const json requests = send({{"cmd", "services"}})["requests"];
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back()["kind"], "openUrl");
  EXPECT_EQ(requests.back()["detail"], kLinks.at(shown));
}

TEST_F(AdPlacementsFlow, TheDebuggerListsEveryAdapterAndWhyAPlacementWouldPickItsNetworkAndChangesNothing) {
  launch();
  // No network fills an interstitial: the walk of entry 0 must pass each over.
  send({{"cmd", "sandbox"},
        {"option", "AdMob.interstitial.fillRate=0,AudienceNetwork.interstitial.fillRate=0,Vistal.interstitial.fillRate=0"}});
  toMainMenu();
  ASSERT_TRUE(stepUntil([&] { return debugger()["initialized"] == true; }, 5.0));
  step(1.0);  // the loads have answered

  const json before = send({{"cmd", "sandbox"}})["requests"];
  const json adRequestsBefore = send({{"cmd", "services"}})["adRequests"];
  const json d = debugger({{"open", true}});
  EXPECT_EQ(d["open"], true);

  // One row per registry slot, AdMob's four built in and started.
  ASSERT_EQ(d["adapters"].size(), 11u);
  std::map<std::string, json> admob;
  for (const json& a : d["adapters"])
    if (a["network"] == "Admob") admob[a["format"]] = a;
  ASSERT_EQ(admob.size(), 4u);
  for (const auto& [format, a] : admob) {
    EXPECT_TRUE(a["registered"].get<bool>()) << format;
    EXPECT_TRUE(a["initialized"].get<bool>()) << format;
  }
  EXPECT_FALSE(admob["interstitial"]["loaded"].get<bool>());
  EXPECT_NE(admob["interstitial"]["lastError"].get<std::string>(), "");
  EXPECT_GE(admob["interstitial"]["requests"].get<int>(), 1);
  EXPECT_TRUE(admob["rewarded"]["loaded"].get<bool>());
  EXPECT_EQ(admob["rewarded"]["lastError"], "");

  // Entry 0: interstitials walk Admob, AudienceNetwork, then Vistal; rewarded Admob first.
  const json* inter = placement(d, 0, "interstitial");
  ASSERT_NE(inter, nullptr);
  ASSERT_FALSE((*inter)["walk"].empty());
  EXPECT_EQ((*inter)["walk"][0]["network"], "Admob");
  EXPECT_EQ((*inter)["walk"][0]["verdict"], "no ad loaded");
  for (const json& c : (*inter)["walk"]) EXPECT_NE(c["verdict"], "picked") << c.dump();
  EXPECT_EQ((*inter)["picked"], "");
  const json* rewarded = placement(d, 0, "rewarded");
  ASSERT_NE(rewarded, nullptr);
  EXPECT_EQ((*rewarded)["picked"], "Admob");
  EXPECT_EQ((*rewarded)["walk"][0]["verdict"], "picked");

  // Drawn over the menu, and nothing asked of the networks or the layer.
  EXPECT_TRUE(send({{"cmd", "drawn"}, {"text", d["lines"][0]}}).value("ok", false));
  debugger({{"open", false}});
  EXPECT_EQ(send({{"cmd", "sandbox"}})["requests"], before);
  EXPECT_EQ(send({{"cmd", "services"}})["adRequests"], adRequestsBefore);
  EXPECT_EQ(debugger()["open"], false);
  // The window's key does the same.
  send({{"cmd", "key"}, {"key", "Tab"}});
  send({{"cmd", "step"}, {"frames", 3}});
  EXPECT_EQ(debugger()["open"], true);
  EXPECT_TRUE(active("MediationDebugger"));
}

// The pause dialog's native ad shows the network's headline on its one line, clear
// of the call to action under it, at each screen shape.
TEST_F(AdPlacementsFlow, ThePauseDialogsNativeAdKeepsItsHeadlineInsideItsLine) {
  launch();
  toMainMenu();
  startLevel(0, 0);
  const std::string panel = "Canvas/PauseDialog/NativeAd/Panel";
  click("Canvas/HUD/PauseButton");
  step(0.1);
  closeTestAd();
  ASSERT_TRUE(stepUntil([&] { return active(panel); }, 30.0, 0.25));
  const std::string headline = get(panel + "/Headline", "Text", "text");
  ASSERT_GE(headline.size(), 20u);  // as long as a network's headline may be
  for (auto [w, h] : {std::pair{1280, 720}, {2340, 1080}, {1024, 768}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    send({{"cmd", "window"}, {"width", w}, {"height", h}});
    step(1.0 / 60);
    const json line = send({{"cmd", "where"}, {"path", panel + "/Headline"}});
    const json ink = send({{"cmd", "drawn"}, {"text", headline}});
    const json action = send({{"cmd", "drawn"}, {"path", panel + "/CallToAction"}});
    const double lineTop = line["y"].get<double>() - line["height"].get<double>() / 2;
    const double lineBottom = line["y"].get<double>() + line["height"].get<double>() / 2;
    EXPECT_GE(ink["top"].get<double>(), lineTop - 1);
    EXPECT_LE(ink["top"].get<double>() + ink["height"].get<double>(), lineBottom + 1);
    EXPECT_LE(ink["top"].get<double>() + ink["height"].get<double>(), action["top"].get<double>());
  }
}

}  // namespace
