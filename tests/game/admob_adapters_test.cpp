// The AdMob adapters against the sandbox AdMob: what each request carries, what
// each SDK event does to the adapter and the game, and that no event is handled
// off the main loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "engine/ui/graphic.h"
#include "game/ads/adapters/admob/admob_adapters.h"
#include "game/ads/base/network_initialization.h"
#include "game/ads/config/ad_sequence.h"
#include "game/ads/orvane_ads_mediation.h"
#include "sdks/sandbox/sandbox.h"
#include "support/temp_dir.h"
#include "support/test_world.h"
#include "mediation_rig.h"

using harvona::Orvane::OrvaneAdsData;
using harvona::Orvane::OrvaneAdsMediation;
using harvona::Orvane::Adpater::Admob::AdmobBanner;
using harvona::Orvane::Adpater::Admob::AdmobInterstitial;
using harvona::Orvane::Adpater::Admob::AdmobRewarded;
using harvona::Orvane::Base::NetworkInitialization;
using harvona::Orvane::Base::NetworkType;
using harvona::Orvane::SO::AdSequence;
using testing_support::TestWorld;
using Lines = std::vector<std::string>;
namespace sdk = hv::sdks::admob;
namespace sb = hv::sdks;

namespace {

// Entry 0 holds the interstitial, rewarded and banner settings and entry 1 only the native ad,
// hence the 0 and 1 passed to the Show calls. The banner's size and position come back in the load
// record as SMART_BANNER and BottomRight.
const char* kConfig = R"({"Init": "OnDemad", "logType": "Full", "sequence": [
    {"interstitial": {"sequence": ["Admob"], "failOver": "Admob"},
     "rewarded": {"sequence": ["Admob"], "failOver": "Admob"},
     "banner": {"BannerSize": "SmartBanner", "bannerPosition": "Bottom_Right", "sequence": ["Admob"]}},
    {"nativeAd": {"_enable": true, "sequence": "Admob"}}
  ]})";

// The sandbox and AdSequence are shared by the whole process, so each test resets them. The
// constructor body runs after the members are built, and the destructor body before they are
// destroyed, so the config is unloaded while the world is still alive. The default timings are
// short but not zero, which leaves room to check the state between a request and its answer.
class Admob : public ::testing::Test {
protected:
  Admob() {
    sb::Sandbox::instance().reset();
    AdSequence::Unload();
    sb::Behaviour b;
    b.latency = 0.1;
    b.closeDelay = 1.0;
    b.videoLength = 2.0;
    for (sb::AdFormat f : sb::kAdFormats) sb::Sandbox::instance().setBehaviour("AdMob", f, b);
  }
  ~Admob() override { AdSequence::Unload(); }

  // The controller on `world`, its consent set, started; the sandbox hosted there.
  OrvaneAdsMediation& start(TestWorld& world, NetworkType::Consent consent = NetworkType::Consent::Granted,
                            bool host = true) {
    return mediation_rig::startMediation(world, dir.path(), kConfig, consent, host);
  }
  template <class T>
  T& adapter(int key) {
    // Looked up again on each call, so a test that builds a world per case does not keep an
    // adapter from the previous one.
    return mediation_rig::adapterAt<T>(key);
  }
  AdmobInterstitial& interstitial() { return adapter<AdmobInterstitial>(0); }
  AdmobRewarded& rewarded() { return adapter<AdmobRewarded>(10); }
  std::vector<sb::AdRequestRecord> records(const std::string& op) {
    return sb::Sandbox::instance().requests().find("AdMob", op);
  }
  // Null when no full-screen ad is up, so tests assert on it before reading its id.
  const sb::ScreenAd* fullScreen() { return sb::Sandbox::instance().screen().fullScreenAd(); }
  // Keeps Info lines in the order they were logged, from the creation of the capture or its last
  // clear(). Exact comparisons therefore ignore other severities, and tests that care about errors
  // check those separately.
  Lines infosSince(const hv::LogCapture& log) {
    Lines out;
    for (const auto& l : log.lines())
      if (l.severity == hv::Severity::Info) out.push_back(l.text);
    return out;
  }

