// The Audience Network adapters against the sandbox Audience Network: where
// the banner's arithmetic puts it, what each SDK event does to the adapter and
// the game, and that a closed rewarded video pays whatever was watched.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "game/ads/adapters/audience_network/audience_network_adapters.h"
#include "game/ads/base/network_initialization.h"
#include "game/ads/config/ad_sequence.h"
#include "game/ads/orvane_ads_mediation.h"
#include "sdks/sandbox/sandbox.h"
#include "support/temp_dir.h"
#include "support/test_world.h"
#include "mediation_rig.h"

using harvona::Orvane::OrvaneAdsMediation;
using harvona::Orvane::Adpater::AudienceNetwork::AudienceNetworkBanner;
using harvona::Orvane::Adpater::AudienceNetwork::AudienceNetworkInterstitial;
using harvona::Orvane::Adpater::AudienceNetwork::AudienceNetworkRewarded;
using harvona::Orvane::Base::NetworkInitialization;
using harvona::Orvane::Base::NetworkType;
using harvona::Orvane::SO::AdSequence;
using testing_support::TestWorld;
using Lines = std::vector<std::string>;
using P = NetworkType::BannerPosition;
namespace sdk = hv::sdks::audience_network;
namespace sb = hv::sdks;

namespace {

// Each format lists one network, and the two full-screen formats name that same network as
// failOver, so what a test requests comes back to the adapters under test. Top_Right with the
// Banner size is what later puts the drawn banner at x 220.
const char* kConfig = R"({"Init": "OnDemad", "logType": "Full", "sequence": [
    {"interstitial": {"sequence": ["AudienceNetwork"], "failOver": "AudienceNetwork"},
     "rewarded": {"sequence": ["AudienceNetwork"], "failOver": "AudienceNetwork"},
     "banner": {"BannerSize": "Banner", "bannerPosition": "Top_Right", "sequence": ["AudienceNetwork"]}}
  ]})";

class AudienceNetwork : public ::testing::Test {
protected:
  // The sandbox and AdSequence are process-wide, while gtest builds a new fixture for each test,
  // so both are cleared here before anything is set up. The timings matter further down: tests
  // wait past the 1 s closeDelay before closing an ad, and the 5 s video separates the 2 s case
  // from the 5.5 s ones.
  AudienceNetwork() {
    sb::Sandbox::instance().reset();
    AdSequence::Unload();
    sb::Behaviour b;
    b.latency = 0.1;
    b.closeDelay = 1.0;
    b.videoLength = 5.0;
    for (sb::AdFormat f : sb::kAdFormats) sb::Sandbox::instance().setBehaviour(sdk::kNetwork, f, b);
  }
  ~AudienceNetwork() override { AdSequence::Unload(); }

  // The world is a parameter so that the rewarded test can start a new one for each case instead
  // of using w.
  OrvaneAdsMediation& start(TestWorld& world) {
    return mediation_rig::startMediation(world, dir.path(), kConfig, NetworkType::Consent::Granted);
  }
  // The keys are 2 for the interstitial, 12 for the rewarded video and 22 for the banner, as the
  // registry test confirms; T has to be the type that belongs to the key.
  template <class T>
  T& adapter(int key) {
    return mediation_rig::adapterAt<T>(key);
  }
  // Returns its own vector, so a result kept in a variable does not grow as later requests are
  // recorded.
  std::vector<sb::AdRequestRecord> records(const std::string& op) {
    return sb::Sandbox::instance().requests().find(sdk::kNetwork, op);
  }
  // Null while nothing covers the screen, so tests wait for a non-null result before they read a
  // field, and ask again after stepping.
  const sb::ScreenAd* fullScreen() { return sb::Sandbox::instance().screen().fullScreenAd(); }
  // A banner that exists but is not visible counts as none here; the test for a second request
  // counts the screen's list itself for that reason.
  const sb::ScreenAd* banner() {
    for (const auto& a : sb::Sandbox::instance().screen().ads())
      if (a.format == sb::AdFormat::Banner && a.visible) return &a;
    return nullptr;
  }
  // Keeps the order of logging, which lets tests compare whole sequences. Warnings and errors are
  // dropped, so a test that cares about errors asks the capture directly.
  static Lines infos(const hv::LogCapture& log) {
    Lines out;
    for (const auto& l : log.lines())
      if (l.severity == hv::Severity::Info) out.push_back(l.text);
    return out;
  }
  static bool has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // Declared before w, so the directory outlives the world: members are destroyed in reverse
  // order.
  testing_support::TempDir dir{"harvona-audience-network"};
  TestWorld w;
};

