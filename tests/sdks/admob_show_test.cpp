// Showing sandbox AdMob ads: what the screen holds, which events follow the
// player's close, click and watch, and the leftovers a real SDK keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "sdks/admob/mobile_ads.h"
#include "sandbox_fixture.h"

namespace {

using namespace hv::sdks;
using namespace hv::sdks::admob;
using sdk_tests::SandboxTest;

// Follows shown ads from load to close through two views of the same thing: the screen's list,
// which changes at once with Show, close or Destroy, and the events, which arrive when the main
// loop is stepped. The listen overloads write events into one shared list as words, hear steps
// until a word is there, and tests then compare the whole list to fix both order and count. The
// player's part is played by calls on screen(), such as close, click, skip and watchToEnd.
class AdmobShow : public SandboxTest {
protected:
  AdmobShow() {
    Behaviour b;
    b.latency = 0.05;
    b.closeDelay = 1.0;
    b.videoLength = 3.0;
    for (AdFormat f : kAdFormats) setAll(f, b);
  }
  // Events in the order the main loop heard them.
  std::vector<std::string> heard;
  // The handlers capture the fixture, which outlives the ads declared inside a test body.
  void listen(InterstitialAd& ad) {
    ad.OnAdLoaded().add([this] { heard.push_back("loaded"); });
    ad.OnAdOpening().add([this] { heard.push_back("opening"); });
    ad.OnAdClosed().add([this] { heard.push_back("closed"); });
    ad.OnAdLeavingApplication().add([this] { heard.push_back("leaving"); });
    ad.OnAdFailedToLoad().add([this](const AdError& e) { heard.push_back("failed: " + e.message); });
  }
  void listen(RewardedAd& ad) {
    ad.OnAdLoaded().add([this] { heard.push_back("loaded"); });
    ad.OnAdOpening().add([this] { heard.push_back("opening"); });
    ad.OnAdClosed().add([this] { heard.push_back("closed"); });
    ad.OnUserEarnedReward().add([this](const Reward&) { heard.push_back("reward"); });
    ad.OnAdFailedToShow().add([this](const AdError& e) { heard.push_back("failed to show: " + e.message); });
  }
  // Searches the whole list, so a word heard earlier satisfies it at once. Clear `heard` before
  // waiting for the same event again.
  bool hear(const std::string& what) {
    return stepUntil([&] { return std::find(heard.begin(), heard.end(), what) != heard.end(); });
  }
  // Null unless exactly one ad is on screen. The pointer leads into the screen's own list, so
  // fetch it again after anything that adds or removes ads.
  const ScreenAd* only() { return screen().ads().size() == 1 ? &screen().ads().front() : nullptr; }
};

TEST_F(AdmobShow, InterstitialCoversTheScreenUntilClosedAndIsUsedUp) {
  InterstitialAd ad("i");
  listen(ad);
  ad.LoadAd(AdRequest());
  ASSERT_TRUE(hear("loaded"));
  ad.Show();
  // Checked before any step: Show itself uses up the load, not the opening event that follows.
  EXPECT_FALSE(ad.IsLoaded()) << "a shown ad is used up";
  ASSERT_TRUE(hear("opening"));
  const ScreenAd* shown = only();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->fullScreen);
  EXPECT_EQ(shown->network, "AdMob");
  // Copied out because `shown` points at an entry that close() removes.
  const uint64_t id = shown->id;
  EXPECT_FALSE(screen().close(id)) << "no close button before its delay";
  tw.stepSeconds(1.1);
  EXPECT_TRUE(screen().close(id));
  // The ad leaves the list within close() itself; the closed event needs the loop and is awaited
  // next.
  EXPECT_TRUE(screen().ads().empty());
  ASSERT_TRUE(hear("closed"));
  EXPECT_EQ(heard, (std::vector<std::string>{"loaded", "opening", "closed"}));
  heard.clear();
  ad.Show();
  settle();
  EXPECT_TRUE(screen().ads().empty()) << "nothing loaded, nothing shown";
}