  testing_support::TempDir dir{"harvona-admob"};
  TestWorld w;
};

// Repeats the same four requests under each consent and compares the extras that reach the SDK. No
// frame is stepped after the calls, so the load requests must be made within the calls themselves.
TEST_F(Admob, RevokedConsentPutsNpaOnEveryRequestAndTheOthersNone) {
  for (auto consent : {NetworkType::Consent::Granted, NetworkType::Consent::Default, NetworkType::Consent::Revoked}) {
    sb::Sandbox::instance().requests().clear();
    // Drops the config that holds the previous consent, so each round starts from a fresh one.
    AdSequence::Unload();
    {
      // A world of its own per round, destroyed at the end of the block before the next consent is
      // set; the fixture's w stays unused here.
      TestWorld world;
      OrvaneAdsMediation& m = start(world, consent);
      auto& panel = world->createObject("Panel");
      // Asks for the interstitial and the rewarded video; the banner and the native ad are
      // requested by their own Show calls, which makes four loads.
      m.LoadAds();
      m.ShowBanner(0);
      m.ShowNativeAd(1, &panel, nullptr, nullptr, nullptr, nullptr);
      const auto loads = records("load");
      Lines formats;
      for (const auto& r : loads) {
        formats.push_back(r.format);
        const bool npa = r.extras.count("npa") && r.extras.at("npa") == "1";
        EXPECT_EQ(npa, consent == NetworkType::Consent::Revoked) << int(consent) << " " << r.format;
        // Also rules out an "npa" of "0": that would pass the check above, but leaves one extra
        // where none is expected.
        EXPECT_EQ(r.extras.size(), npa ? 1u : 0u);
      }
      // The order of the requests is not part of what is tested, so the formats are sorted before
      // comparing.
      std::sort(formats.begin(), formats.end());
      EXPECT_EQ(formats, (Lines{"banner", "interstitial", "native", "rewarded"})) << int(consent);
      // Each of the four adapters asked the SDK to start; the ad units are AdMob's test units.
      EXPECT_EQ(records("initialize").size(), 4u);
      for (const auto& r : loads) EXPECT_TRUE(r.adUnitId.starts_with("ca-app-pub-3940256099942544/")) << r.adUnitId;
    }
  }
}

TEST_F(Admob, BannerSizesAndPositionsMapToTheSdks) {
  // The mappings need no controller or started SDK, so a bare adapter is enough.
  AdmobBanner banner;
  using P = NetworkType::BannerPosition;
  const std::vector<std::pair<P, sdk::AdPosition>> positions = {
      {P::Top_Center, sdk::AdPosition::Top},         {P::Top_Right, sdk::AdPosition::TopRight},
      {P::Top_Left, sdk::AdPosition::TopLeft},       {P::Bottom_Center, sdk::AdPosition::Bottom},
      {P::Bottom_Right, sdk::AdPosition::BottomRight}, {P::Bottom_Left, sdk::AdPosition::BottomLeft}};
  for (const auto& [ours, theirs] : positions)
    EXPECT_EQ(banner.GetAdPosition<sdk::AdPosition>(ours), theirs) << int(ours);
  EXPECT_EQ(banner.GetAdSize<sdk::AdSize>(NetworkType::BannerSize::SmartBanner).name(), "SMART_BANNER");
  EXPECT_EQ(banner.GetAdSize<sdk::AdSize>(NetworkType::BannerSize::Banner).name(), "BANNER");
}