// Traced for 1080 pixels: half is 540, less 320 leaves 220 for the right, and less another 160
// gives 60 for the centre; the left is 0. At 640 the same steps give 320, 0 and then -160.
TEST_F(AudienceNetwork, BannerOffsetsSubtract320InWholeNumbersThen160) {
  start(w);
  struct Case {
    int screenWidth;
    P position;
    sdk::AdPosition pos;
    double x;
  };
  // 1081 pixels halve to 540 as 1080 do.
  const std::vector<Case> cases = {
      {1080, P::Top_Right, sdk::AdPosition::TOP, 220},     {1080, P::Top_Center, sdk::AdPosition::TOP, 60},
      {1080, P::Top_Left, sdk::AdPosition::TOP, 0},        {1080, P::Bottom_Right, sdk::AdPosition::BOTTOM, 220},
      {1080, P::Bottom_Center, sdk::AdPosition::BOTTOM, 60}, {1080, P::Bottom_Left, sdk::AdPosition::BOTTOM, 0},
      {1081, P::Top_Right, sdk::AdPosition::TOP, 220},     {1081, P::Top_Center, sdk::AdPosition::TOP, 60},
      {1081, P::Bottom_Left, sdk::AdPosition::BOTTOM, 0},
      // A narrow screen puts a centred banner off its left edge: the numbers stand.
      {640, P::Top_Center, sdk::AdPosition::TOP, -160},    {641, P::Bottom_Right, sdk::AdPosition::BOTTOM, 0},
  };
  for (const auto& c : cases) {
    // The width is set before the banner is made and asked, and each case gets a new banner, so no
    // case depends on the one before.
    w->services.setScreenSize(c.screenWidth, 1920);
    AudienceNetworkBanner banner;
    banner.bannerSize = NetworkType::BannerSize::Banner;
    const auto v = banner.GetAdPosition(c.position);
    EXPECT_EQ(v.pos, c.pos) << c.screenWidth << " " << int(c.position);
    EXPECT_EQ(v.width, 320.0) << c.screenWidth << " " << int(c.position);
    EXPECT_EQ(v.xposition, c.x) << c.screenWidth << " " << int(c.position);
  }
  // A value outside the positions: custom, at 0, with no width.
  AudienceNetworkBanner banner;
  const auto custom = banner.GetAdPosition(static_cast<P>(99));
  EXPECT_EQ(custom.pos, sdk::AdPosition::CUSTOM);
  EXPECT_EQ(custom.width, 0.0);
  EXPECT_EQ(custom.xposition, 0.0);
}

TEST_F(AudienceNetwork, ASmartBannerHasTheSdksScreenWidthAndNoOffset) {
  start(w);
  w->services.setScreenSize(1080, 720);
  AudienceNetworkBanner banner;
  banner.bannerSize = NetworkType::BannerSize::SmartBanner;
  // The first check ties the adapter to the SDK's own figure and the next pins that figure to a
  // number, so the two cannot drift together unnoticed.
  EXPECT_EQ(banner.GetAdSize(NetworkType::BannerSize::SmartBanner), sdk::AdUtility::Width());
  EXPECT_EQ(sdk::AdUtility::Width(), 540.0);  // 1080 pixels at 2 pixels a point (720 high is 360 points)
  EXPECT_EQ(banner.GetAdSize(static_cast<NetworkType::BannerSize>(7)), 0.0);
  // At this width a fixed banner at the right would sit at 220; the smart one already fills the
  // 540 points, so all six positions give 0.
  for (P p : {P::Top_Center, P::Top_Right, P::Top_Left, P::Bottom_Center, P::Bottom_Right, P::Bottom_Left}) {
    const auto v = banner.GetAdPosition(p);
    EXPECT_EQ(v.width, 540.0) << int(p);
    EXPECT_EQ(v.xposition, 0.0) << int(p);
  }
}

