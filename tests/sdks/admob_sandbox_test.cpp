// The AdMob sandbox as its adapters see it: loads answered after their latency,
// fill and failure by the settings, events on the main loop, the requests
// recorded, and what a real SDK does with views left behind or destroyed.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sdks/admob/mobile_ads.h"
#include "sandbox_fixture.h"

namespace {

using namespace hv::sdks;
using namespace hv::sdks::admob;
using sdk_tests::SandboxTest;

// Exercises the sandbox behind the AdMob classes: when loads are answered, how they fail, what is
// recorded and on which thread handlers run. Most tests set a Behaviour for a format, start a
// request and step the loop until a handler has fired. Settings go in before the load they are
// meant to govern. A settle after the wait gives surplus or late events a chance to appear before
// the counts are compared. The seed test asks the sandbox for answers directly, and the last test
// leaves stepped time and runs on the real clock.
class AdmobSandbox : public SandboxTest {};

TEST_F(AdmobSandbox, LoadAnswersAfterItsLatencyOnTheMainLoop) {
  Behaviour b;
  b.latency = 1.0;
  setAll(AdFormat::Interstitial, b);
  InterstitialAd ad("unit-1");
  int loaded = 0;
  // Only ever narrowed with &&, so a single call on another thread leaves it false for good.
  bool onMain = true;
  ad.OnAdLoaded().add([&] {
    ++loaded;
    onMain = onMain && std::this_thread::get_id() == mainThread;
  });
  ad.LoadAd(AdRequest());
  // Stops a tenth of a second short of the 1.0 s latency; the settle that follows lets an answer
  // sent too early arrive and be counted.
  tw.stepSeconds(0.9);
  settle();
  EXPECT_EQ(loaded, 0) << "answered before its latency";
  EXPECT_FALSE(ad.IsLoaded());
  ASSERT_TRUE(stepUntil([&] { return loaded > 0; }));
  settle();
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(onMain);
  EXPECT_TRUE(ad.IsLoaded());
}

TEST_F(AdmobSandbox, NoFillFailsWithTheConfiguredErrorForEveryFormat) {
  Behaviour b;
  b.fillRate = 0.0;
  b.latency = 0.1;
  b.error = "Sandbox says no";
  for (AdFormat f : kAdFormats) setAll(f, b);

  std::vector<std::string> errors;
  // One handler serves all four ads. Their order does not matter, since the four messages must be
  // identical.
  auto failed = [&](const AdError& e) { errors.push_back(e.message); };
  BannerView banner("b", AdSize::Banner(), AdPosition::Top);
  InterstitialAd interstitial("i");
  RewardedAd rewarded("r");
  AdLoader loader = AdLoader::Builder("n").ForUnifiedNativeAd().Build();
  int loadedEvents = 0;
  banner.OnAdFailedToLoad().add(failed);
  interstitial.OnAdFailedToLoad().add(failed);
  rewarded.OnAdFailedToLoad().add(failed);
  loader.OnAdFailedToLoad().add(failed);
  banner.OnAdLoaded().add([&] { ++loadedEvents; });
  interstitial.OnAdLoaded().add([&] { ++loadedEvents; });
  rewarded.OnAdLoaded().add([&] { ++loadedEvents; });
  loader.OnUnifiedNativeAdLoaded().add([&](const std::shared_ptr<NativeAd>&) { ++loadedEvents; });

  banner.LoadAd(AdRequest());
  interstitial.LoadAd(AdRequest());
  rewarded.LoadAd(AdRequest());
  loader.LoadAd(AdRequest());
  ASSERT_TRUE(stepUntil([&] { return errors.size() == 4; }));
  settle();
  EXPECT_EQ(errors, std::vector<std::string>(4, "Sandbox says no"));
  EXPECT_EQ(loadedEvents, 0);
  EXPECT_FALSE(interstitial.IsLoaded());
  EXPECT_FALSE(rewarded.IsLoaded());
}

TEST_F(AdmobSandbox, FillRateDrawsFollowTheSeed) {
  // Setting the behaviour has to restart the draws from the seed. If the sequence simply ran on,
  // the second draws(7) would differ from the first.
  auto draws = [&](uint32_t seed) {
    Behaviour b;
    b.fillRate = 0.5;
    b.seed = seed;
    setAll(AdFormat::Rewarded, b);
    std::string out;
    for (int i = 0; i < 32; ++i) out += sandbox().answerLoad("AdMob", AdFormat::Rewarded).filled ? '1' : '0';
    return out;
  };
  const std::string a = draws(7);
  EXPECT_EQ(a, draws(7));
  EXPECT_NE(a, draws(8));
  // Both outcomes must occur, or a fill rate treated as 0 or 1 would pass the comparisons of equal
  // seeds.
  EXPECT_NE(a.find('1'), std::string::npos);
  EXPECT_NE(a.find('0'), std::string::npos);
}

TEST_F(AdmobSandbox, RequestsAreRecordedWithExtrasSizeAndPosition) {
  AdRequest npa;
  npa.addExtra("npa", "1");
  BannerView banner("banner-unit", AdSize::SmartBanner(), AdPosition::BottomRight);
  banner.LoadAd(npa);
  InterstitialAd interstitial("inter-unit");
  interstitial.LoadAd(AdRequest());
  // Without a callback the request must still be recorded.
  MobileAds::Initialize(nullptr);

  // Read with no step in between: a request is recorded when it is made, not when it is answered.
  auto loads = sandbox().requests().find("AdMob", "load");
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[0].format, "banner");
  EXPECT_EQ(loads[0].adUnitId, "banner-unit");
  EXPECT_EQ(loads[0].extras.at("npa"), "1");
  EXPECT_EQ(loads[0].size, "SMART_BANNER");
  // A smart banner has no fixed width of its own, and the record shows that as 0.
  EXPECT_EQ(loads[0].width, 0);
  EXPECT_EQ(loads[0].height, 50);
  EXPECT_EQ(loads[0].position, "BottomRight");
  EXPECT_EQ(loads[1].format, "interstitial");
  // Extras belong to a single request; "npa" from the banner's load must not carry over.
  EXPECT_TRUE(loads[1].extras.empty());
  EXPECT_EQ(sandbox().requests().find("AdMob", "initialize").size(), 1u);
}