TEST_F(Admob, ABannerShowsOnlyOnceLoadedAndAReplacedViewIsDestroyed) {
  OrvaneAdsMediation& m = start(w);
  hv::LogCapture log;
  m.ShowBanner(0);
  auto loads = records("load");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].size, "SMART_BANNER");
  EXPECT_EQ(loads[0].position, "BottomRight");
  // Counts what is visible on the sandbox's screen, not what the adapter believes, so a leaked
  // second view would give 2.
  auto bannersShown = [] {
    int n = 0;
    for (const auto& a : sb::Sandbox::instance().screen().ads()) n += a.format == sb::AdFormat::Banner && a.visible;
    return n;
  };
  // No frame has run since the request, so the answer, 0.1 s away, cannot have arrived.
  EXPECT_EQ(bannersShown(), 0);
  ASSERT_TRUE(w.stepUntil([&] { return bannersShown() == 1; }));
  EXPECT_EQ(infosSince(log), Lines{"Admob Banner Loaded and showing Banner"});

  // A second request without a hide: the first view goes, one banner stays.
  m.ShowBanner(0);
  // Read before any frame runs: the old view is destroyed at the request itself, without waiting
  // for the new one to load.
  EXPECT_EQ(records("destroy").size(), 1u);
  // The first banner accounts for one show record, so the second one means the replacement has
  // loaded and is showing.
  ASSERT_TRUE(w.stepUntil([&] { return records("show").size() >= 2; }));
  w.stepFrames(2);
  EXPECT_EQ(bannersShown(), 1);
  m.HideBanner();
  w.stepFrames(2);
  EXPECT_EQ(bannersShown(), 0);
  EXPECT_EQ(records("destroy").size(), 2u);
  m.HideBanner();  // nothing left: no further destroy
  EXPECT_EQ(records("destroy").size(), 2u);

  // Hidden before its load answered: it never appears.
  log.clear();
  m.ShowBanner(0);
  m.HideBanner();
  // Five times the 0.1 s latency, long enough for a late answer to bring the banner up if the hide
  // had not cancelled it.
  w.stepSeconds(0.5);
  EXPECT_EQ(bannersShown(), 0);
  EXPECT_TRUE(infosSince(log).empty());
}

TEST_F(Admob, AFailedBannerLoadLogsTheSdksError) {
  // A fill rate of 0 makes the load fail, and the text set here must reach the log unchanged after
  // the adapter's own prefix.
  sb::Behaviour none;
  none.latency = 0.05;
  none.fillRate = 0;
  none.error = "No fill from the test network";
  sb::Sandbox::instance().setBehaviour("AdMob", sb::AdFormat::Banner, none);
  OrvaneAdsMediation& m = start(w);
  hv::LogCapture log;
  m.ShowBanner(0);
  ASSERT_TRUE(w.stepUntil([&] { return !infosSince(log).empty(); }));
  EXPECT_EQ(infosSince(log), Lines{"Admob Banner failed to load with error: No fill from the test network"});
}