TEST_F(AudienceNetwork, ALoadedBannerIsDrawnWhereItsArithmeticSaysAndHidingDisposesIt) {
  OrvaneAdsMediation& m = start(w);
  w->services.setScreenSize(1080, 720);
  auto& a = adapter<AudienceNetworkBanner>(22);
  a.HideAd();  // before any load: nothing to dispose
  EXPECT_TRUE(records("destroy").empty());
  // Capturing starts after the mediation has, so the first Info line can be expected to be the
  // banner's load.
  hv::LogCapture log;
  m.ShowBanner(0);
  ASSERT_TRUE(w.stepUntil([&] { return banner() != nullptr; }));
  EXPECT_EQ(banner()->position, "Top");
  EXPECT_TRUE(banner()->placedAtX);
  // 1080 / 2 - 320, from the Top_Right in kConfig. The position string names only the edge; the
  // side is carried by x.
  EXPECT_EQ(banner()->x, 220.0);
  EXPECT_EQ(banner()->width, 320);
  EXPECT_EQ(banner()->height, 50);
  // The view was tied to the controller's object before it loaded.
  const auto registered = records("register");
  ASSERT_EQ(registered.size(), 3u);  // interstitial, rewarded video, banner view
  for (const auto& r : registered) EXPECT_EQ(r.extras.at("object"), "Ads");
  ASSERT_TRUE(w.stepUntil([&] { return has(infos(log), "Audience Network Banner Impression Logged"); }));
  EXPECT_EQ(infos(log)[0], "Audience Network Banner Loaded");
  ASSERT_TRUE(sb::Sandbox::instance().screen().click(banner()->id));
  ASSERT_TRUE(w.stepUntil([&] { return has(infos(log), "Audience Network Banner Clicked"); }));

  // A second request without a hide: the first view goes, one banner stays.
  m.ShowBanner(0);
  // No frame is stepped after ShowBanner, so this shows that the old view is disposed during the
  // call and not when its replacement loads.
  EXPECT_EQ(records("destroy").size(), 1u);
  ASSERT_TRUE(w.stepUntil([&] { return records("show").size() >= 2; }));
  int shown = 0;
  for (const auto& ad : sb::Sandbox::instance().screen().ads()) shown += ad.format == sb::AdFormat::Banner;
  EXPECT_EQ(shown, 1);

  m.HideBanner();
  // One from the second request and one from this hide, again without a frame in between.
  EXPECT_EQ(records("destroy").size(), 2u);
  EXPECT_EQ(banner(), nullptr);
  // The field keeps the disposed view until the next load; a second hide disposes nothing more.
  EXPECT_TRUE(a.adView.has_value());
  m.HideBanner();
  EXPECT_EQ(records("destroy").size(), 2u);
}