TEST_F(AdmobSandbox, InitializeCompletesOnTheMainLoopEveryTimeItIsAsked) {
  int done = 0;
  bool onMain = true;
  for (int i = 0; i < 4; ++i)
    MobileAds::Initialize([&](const InitializationStatus& s) {
      // Adds `ready` as a number, so a callback that reports not ready leaves the sum below 4 and
      // the wait fails.
      done += s.ready;
      onMain = onMain && std::this_thread::get_id() == mainThread;
    });
  ASSERT_TRUE(stepUntil([&] { return done == 4; }));
  EXPECT_TRUE(onMain);
}

}  // namespace

namespace {

// An answer still on its way when the game has let go of the ad and the sandbox
// forgot its networks: the network goes with that answer, on its own thread.
TEST_F(AdmobSandbox, ANetworkLetGoOnItsOwnThreadEndsCleanly) {
  sandbox().detach(tw.world());  // real time, handlers on the network's thread
  Behaviour b;
  b.latency = 0.05;
  setAll(AdFormat::Rewarded, b);
  // A weak pointer watches the network without keeping it alive.
  std::weak_ptr<Network> network = sandbox().network(kNetwork);
  {
    RewardedAd ad("r");
    ad.LoadAd(AdRequest());
  }
  // Drops the sandbox's hold while the 0.05 s answer is pending, so that answer is what still
  // keeps the network alive.
  sandbox().reset();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // Waits in real time because nothing steps the world here; the one-minute limit turns a network
  // that never goes into a failure instead of a hang.
  while (!network.expired() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(network.expired());
}

}  // namespace