TEST_F(Admob, AnInterstitialIsUsedUpWhenItOpensAndLoadsAgainAfterItClosed) {
  OrvaneAdsMediation& m = start(w);
  hv::LogCapture log;
  m.ShowInterstitialAd(0);  // nothing loaded yet: nothing asked of the SDK
  EXPECT_TRUE(records("show").empty());
  m.LoadAds();
  ASSERT_TRUE(w.stepUntil([&] { return interstitial().isAdLoaded(); }));
  m.ShowInterstitialAd(0);
  // The adapter gives up its loaded state when the ad opens, not when it closes, and this is what
  // makes the next Show call a no-op while the ad is still up.
  ASSERT_TRUE(w.stepUntil([&] { return !interstitial().isAdLoaded(); }));
  ASSERT_NE(fullScreen(), nullptr) << "still on screen, already not loaded";
  m.ShowInterstitialAd(0);  // not loaded: not shown twice
  // Three Show calls so far, but just one reached the SDK: the first came before the load and the
  // third after the ad was used up.
  EXPECT_EQ(records("show").size(), 1u);
  ASSERT_TRUE(sb::Sandbox::instance().screen().skip(fullScreen()->id));
  // The close reaches the adapter through the main loop, so the test steps until its log line
  // appears.
  ASSERT_TRUE(w.stepUntil([&] {
    auto l = infosSince(log);
    return std::find(l.begin(), l.end(), "Admob Interstitial Ad Closed") != l.end();
  }));
  // The next scene load asks again, and a second interstitial shows.
  ASSERT_TRUE(w.loadText(R"({"objects": []})", "Next"));
  ASSERT_TRUE(w.stepUntil([&] { return interstitial().isAdLoaded(); }));
  m.ShowInterstitialAd(0);
  ASSERT_TRUE(w.stepUntil([&] { return !interstitial().isAdLoaded(); }));
  Lines l = infosSince(log);
  // LoadAds and the scene load also fetch a rewarded video, whose lines fall in between at no
  // fixed place, so they are removed before comparing.
  l.erase(std::remove_if(l.begin(), l.end(), [](const std::string& s) { return s.find("Rewarded") != s.npos; }),
          l.end());
  // The list ends with Shown because the second interstitial is still open when the log is read.
  EXPECT_EQ(l, (Lines{"Admob Interstitial Ad Loaded", "Admob Interstitial Ad Shown", "Admob Interstitial Ad Closed",
                      "Admob Interstitial Ad Loaded", "Admob Interstitial Ad Shown"}));
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(Admob, NoFillLeavesNothingToShow) {
  sb::Behaviour none;
  none.latency = 0.05;
  none.fillRate = 0;
  for (sb::AdFormat f : sb::kAdFormats) sb::Sandbox::instance().setBehaviour("AdMob", f, none);
  OrvaneAdsMediation& m = start(w);
  int completed = 0;
  m.OnRewardedAdCompleted.add([&] { ++completed; });
  hv::LogCapture log;
  m.LoadAds();
  // One failure line each from the interstitial and the rewarded video. Either may come first, so
  // they are sorted before comparing.
  ASSERT_TRUE(w.stepUntil([&] { return infosSince(log).size() >= 2; }));
  Lines l = infosSince(log);
  std::sort(l.begin(), l.end());
  EXPECT_EQ(l, (Lines{"Admob Interstitial Ad fail to load", "Admob Rewarded Video fail to load"}));
  // With nothing loaded, both calls must stop in the game's own layer, leaving no show record, no
  // ad on screen and no reward.
  m.ShowInterstitialAd(0);
  m.ShowRewardedAd(0);
  w.stepFrames(5);
  EXPECT_TRUE(records("show").empty());
  EXPECT_EQ(fullScreen(), nullptr);
  EXPECT_EQ(completed, 0);
}

// Both cases run the same steps and differ only in how the video ends. The reward line and the
// completion event must appear together or not at all, while opening and closing are logged either
// way.
TEST_F(Admob, ARewardedVideoPaysTheGameOnlyWhenWatchedToTheEnd) {
  struct Case {
    const char* name;
    bool toTheEnd;
    int completions;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"watched", true, 1,
       {"Admob Rewarded Video Loaded", "Admob Rewarded Video opened", "Admob Rewarded Video giving reward",
        "Admob Rewarded Video Closed"}},
      {"closed early", false, 0,
       {"Admob Rewarded Video Loaded", "Admob Rewarded Video opened", "Admob Rewarded Video Closed"}},
  };
  for (const auto& c : cases) {
    AdSequence::Unload();
    sb::Sandbox::instance().screen().clear();
    TestWorld world;
    OrvaneAdsMediation& m = start(world);
    int loaded = 0, completed = 0;
    m.OnRewardedAdLoaded.add([&] { ++loaded; });
    m.OnRewardedAdCompleted.add([&] { ++completed; });
    hv::LogCapture log;
    m.LoadAds();
    ASSERT_TRUE(world.stepUntil([&] { return rewarded().isAdLoaded(); })) << c.name;
    // The event belongs to the rewarded video alone; the interstitial loaded by the same call must
    // not raise it.
    EXPECT_EQ(loaded, 1);
    m.ShowRewardedAd(0);
    ASSERT_TRUE(world.stepUntil([&] { return fullScreen() != nullptr; })) << c.name;
    // Copied out because the ad it belongs to leaves the screen when it ends.
    const uint64_t id = fullScreen()->id;
    if (c.toTheEnd)
      ASSERT_TRUE(sb::Sandbox::instance().screen().watchToEnd(id));
    else
      ASSERT_TRUE(sb::Sandbox::instance().screen().skip(id));
    ASSERT_TRUE(world.stepUntil([&] { return infosSince(log).size() >= c.lines.size(); })) << c.name;
    // A few more frames give a second reward or a stray line the chance to turn up before the
    // exact comparison.
    world.stepFrames(3);
    Lines l = infosSince(log);
    l.erase(std::remove_if(l.begin(), l.end(), [](const std::string& s) { return s.find("Interstitial") != s.npos; }),
            l.end());
    EXPECT_EQ(l, c.lines) << c.name;
    EXPECT_EQ(completed, c.completions) << c.name;
    // Used up either way: a second press asks the SDK for nothing until the next load.
    EXPECT_FALSE(rewarded().isAdLoaded()) << c.name;
    m.ShowRewardedAd(0);
    EXPECT_EQ(records("show").size(), 1u) << c.name;
    // The show count above expects exactly 1, so the next case has to start from an empty record.
    sb::Sandbox::instance().requests().clear();
  }
}

