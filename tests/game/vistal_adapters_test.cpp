// The Vistal adapters against the sandbox Vistal: the consent handed over once
// per network, the rewarded listener that hears every placement and pays only
// for its own Finished view, the interstitial's logged readiness in the
// controller's walk, the banner's options, and the waterfall from AdMob to Vistal.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "game/ads/adapters/vistal/vistal_adapters.h"
#include "game/ads/base/network_initialization.h"
#include "game/ads/config/ad_sequence.h"
#include "game/ads/orvane_ads_mediation.h"
#include "sdks/sandbox/sandbox.h"
#include "support/temp_dir.h"
#include "support/test_world.h"
#include "mediation_rig.h"

using harvona::Orvane::OrvaneAdsMediation;
using harvona::Orvane::Adpater::VistalAds::VistalBanner;
using harvona::Orvane::Adpater::VistalAds::VistalInterstitial;
using harvona::Orvane::Adpater::VistalAds::VistalRewarded;
using harvona::Orvane::Base::NetworkInitialization;
using harvona::Orvane::Base::NetworkType;
using harvona::Orvane::SO::AdSequence;
using testing_support::TestWorld;
using Lines = std::vector<std::string>;
namespace vs = hv::sdks::vistal;
namespace sb = hv::sdks;

namespace {

const char* kIds = R"("adIds": {"vistalAdsIds": {"AppId": "5107263", "InterstitialPlacementID": "Interstitial_Android",
    "BannerPlacementID": "Banner_Android", "RewardedPlacementID": "Rewarded_Android"}})";

// Vistal alone in every kind, but for AdMob as the interstitial's fail-over.
const std::string kVistalOnly = std::string(R"({"Init": "OnDemad", "logType": "Full", )") + kIds + R"(, "sequence": [
    {"interstitial": {"sequence": ["Vistal"], "failOver": "Admob"},
     "rewarded": {"sequence": ["Vistal"], "failOver": "Vistal"},
     "banner": {"bannerPosition": "Bottom_Left", "sequence": ["Vistal"], "failOver": "Vistal"}}]})";

// The game's waterfall: AdMob first, Vistal behind it.
const std::string kWaterfall = std::string(R"({"Init": "OnDemad", "logType": "Full", )") + kIds + R"(, "sequence": [
    {"interstitial": {"sequence": ["Admob"], "failOver": "Vistal"},
     "rewarded": {"sequence": ["Admob", "Vistal"], "failOver": "Admob"}}]})";

// The sandbox and AdSequence are process-wide, so the constructor clears both before each test and
// the destructor unloads the sequence again. Without that, recorded requests or a cached
// configuration from one test would be seen by the next.
class Vistal : public ::testing::Test {
protected:
  Vistal() {
    sb::Sandbox::instance().reset();
    AdSequence::Unload();
    sb::Behaviour b;
    // The close delay of 1 s is shorter than the 2 s video, which leaves a window in which an ad
    // can be closed before it has been watched to the end.
    b.latency = 0.1;
    b.closeDelay = 1.0;
    b.videoLength = 2.0;
    for (const char* n : {"Vistal", "AdMob"})
      for (sb::AdFormat f : sb::kAdFormats) sb::Sandbox::instance().setBehaviour(n, f, b);
  }
  ~Vistal() override { AdSequence::Unload(); }

  OrvaneAdsMediation& start(TestWorld& world, NetworkType::Consent consent = NetworkType::Consent::Default,
                            const std::string& config = kVistalOnly) {
    return mediation_rig::startMediation(world, dir.path(), config, consent);
  }
  // Fetches a started adapter by its key in the mediation's network table. The tests use 1 for the
  // interstitial, 11 for the rewarded video and 21 for the banner; start() must have run first.
  template <class T>
  T& adapter(int key) {
    return mediation_rig::adapterAt<T>(key);
  }
  VistalRewarded& rewarded() { return adapter<VistalRewarded>(11); }
  std::vector<sb::AdRequestRecord> records(const std::string& op, const std::string& network = "Vistal") {
    return sb::Sandbox::instance().requests().find(network, op);
  }
  const sb::ScreenAd* fullScreen() { return sb::Sandbox::instance().screen().fullScreenAd(); }
  // Keeps only Info lines, in order, so exact comparisons are not upset by warnings or errors.
  // Errors are checked separately through log.errors().
  static Lines infos(const hv::LogCapture& log) {
    Lines out;
    for (const auto& l : log.lines())
      if (l.severity == hv::Severity::Info) out.push_back(l.text);
    return out;
  }
  static bool has(const hv::LogCapture& log, const std::string& line) {
    const Lines l = infos(log);
    return std::find(l.begin(), l.end(), line) != l.end();
  }