TEST_F(AudienceNetwork, AFailedLoadOnlyLogsTheSdksError) {
  // Replaces the fixture's behaviour for each format before the mediation starts, so no load in
  // this test can fill.
  sb::Behaviour none;
  none.latency = 0.05;
  none.fillRate = 0;
  none.error = "No fill";
  for (sb::AdFormat f : sb::kAdFormats) sb::Sandbox::instance().setBehaviour(sdk::kNetwork, f, none);
  OrvaneAdsMediation& m = start(w);
  hv::LogCapture log;
  m.LoadAds();
  m.ShowBanner(0);
  ASSERT_TRUE(w.stepUntil([&] { return infos(log).size() >= 3; }));
  Lines l = infos(log);
  // The three formats may fail in any order, so the lines are sorted and the expected list is
  // written in sorted order. The texts are matched exactly, down to the missing space after the
  // interstitial's colon.
  std::sort(l.begin(), l.end());
  EXPECT_EQ(l, (Lines{"Audience Network Banner failed to Load with error: No fill",
                      "Audience Network Rewarded Video fail to load with error: No fill",
                      "Interstitial ad failed to load with error:No fill"}));
  // With nothing loaded, both calls must end without a show request; the three frames give a late
  // one time to appear.
  m.ShowInterstitialAd(0);
  m.ShowRewardedAd(0);
  w.stepFrames(3);
  EXPECT_TRUE(records("show").empty());
  EXPECT_EQ(banner(), nullptr);
  // A failed load is logged as Info, so it leaves no error behind.
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(AudienceNetwork, TheRegistryFindsTheThreeAdaptersAndTheSdkStartsOnceForThem) {
  OrvaneAdsMediation& m = start(w);
  EXPECT_TRUE(AdSequence::ValidateAudienceNetwork());
  EXPECT_EQ(m.initializedInterstitialAds(), (std::vector<int>{2}));
  EXPECT_EQ(m.initializedRewardedAds(), (std::vector<int>{12}));
  EXPECT_EQ(m.initializedBannerAds(), (std::vector<int>{22}));
  // Starting alone brings the SDK up: nothing has been loaded or shown yet.
  EXPECT_EQ(records("initialize").size(), 1u);
  EXPECT_TRUE(sdk::AudienceNetworkAds::IsInitialized());
}

TEST_F(AudienceNetwork, AnInterstitialReadsLoadedUntilItCloses) {
  OrvaneAdsMediation& m = start(w);
  hv::LogCapture log;
  m.LoadAds();
  auto& a = adapter<AudienceNetworkInterstitial>(2);
  ASSERT_TRUE(w.stepUntil([&] { return a.isAdLoaded(); }));
  m.ShowInterstitialAd(0);
  ASSERT_TRUE(w.stepUntil([&] { return fullScreen() != nullptr; }));
  EXPECT_EQ(fullScreen()->network, "AudienceNetwork");
  w.stepFrames(3);
  EXPECT_TRUE(a.isAdLoaded()) << "on screen, still loaded";
  // Goes past the 1 s closeDelay before asking the screen to close the ad.
  w.stepSeconds(1.1);
  ASSERT_TRUE(sb::Sandbox::instance().screen().close(fullScreen()->id));
  ASSERT_TRUE(w.stepUntil([&] { return !a.isAdLoaded(); }));
  // LoadAds also loads the rewarded video, so its lines are taken out before the interstitial's
  // sequence is compared.
  Lines l = infos(log);
  l.erase(std::remove_if(l.begin(), l.end(), [](const std::string& s) { return s.find("Rewarded") != s.npos; }),
          l.end());
  EXPECT_EQ(l, (Lines{"Interstitial ad loaded.", "Interstitial ad logged impression.", "Interstitial ad did close."}));
}

TEST_F(AudienceNetwork, ARewardedVideoPaysWhenClosedWhateverWasWatchedOrTheServerSaid) {
  struct Case {
    const char* name;
    double watched;  // seconds before the player closes it; the video lasts 5
    bool checkPasses;
    Lines lines;
  };
  const Lines closed = {"Audience Network Rewarded Video Closed"};
  // At 2 s the 5 s video has not finished, so no S2S line is expected in either form. At 5.5 s it
  // has, and rewardCheck decides which of the two appears, before the close line.
  const std::vector<Case> cases = {
      {"closed after 2 s", 2.0, true, {"Audience Network Rewarded Video Loaded",
                                        "Audience Network Rewarded Video log impression",
                                        "Audience Network Rewarded Video Closed"}},
      {"watched, check passed", 5.5, true, {"Audience Network Rewarded Video Loaded",
                                             "Audience Network Rewarded Video log impression",
                                             "Audience Network Rewarded Video Succeed S2S",
                                             "Audience Network Rewarded Video Closed"}},
      {"watched, check failed", 5.5, false, {"Audience Network Rewarded Video Loaded",
                                              "Audience Network Rewarded Video log impression",
                                              "Audience Network Rewarded Video ad failed to finish S2S",
                                              "Audience Network Rewarded Video Closed"}},
  };
  for (const auto& c : cases) {
    // The cases share one fixture, so what its constructor cleared once has to be cleared by hand
    // for each: the config and the screen here, the recorded requests at the end of the loop.
    AdSequence::Unload();
    sb::Sandbox::instance().screen().clear();
    // Read back and changed in one field, which keeps the latency and video length set by the
    // fixture.
    sb::Behaviour b = sb::Sandbox::instance().behaviour(sdk::kNetwork, sb::AdFormat::Rewarded);
    b.rewardCheck = c.checkPasses;
    sb::Sandbox::instance().setBehaviour(sdk::kNetwork, sb::AdFormat::Rewarded, b);
    TestWorld world;
    OrvaneAdsMediation& m = start(world);
    int loaded = 0, completed = 0;
    m.OnRewardedAdLoaded.add([&] { ++loaded; });
    m.OnRewardedAdCompleted.add([&] { ++completed; });
    hv::LogCapture log;
    m.LoadAds();
    auto& a = adapter<AudienceNetworkRewarded>(12);
    ASSERT_TRUE(world.stepUntil([&] { return a.isAdLoaded(); })) << c.name;
    EXPECT_EQ(loaded, 1) << c.name;
    m.ShowRewardedAd(0);
    ASSERT_TRUE(world.stepUntil([&] { return fullScreen() != nullptr; })) << c.name;
    world.stepSeconds(c.watched);
    ASSERT_TRUE(sb::Sandbox::instance().screen().close(fullScreen()->id)) << c.name;
    ASSERT_TRUE(world.stepUntil([&] { return has(infos(log), closed[0]); })) << c.name;
    // The extra frames come after the close line, so a second completion or a late log line would
    // still be caught below.
    world.stepFrames(3);
    Lines l = infos(log);
    l.erase(std::remove_if(l.begin(), l.end(), [](const std::string& s) { return s.find("Interstitial") != s.npos; }),
            l.end());
    EXPECT_EQ(l, c.lines) << c.name;
    // Exactly one in all three cases, including the 2 s close and the failed check: completion
    // follows the close, not the S2S result.
    EXPECT_EQ(completed, 1) << c.name;
    EXPECT_FALSE(a.isAdLoaded()) << c.name;
    sb::Sandbox::instance().requests().clear();
  }
}

}  // namespace