TEST_F(Admob, ANativeAdFillsTheWidgetsShowsThePanelAndHidingKeepsTheContents) {
  OrvaneAdsMediation& m = start(w);
  auto& panel = w->createObject("Panel");
  auto& icon = w->createObject("Icon", &panel).addComponent<hv::Image>();
  auto& choices = w->createObject("Choices", &panel).addComponent<hv::Image>();
  auto& headline = w->createObject("Headline", &panel).addComponent<hv::Text>();
  auto& action = w->createObject("Action", &panel).addComponent<hv::Text>();
  // Hidden at the start, so the panel can become active only through the ad, once it has loaded.
  panel.setActive(false);
  hv::LogCapture log;
  m.ShowNativeAd(1, &panel, &icon, &choices, &headline, &action);
  // Just the loading line so far: the panel must not open with empty widgets while the answer is
  // pending.
  EXPECT_EQ(infosSince(log), Lines{"Loading Admob Native Ad"});
  EXPECT_FALSE(panel.activeSelf());
  ASSERT_TRUE(w.stepUntil([&] { return panel.activeSelf(); }));
  EXPECT_FALSE(icon.sprite.empty());
  EXPECT_FALSE(choices.sprite.empty());
  EXPECT_FALSE(headline.text.empty());
  EXPECT_FALSE(action.text.empty());
  const Lines filled = {"Loading Admob Native Ad", "Admob Native Ad Loaded", "Showing Admob Native Ad"};
  Lines l = infosSince(log);
  EXPECT_TRUE(std::equal(filled.begin(), filled.end(), l.begin())) << l.size();
  // The four widgets are the ad's views, so the SDK counts what happens to them.
  Lines registered;
  for (const auto& r : sb::Sandbox::instance().requests().all())
    if (r.op.starts_with("register ")) registered.push_back(r.op);
  EXPECT_EQ(registered.size(), 4u);
  // A copy, because headline is a reference to the live widget and comparing it with itself after
  // the hide would always pass.
  const std::string headlineText = headline.text;
  m.HideNativeAd();
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_EQ(headline.text, headlineText);
  EXPECT_EQ(infosSince(log).back(), "Hiding Admob Native Ad");
}

TEST_F(Admob, SdkEventsWaitForTheMainLoop) {
  // No host: the sandbox answers on its own thread, as a real SDK does.
  OrvaneAdsMediation& m = start(w, NetworkType::Consent::Granted, false);
  const auto mainThread = std::this_thread::get_id();
  // A default-constructed id matches no running thread, so the last check also fails if the event
  // is never raised.
  std::thread::id heardOn;
  m.OnRewardedAdLoaded.add([&] { heardOn = std::this_thread::get_id(); });
  m.LoadAds();
  // Well past the SDK's latency, its answers have come on its own thread: without
  // a frame of the main loop nothing has changed.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(interstitial().isAdLoaded());
  EXPECT_FALSE(rewarded().isAdLoaded());
  // Stepping frames is the only thing that changed since the checks above, so the waiting answers
  // were delivered by the main loop.
  ASSERT_TRUE(w.stepUntil([&] { return interstitial().isAdLoaded() && rewarded().isAdLoaded(); }));
  EXPECT_EQ(heardOn, mainThread);
}

}  // namespace