  testing_support::TempDir dir{"harvona-vistal"};
  TestWorld w;
};

TEST_F(Vistal, TheFirstAdapterStartedHandsOverTheConsentOnce) {
  struct Case {
    NetworkType::Consent consent;
    std::vector<std::map<std::string, std::string>> metadata;
  };
  // Granted and Revoked each yield one metadata record, "true" or "false". Default yields none at
  // all, so an undecided player is not reported as having refused.
  const Case cases[] = {
      {NetworkType::Consent::Granted, {{{"gdpr.consent", "true"}}}},
      {NetworkType::Consent::Revoked, {{{"gdpr.consent", "false"}}}},
      {NetworkType::Consent::Default, {}},
  };
  for (const Case& c : cases) {
    // Each case needs an empty request log and a fresh sequence, as the expected single
    // "initialize" would otherwise add up to two and three in the later cases.
    sb::Sandbox::instance().reset();
    AdSequence::Unload();
    TestWorld world;
    start(world, c.consent);
    // Three Vistal adapters started; the SDK was initialised by the first, with the game id.
    for (int key : {1, 11, 21}) EXPECT_NE(NetworkInitialization::dictionaryNetworks().at(key), nullptr) << key;
    const auto inits = records("initialize");
    ASSERT_EQ(inits.size(), 1u) << int(c.consent);
    EXPECT_EQ(inits[0].adUnitId, "5107263");
    std::vector<std::map<std::string, std::string>> metadata;
    for (const auto& r : records("metadata")) metadata.push_back(r.extras);
    EXPECT_EQ(metadata, c.metadata) << int(c.consent);
    // The unfiltered log keeps requests in the order they were made, so the index of the first
    // record with a given op can be compared to establish which call came first.
    const auto all = sb::Sandbox::instance().requests().all();
    if (!c.metadata.empty()) {
      auto first = [&](const char* op) {
        return std::find_if(all.begin(), all.end(), [&](const auto& r) { return r.op == op; }) - all.begin();
      };
      EXPECT_LT(first("initialize"), first("metadata")) << "consent follows the initialisation";
    }
  }
}

