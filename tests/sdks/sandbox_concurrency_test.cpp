// Thousands of loads answered on the network's thread at random latencies while
// the main loop shows, hides, closes and watches ads: every loaded event arrives
// once, on the main loop, and every reward is paid exactly once per video that
// ran to its end. Run under ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "sdks/admob/mobile_ads.h"
#include "sandbox_fixture.h"

namespace {

using namespace hv::sdks;
using namespace hv::sdks::admob;
using sdk_tests::SandboxTest;

class SandboxConcurrency : public SandboxTest {};

struct Tracked {
  int loadsAsked = 0;
  int loadedHeard = 0;
  int rewardsHeard = 0;
  bool offMainLoop = false;
};

TEST_F(SandboxConcurrency, LoadsShowsAndRewardsUnderLoad) {
  // Real time: answers land while the main loop runs its frames, not between them.
  sandbox().followHostClock(false);
  Behaviour b;
  b.latency = 0.0;
  b.jitter = 0.01;
  b.closeDelay = 0.0;
  b.videoLength = 0.05;
  for (AdFormat f : kAdFormats) setAll(f, b);

  constexpr int kAds = 24;
  constexpr int kLoads = 3000;
  std::vector<std::unique_ptr<RewardedAd>> rewarded;
  std::vector<std::unique_ptr<InterstitialAd>> interstitials;
  std::vector<std::unique_ptr<BannerView>> banners;
  std::vector<Tracked> r(kAds), i(kAds), bn(kAds);
  const auto main = mainThread;
  auto note = [main](Tracked& t) {
    if (std::this_thread::get_id() != main) t.offMainLoop = true;
  };
  for (int k = 0; k < kAds; ++k) {
    rewarded.push_back(std::make_unique<RewardedAd>("r"));
    rewarded[k]->OnAdLoaded().add([&, k] { note(r[k]), ++r[k].loadedHeard; });
    rewarded[k]->OnUserEarnedReward().add([&, k](const Reward&) { note(r[k]), ++r[k].rewardsHeard; });
    interstitials.push_back(std::make_unique<InterstitialAd>("i"));
    interstitials[k]->OnAdLoaded().add([&, k] { note(i[k]), ++i[k].loadedHeard; });
    banners.push_back(std::make_unique<BannerView>("b", AdSize::Banner(), AdPosition::Top));
    banners[k]->OnAdLoaded().add([&, k] {
      note(bn[k]), ++bn[k].loadedHeard;
      banners[k]->Show();
    });
  }

  std::mt19937 rng(42);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  int asked = 0;
  int rewardedShows = 0;
  int watchedUnpaid = 0;  // each of these must pay
  auto done = [&] {
    int heard = 0;
    for (int k = 0; k < kAds; ++k) heard += r[k].loadedHeard + i[k].loadedHeard + bn[k].loadedHeard;
    return asked == kLoads && heard == kLoads && screen().fullScreenAd() == nullptr;
  };
  ASSERT_TRUE(stepUntil([&] {
    for (int n = 0; n < 8 && asked < kLoads; ++n, ++asked) {
      const int k = pick(kAds);
      switch (pick(3)) {
        case 0: ++r[k].loadsAsked, rewarded[k]->LoadAd(AdRequest()); break;
        case 1: ++i[k].loadsAsked, interstitials[k]->LoadAd(AdRequest()); break;
        default: ++bn[k].loadsAsked, banners[k]->LoadAd(AdRequest()); break;
      }
    }
    // The player's side: show what is loaded, then close, skip or watch it.
    const int k = pick(kAds);
    if (rewarded[k]->IsLoaded() && !screen().fullScreenAd()) ++rewardedShows, rewarded[k]->Show();
    if (interstitials[k]->IsLoaded() && !screen().fullScreenAd()) interstitials[k]->Show();
    if (pick(2)) banners[pick(kAds)]->Hide();
    if (const ScreenAd* top = screen().fullScreenAd()) {
      const uint64_t id = top->id;
      const bool isRewarded = top->format == AdFormat::Rewarded;
      const bool paidAlready = top->rewardPaid;
      switch (pick(4)) {
        case 0:
          if (isRewarded && !paidAlready) ++watchedUnpaid;
          screen().watchToEnd(id);
          break;
        case 1: screen().skip(id); break;
        default: break;  // left running: a rewarded video pays when its length has run
      }
    }
    return done();
  }));
  settle(10);

  int heardRewards = 0;
  for (int k = 0; k < kAds; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(r[k].loadedHeard, r[k].loadsAsked);
    EXPECT_EQ(i[k].loadedHeard, i[k].loadsAsked);
    EXPECT_EQ(bn[k].loadedHeard, bn[k].loadsAsked);
    EXPECT_FALSE(r[k].offMainLoop || i[k].offMainLoop || bn[k].offMainLoop);
    heardRewards += r[k].rewardsHeard;
  }
  const auto paid = sandbox().requests().find("AdMob", "reward").size();
  EXPECT_GE(paid, static_cast<size_t>(watchedUnpaid)) << "a video watched to its end did not pay";
  EXPECT_LE(paid, static_cast<size_t>(rewardedShows)) << "a video paid twice";
  EXPECT_EQ(static_cast<size_t>(heardRewards), paid) << "a reward lost or delivered twice";
  EXPECT_GT(watchedUnpaid, 0);
}

}  // namespace