TEST_F(AdmobShow, DestroyedInterstitialCannotLoadAgain) {
  InterstitialAd ad("i");
  listen(ad);
  ad.LoadAd(AdRequest());
  ASSERT_TRUE(hear("loaded"));
  ad.Show();
  tw.stepSeconds(1.1);
  ASSERT_TRUE(screen().close(screen().ads().front().id));
  ASSERT_TRUE(hear("closed"));
  ad.Destroy();
  // Empties the list so that a "loaded" from the refused second load could not hide behind the
  // first one.
  heard.clear();
  ad.LoadAd(AdRequest());
  ASSERT_TRUE(hear("failed: The ad has been destroyed"));
  // Leaves extra time after the failure for a wrongly started load to answer.
  settle(10);
  EXPECT_EQ(heard, std::vector<std::string>{"failed: The ad has been destroyed"});
  EXPECT_FALSE(ad.IsLoaded());
  EXPECT_EQ(sandbox().requests().find("AdMob", "destroy").size(), 1u);
}

TEST_F(AdmobShow, RewardedPaysOnlyWhenTheVideoHasRun) {
  struct Case {
    const char* name;
    double watchSeconds;  // then closed by the player
    bool paid;
  };
  // The video lasts 3.0 s and the close button appears after 1.0 s. Both 1.5 and 3.2 s are
  // therefore late enough to close, but only 3.2 s has seen the end.
  for (const Case& c : {Case{"closed early", 1.5, false}, Case{"run to the end", 3.2, true}}) {
    SCOPED_TRACE(c.name);
    heard.clear();
    RewardedAd ad("r");
    listen(ad);
    ad.LoadAd(AdRequest());
    ASSERT_TRUE(hear("loaded"));
    ad.Show();
    ASSERT_TRUE(hear("opening"));
    tw.stepSeconds(c.watchSeconds);
    // A video that has run out does not close by itself; the ad waits for the player.
    ASSERT_EQ(screen().ads().size(), 1u);
    ASSERT_TRUE(screen().close(screen().ads().front().id));
    ASSERT_TRUE(hear("closed"));
    settle();
    // The reward comes before the close, so a game can rely on it when its closed handler runs.
    const std::vector<std::string> paid{"loaded", "opening", "reward", "closed"};
    const std::vector<std::string> unpaid{"loaded", "opening", "closed"};
    EXPECT_EQ(heard, c.paid ? paid : unpaid);
  }
}

TEST_F(AdmobShow, PlayerActionsOnARewardedVideo) {
  struct Case {
    const char* name;
    // A pointer to the Screen method lets one body run either action.
    bool (Screen::*act)(uint64_t);
    bool paid;
  };
  for (const Case& c : {Case{"watched to the end", &Screen::watchToEnd, true}, Case{"skipped", &Screen::skip, false}}) {
    SCOPED_TRACE(c.name);
    heard.clear();
    RewardedAd ad("r");
    listen(ad);
    ad.LoadAd(AdRequest());
    ASSERT_TRUE(hear("loaded"));
    ad.Show();
    // Called straight after Show, well inside the close delay: neither action has to wait for it.
    ASSERT_TRUE((screen().*c.act)(screen().ads().front().id));
    ASSERT_TRUE(hear("closed"));
    settle();
    // Counts instead of searching, so a reward paid twice fails as well.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "reward"), c.paid ? 1 : 0);
    EXPECT_TRUE(screen().ads().empty());
  }
}

TEST_F(AdmobShow, RewardedShownWithoutALoadFailsToShow) {
  RewardedAd ad("r");
  listen(ad);
  ad.Show();
  ASSERT_TRUE(hear("failed to show: The ad is not ready to be shown"));
  EXPECT_TRUE(screen().ads().empty());
}

TEST_F(AdmobShow, BannerAppearsOnShowAfterItsLoadAndGoesWhenHidden) {
  BannerView banner("b", AdSize::Banner(), AdPosition::Top);
  bool loaded = false;
  banner.OnAdLoaded().add([&] { loaded = true; });
  banner.Show();
  EXPECT_TRUE(screen().ads().empty()) << "shown before its load";
  banner.LoadAd(AdRequest());
  ASSERT_TRUE(stepUntil([&] { return loaded; }));
  // Once the load has answered, Show puts the banner on screen immediately, with no frame in
  // between.
  banner.Show();
  ASSERT_NE(only(), nullptr);
  EXPECT_FALSE(only()->fullScreen);
  EXPECT_EQ(only()->width, 320);
  EXPECT_EQ(only()->height, 50);
  EXPECT_EQ(only()->position, "Top");
  EXPECT_TRUE(only()->visible);
  banner.Hide();
  // A hidden banner stays in the list with `visible` false, so only() still finds it; Destroy is
  // what removes it.
  EXPECT_FALSE(only()->visible);
  banner.Show();
  EXPECT_TRUE(only()->visible);
  banner.Destroy();
  EXPECT_TRUE(screen().ads().empty());
}