TEST_F(Vistal, TheRewardedListenerHearsEveryPlacementAndPaysOnlyItsOwnFinish) {
  start(w);
  VistalRewarded& r = rewarded();
  ASSERT_EQ(r.placementID, "Rewarded_Android");
  int completed = 0;
  bool loadAskedBeforeCompletion = false;
  bool notLoadedAtCompletion = false;
  // The state is sampled inside the callback because the order matters: when the reward is paid,
  // the next load must already have been requested and the used video must no longer count as
  // loaded. Checking after the event could not tell the order.
  auto token = VistalRewarded::OnAdCompleted.add([&] {
    ++completed;
    loadAskedBeforeCompletion = !records("load").empty();
    notLoadedAtCompletion = !r.isAdLoaded();
  });
  using R = vs::ShowResult;
  struct Case {
    const char* name;
    bool loadedBefore;
    std::function<void()> event;
    bool loadedAfter;
    int completions;
    size_t loads;
    Lines lines;
  };
  // The rows separate three effects. Skipped and Failed are logged for any placement, the loaded
  // flag is changed only by the adapter's own placement, and payment with a reload needs both the
  // own placement and Finished. A finished interstitial therefore leaves no trace here.
  const std::vector<Case> cases = {
      {"ready, own placement", false, [&] { r.OnVistalAdsReady("Rewarded_Android"); }, true, 0, 0,
       {"VistalAds Rewarded Ad Available"}},
      {"ready, the interstitial's", false, [&] { r.OnVistalAdsReady("Interstitial_Android"); }, false, 0, 0, {}},
      {"an interstitial skipped", true, [&] { r.OnVistalAdsDidFinish("Interstitial_Android", R::Skipped); }, true, 0,
       0, {"VistalAds Rewarded Ad Skipped"}},
      {"an interstitial failed", true, [&] { r.OnVistalAdsDidFinish("Interstitial_Android", R::Failed); }, true, 0, 0,
       {"VistalAds Rewarded Ad Failed to Complete"}},
      {"an interstitial finished", true, [&] { r.OnVistalAdsDidFinish("Interstitial_Android", R::Finished); }, true, 0,
       0, {}},
      {"own skipped: used up, unpaid", true, [&] { r.OnVistalAdsDidFinish("Rewarded_Android", R::Skipped); }, false, 0,
       0, {"VistalAds Rewarded Ad Skipped"}},
      {"own finished: reload, then pay", true, [&] { r.OnVistalAdsDidFinish("Rewarded_Android", R::Finished); }, false,
       1, 1, {"VistalAds Rewarded Ad Completed"}},
      {"an error", true, [&] { r.OnVistalAdsDidError("No fill"); }, true, 0, 0, {"VistalAds Rewarded Ad Error: No fill"}},
      {"a start", true, [&] { r.OnVistalAdsDidStart("Rewarded_Android"); }, true, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag is written directly so that each row starts from its own state, whatever the row
    // before left behind.
    r._isAdLoaded = c.loadedBefore;
    completed = 0;
    loadAskedBeforeCompletion = notLoadedAtCompletion = false;
    // Cleared for each row, so the load count covers this one event; the LogCapture created next
    // does the same for the log lines.
    sb::Sandbox::instance().requests().clear();
    hv::LogCapture log;
    c.event();
    EXPECT_EQ(r.isAdLoaded(), c.loadedAfter);
    EXPECT_EQ(completed, c.completions);
    EXPECT_EQ(records("load").size(), c.loads);
    EXPECT_EQ(infos(log), c.lines);
    if (c.completions) {
      EXPECT_TRUE(loadAskedBeforeCompletion);
      EXPECT_TRUE(notLoadedAtCompletion);
    }
  }
  // OnAdCompleted is static while the callback holds references to this test's local variables, so
  // it must be removed before they go out of scope.
  VistalRewarded::OnAdCompleted.remove(token);
}

TEST_F(Vistal, ASkippedInterstitialIsHeardByTheRewardedListener) {
  OrvaneAdsMediation& m = start(w);
  m.LoadAds();
  // Both ads must be ready first: the interstitial so that it can be shown, and the video so that
  // the final check can prove it survived the other placement's skip.
  ASSERT_TRUE(w.stepUntil([&] { return rewarded().isAdLoaded() && vs::Advertisement::IsReady("Interstitial_Android"); }));
  hv::LogCapture log;
  m.ShowInterstitialAd(0);
  ASSERT_NE(fullScreen(), nullptr);
  EXPECT_EQ(fullScreen()->adUnitId, "Interstitial_Android");
  ASSERT_TRUE(sb::Sandbox::instance().screen().skip(fullScreen()->id));
  ASSERT_TRUE(w.stepUntil([&] { return has(log, "VistalAds Rewarded Ad Skipped"); }));
  EXPECT_TRUE(rewarded().isAdLoaded()) << "another placement's skip leaves the video loaded";
}

TEST_F(Vistal, EveryReadinessQueryOfTheInterstitialLogs) {
  OrvaneAdsMediation& m = start(w);
  hv::LogCapture log;
  m.ShowInterstitialAd(0);  // nothing loaded: the walk asks and logs
  // Exactly one line is expected, so showing with nothing loaded asks the adapter once, and the
  // empty "show" record confirms that the request never reached the SDK.
  EXPECT_EQ(infos(log), Lines{"Vistal Ads Interstitial not Loaded"});
  EXPECT_TRUE(records("show").empty());
  m.LoadAds();
  ASSERT_TRUE(w.stepUntil([&] { return vs::Advertisement::IsReady("Interstitial_Android"); }));
  // Drops everything logged during loading, so that the single line checked next comes from the
  // explicit isAdLoaded() call.
  log.clear();
  auto& interstitial = adapter<VistalInterstitial>(1);
  EXPECT_TRUE(interstitial.isAdLoaded());
  EXPECT_EQ(infos(log), Lines{"Vistal Ads Interstitial Loaded"});
  m.ShowInterstitialAd(0);
  ASSERT_EQ(records("show").size(), 1u);
  EXPECT_EQ(records("show")[0].adUnitId, "Interstitial_Android");
  EXPECT_FALSE(interstitial.isAdLoaded()) << "readiness is the SDK's: used up by the show";
}

TEST_F(Vistal, TheBannerLoadsAtItsPositionShowsAndIsDestroyedByHide) {
  OrvaneAdsMediation& m = start(w);
  auto& banner = adapter<VistalBanner>(21);
  using P = NetworkType::BannerPosition;
  const std::pair<P, vs::BannerPosition> positions[] = {
      {P::Top_Center, vs::BannerPosition::TOP_CENTER},       {P::Top_Right, vs::BannerPosition::TOP_RIGHT},
      {P::Top_Left, vs::BannerPosition::TOP_LEFT},           {P::Bottom_Center, vs::BannerPosition::BOTTOM_CENTER},
      {P::Bottom_Right, vs::BannerPosition::BOTTOM_RIGHT}, {P::Bottom_Left, vs::BannerPosition::BOTTOM_LEFT}};
  for (const auto& [ours, theirs] : positions)
    EXPECT_EQ(banner.GetAdPosition<vs::BannerPosition>(ours), theirs) << int(ours);

  hv::LogCapture log;
  m.ShowBanner(0);
  // No LoadAds call precedes this: ShowBanner itself makes the load request. Its position comes
  // from Bottom_Left in the configuration.
  ASSERT_EQ(records("load").size(), 1u);
  EXPECT_EQ(records("load")[0].position, "BOTTOM_LEFT");
  EXPECT_EQ(records("load")[0].adUnitId, "Banner_Android");
  ASSERT_TRUE(w.stepUntil([&] { return has(log, "Showing Vistal Ads Banner"); }));
  EXPECT_EQ(infos(log), (Lines{"Vistal Ads Banner load successful", "Showing Vistal Ads Banner"}));
  ASSERT_EQ(sb::Sandbox::instance().screen().ads().size(), 1u);
  // The same corner appears in two spellings, "BOTTOM_LEFT" in the load request and "BottomLeft"
  // for the ad on screen, so the two strings are not interchangeable.
  EXPECT_EQ(sb::Sandbox::instance().screen().ads()[0].position, "BottomLeft");
  ASSERT_TRUE(sb::Sandbox::instance().screen().click(sb::Sandbox::instance().screen().ads()[0].id));
  ASSERT_TRUE(w.stepUntil([&] { return has(log, "Vistal Ads Banner Clicked"); }));
  m.HideBanner();
  EXPECT_TRUE(sb::Sandbox::instance().screen().ads().empty());
  EXPECT_EQ(records("destroy").size(), 1u);
  // Hiding must also detach the adapter's callbacks. Any left on the option objects would remain
  // subscribed after the banner is gone.
  EXPECT_EQ(banner.bannerOptions->showCallback.count(), 0u);
  EXPECT_EQ(banner.bannerLoadOptions->errorCallback.count(), 0u);

  // A failed load logs the SDK's error straight after the colon, and hides cleanly.
  sb::Behaviour none;
  none.latency = 0.05;
  // A fill rate of 0 makes the banner load fail, and the error text set next is what the log line
  // must end with.
  none.fillRate = 0;
  none.error = "No fill";
  sb::Sandbox::instance().setBehaviour("Vistal", sb::AdFormat::Banner, none);
  log.clear();
  // Cleared so that the null check further down means something: the options would be created
  // again only if the failed load had still gone on to show a banner.
  banner.bannerOptions.reset();
  m.ShowBanner(0);
  ASSERT_TRUE(w.stepUntil([&] { return !infos(log).empty(); }));
  EXPECT_EQ(infos(log), Lines{"Vistal Ads Banner Failed to load with error:No fill"});
  EXPECT_EQ(banner.bannerOptions, nullptr);
  m.HideBanner();
  // The request log was not cleared, so this counts the hide after the successful banner plus this
  // one. Hiding issues a destroy even when the load failed.
  EXPECT_EQ(records("destroy").size(), 2u);
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(Vistal, TheWaterfallFallsToVistalWhichPaysOnlyAFinishedView) {
  struct Case {
    const char* how;
    int completions;
  };
  // Only a full view pays. Closing early is expected to end with the same "Skipped" line as an
  // explicit skip, so both count as unpaid.
  for (const Case& c : {Case{"watch", 1}, Case{"skip", 0}, Case{"close early", 0}}) {
    SCOPED_TRACE(c.how);
    AdSequence::Unload();
    TestWorld world;  // the world that went before forgot the sandbox's settings
    sb::Behaviour b;
    b.latency = 0.1;
    b.closeDelay = 1.0;
    b.videoLength = 2.0;
    // Copied from the working behaviour, so AdMob answers with the same latency but has no ad to
    // give. That forces the waterfall on to Vistal.
    sb::Behaviour none = b;
    none.fillRate = 0;
    for (sb::AdFormat f : sb::kAdFormats) {
      sb::Sandbox::instance().setBehaviour("Vistal", f, b);
      sb::Sandbox::instance().setBehaviour("AdMob", f, none);
    }
    OrvaneAdsMediation& m = start(world, NetworkType::Consent::Default, kWaterfall);
    int completed = 0;
    // Subscribes on the mediation object instead of the adapter, so the test also covers the
    // reward being passed on from the adapter to the game.
    m.OnRewardedAdCompleted.add([&] { ++completed; });
    hv::LogCapture log;
    m.LoadAds();
    // Waits until AdMob has been asked for both kinds, interstitial and rewarded, as well as for
    // the Vistal video. Showing earlier could catch the waterfall half-way.
    ASSERT_TRUE(world.stepUntil([&] { return rewarded().isAdLoaded() && records("load", "AdMob").size() >= 2; }));
    world.stepFrames(3);
    m.ShowRewardedAd(0);
    ASSERT_NE(fullScreen(), nullptr);
    EXPECT_EQ(fullScreen()->network, "Vistal");
    EXPECT_FALSE(fullScreen()->skippable) << "a rewarded video has no skip button";
    const uint64_t id = fullScreen()->id;
    auto& screen = sb::Sandbox::instance().screen();
    if (std::string(c.how) == "watch") {
      ASSERT_TRUE(screen.watchToEnd(id));
    } else if (std::string(c.how) == "skip") {
      ASSERT_TRUE(screen.skip(id));
    } else {
      // At 1.1 s the ad is past its 1 s close delay but short of its 2 s length, so closing is
      // accepted while the view is still incomplete.
      world.stepSeconds(1.1);  // the close button is there, the video not over
      ASSERT_TRUE(screen.close(id));
    }
    const char* last = c.completions ? "VistalAds Rewarded Ad Completed" : "VistalAds Rewarded Ad Skipped";
    ASSERT_TRUE(world.stepUntil([&] { return has(log, last); }));
    world.stepFrames(3);
    EXPECT_EQ(completed, c.completions);
    // Paid: the next video is asked for at once; unpaid: nothing to show until the next load.
    EXPECT_EQ(records("load").size(), c.completions ? 3u : 2u);
    if (!c.completions) {
      EXPECT_FALSE(rewarded().isAdLoaded());
      m.ShowRewardedAd(0);
      // The count stays at the one view already shown: the second ShowRewardedAd found nothing
      // loaded and sent no request.
      EXPECT_EQ(records("show").size(), 1u);
    }
    EXPECT_TRUE(log.errors().empty());
  }
}

}  // namespace