TEST_F(AdmobShow, ABannerViewLeftBehindStaysOnScreenUntilDestroyed) {
  int loaded = 0;
  // By pointer: a handle kept in its own event would keep the view for ever.
  auto showOnLoad = [&](BannerView& v) {
    v.OnAdLoaded().add([&loaded, view = &v] {
      ++loaded;
      view->Show();
    });
  };
  {
    BannerView first("b", AdSize::Banner(), AdPosition::Bottom);
    showOnLoad(first);
    first.LoadAd(AdRequest());
    // Awaited inside the block because the handler holds a plain pointer to `first`, which must
    // still exist when the event fires.
    ASSERT_TRUE(stepUntil([&] { return loaded == 1; }));
  }  // the game's handle is gone; the view is not
  BannerView second("b", AdSize::SmartBanner(), AdPosition::Bottom);
  showOnLoad(second);
  second.LoadAd(AdRequest());
  ASSERT_TRUE(stepUntil([&] { return loaded == 2; }));
  ASSERT_EQ(screen().ads().size(), 2u);
  second.Destroy();
  ASSERT_EQ(screen().ads().size(), 1u);
  // The width tells which one is left: 320 is the plain banner, not the smart one.
  EXPECT_EQ(screen().ads().front().width, 320) << "the first view still shows";
}

TEST_F(AdmobShow, ClicksReachTheirEvents) {
  InterstitialAd ad("i");
  listen(ad);
  ad.LoadAd(AdRequest());
  ASSERT_TRUE(hear("loaded"));
  ad.Show();
  ASSERT_TRUE(screen().click(screen().ads().front().id));
  ASSERT_TRUE(hear("leaving"));

  BannerView banner("b", AdSize::Banner(), AdPosition::Top);
  std::vector<std::string> bannerHeard;
  banner.OnAdOpening().add([&] { bannerHeard.push_back("opening"); });
  banner.OnAdLeavingApplication().add([&] { bannerHeard.push_back("leaving"); });
  banner.OnAdClosed().add([&] { bannerHeard.push_back("closed"); });
  bool loaded = false;
  banner.OnAdLoaded().add([&] { loaded = true; });
  banner.LoadAd(AdRequest());
  ASSERT_TRUE(stepUntil([&] { return loaded; }));
  banner.Show();
  // The interstitial was clicked but never closed, so it is still first in the list and the banner
  // is last.
  ASSERT_TRUE(screen().click(screen().ads().back().id));
  ASSERT_TRUE(stepUntil([&] { return bannerHeard.size() == 3; }));
  // For a banner a single click brings all three events, with nothing for the player to close.
  EXPECT_EQ(bannerHeard, (std::vector<std::string>{"opening", "leaving", "closed"}));
}

TEST_F(AdmobShow, AHandlerRemovedBeforeDeliveryIsNotCalled) {
  InterstitialAd ad("i");
  int calls = 0;
  auto token = ad.OnAdLoaded().add([&] { ++calls; });
  ad.LoadAd(AdRequest());
  // The network answers while the main loop stands between two frames.
  sandbox().tick(sandbox().network("AdMob")->thread.now() + 10.0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // Polls instead of stepping, because a stepped frame would run the dispatcher and deliver the
  // event before the handler can be removed.
  while (tw->dispatcher.pending() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(tw->dispatcher.pending(), 1u);
  // The event is already queued here, so the handlers have to be looked up at delivery, not when
  // the event was posted.
  ad.OnAdLoaded().remove(token);
  settle(5);
  EXPECT_EQ(calls, 0);
  // Proves the load did succeed, so the zero calls come from the removal and not from a missing
  // answer.
  EXPECT_TRUE(ad.IsLoaded());
}

}  // namespace
