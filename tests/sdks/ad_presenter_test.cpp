// Sandbox ads as the player meets them in the window: drawn above the game,
// closed by a tap on their close button once it shows, banners at their place
// and size, the game held still under a full-screen ad and given back as it was,
// and native ads counted by the game's own widgets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "sdks/admob/mobile_ads.h"
#include "sdks/sandbox/presenter.h"
#include "sandbox_fixture.h"

namespace {

using namespace hv::sdks;
using namespace hv::sdks::admob;
using sdk_tests::SandboxTest;

// Drives sandbox ads through a real scene and the UI system and checks what the player would see
// and touch. The fixture gives each ad format the same short timings and loads a panel of plain
// widgets. Its show helpers load an ad, show it, step one frame and return the scene path of the
// drawn view. The tests then compare three things: that view, the game's time scale and audio
// pause, and the list in screen().ads(). Actions are followed by a stepped frame before the scene
// is read, because the drawing follows the screen's list rather than changing with it.
const char* kNativePanel = R"({"objects": [{"name": "Panel", "active": false, "components": [{"type": "Canvas"}, {"type": "UiRect"}], "children": [
  {"name": "Icon", "components": [{"type": "UiRect", "sizeDelta": [64, 64]}, {"type": "RawImage"}]},
  {"name": "Choices", "components": [{"type": "UiRect"}, {"type": "RawImage"}]},
  {"name": "Headline", "components": [{"type": "UiRect"}, {"type": "Text"}]},
  {"name": "Action", "components": [{"type": "UiRect"}, {"type": "Text"}]}]}]})";

class AdPresenter : public SandboxTest {
protected:
  AdPresenter() {
    Behaviour b;
    // Short enough to step through quickly; the tests below step 1.1 or 1.2 s to get past the 1.0
    // s close delay.
    b.latency = 0.1;
    b.closeDelay = 1.0;
    b.videoLength = 2.0;
    for (AdFormat f : kAdFormats) setAll(f, b);
    tw.loadText(kNativePanel);
  }
  glm::vec2 screenSize() {
    return {static_cast<float>(tw->services.screenWidth()), static_cast<float>(tw->services.screenHeight())};
  }
  // Measures against the window size of the moment, so a call after a resize gives the new layout.
  // A missing path fails the test and yields an empty rect instead of following a null pointer; an
  // object that is found must have a UiRect.
  hv::Rect rectOf(const std::string& path) {
    hv::SceneObject* o = tw->findPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->getComponent<hv::UiRect>()->screenRect(screenSize()) : hv::Rect{};
  }
  // An interstitial loaded and shown; its drawn view's path.
  std::string showInterstitial(InterstitialAd& ad) {
    bool loaded = false;
    ad.OnAdLoaded().add([&] { loaded = true; });
    ad.LoadAd(AdRequest());
    EXPECT_TRUE(stepUntil([&] { return loaded; }));
    ad.Show();
    tw.stepFrames(1);
    // The ad just shown is the last in the list, and its id ends the view's name: id 3 gives
    // ".../FullScreen/TestAd3".
    return std::string(kAdCanvasName) + "/FullScreen/TestAd" + std::to_string(screen().ads().back().id);
  }
  // A banner loaded and shown; its drawn view's path.
  std::string showBanner(BannerView& banner) {
    bool loaded = false;
    banner.OnAdLoaded().add([&] { loaded = true; });
    banner.LoadAd(AdRequest());
    EXPECT_TRUE(stepUntil([&] { return loaded; }));
    banner.Show();
    tw.stepFrames(1);
    return std::string(kAdCanvasName) + "/Banners/TestAd" + std::to_string(screen().ads().back().id);
  }
};

// The three starting states differ so that giving back a fixed 1.0 and unpaused would fail. The
// second case is a game that had already paused itself and must stay paused afterwards.
TEST_F(AdPresenter, AFullScreenAdHoldsTheGameAndGivesBackWhatItHad) {
  struct Case {
    float timeScale;
    bool paused;
  };
  for (const Case& c : {Case{1.0f, false}, Case{0.0f, true}, Case{0.5f, false}}) {
    SCOPED_TRACE(testing::Message() << c.timeScale << " " << c.paused);
    tw->time.timeScale = c.timeScale;
    tw->listener.pause = c.paused;
    InterstitialAd ad("i");
    showInterstitial(ad);
    EXPECT_EQ(tw->time.timeScale, 0.0f);
    EXPECT_TRUE(tw->listener.pause);
    const double gameTime = tw->time.time;
    // Serves two checks: game time must not move during 1.2 s, and the 1.0 s close delay must
    // still run out while the time scale is 0, or the close below is refused.
    tw.stepSeconds(1.2);
    EXPECT_DOUBLE_EQ(tw->time.time, gameTime) << "the game moved under the ad";
    ASSERT_TRUE(screen().close(screen().ads().back().id));
    tw.stepFrames(1);
    EXPECT_EQ(tw->time.timeScale, c.timeScale);
    EXPECT_EQ(tw->listener.pause, c.paused);
  }
}

// The time scale is 1 before the ad and 0.25 is written while it shows. The write must not set the
// game moving, yet it replaces the remembered 1 as the value to restore.
TEST_F(AdPresenter, WhatTheGameSetsUnderTheAdIsWhatComesBack) {
  InterstitialAd ad("i");
  showInterstitial(ad);
  tw->time.timeScale = 0.25f;  // a handler of the ad's events, say
  tw.stepSeconds(1.2);
  EXPECT_EQ(tw->time.timeScale, 0.0f);
  ASSERT_TRUE(screen().close(screen().ads().back().id));
  tw.stepFrames(1);
  EXPECT_EQ(tw->time.timeScale, 0.25f);
}

TEST_F(AdPresenter, TheCloseButtonTakesATapOnceItShows) {
  InterstitialAd ad("i");
  const std::string path = showInterstitial(ad);
  hv::SceneObject* close = tw->findPath(path + "/Close");
  ASSERT_NE(close, nullptr);
  // The button is part of the view from the start and merely inactive, so its place can be
  // measured before it can be used.
  EXPECT_FALSE(close->activeSelf()) << "shown before its delay";
  const hv::Rect r = rectOf(path + "/Close");
  const glm::vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
  auto& ui = hv::UiSystem::of(tw.world());
  // An early tap on the exact spot must leave the ad in the list; without this check a button that
  // is invisible but live would go unnoticed.
  ui.tap(centre);
  tw.stepFrames(1);
  EXPECT_EQ(screen().ads().size(), 1u) << "a tap where the button will be closed the ad";
  tw.stepSeconds(1.1);
  EXPECT_TRUE(close->activeSelf());
  ui.tap(centre);
  // Leaves frames both for the tap to close the ad and for its view to be taken out of the scene.
  tw.stepFrames(2);
  EXPECT_TRUE(screen().ads().empty());
  EXPECT_EQ(tw->findPath(path), nullptr) << "its view stays after it went";
}

TEST_F(AdPresenter, TheAdCoversEverythingAndNamesItsNetwork) {
  InterstitialAd ad("i");
  const std::string path = showInterstitial(ad);
  const hv::Rect r = rectOf(path);
  EXPECT_EQ(r.w, screenSize().x);
  EXPECT_EQ(r.h, screenSize().y);
  auto& ui = hv::UiSystem::of(tw.world());
  // A point near the corner, away from the middle of the ad. The hit must be the view's own root,
  // which proves the whole area stops touches and not just its labels.
  const hv::UiHit hit = ui.hitTest({5.0f, 5.0f});
  ASSERT_NE(hit.target, nullptr);
  EXPECT_EQ(hit.target->path(), path) << "the game below takes the touches";
  std::vector<std::string> texts;
  for (auto* t : tw->findPath(path)->getComponentsInChildren<hv::Text>()) texts.push_back(t->text);
  // Compares whole strings, so each label must be the full text of one widget, not a part of a
  // longer line.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Test Ad"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "AdMob interstitial"), texts.end());
}

TEST_F(AdPresenter, BannersSitAtTheirPositionAtTheirSize) {
  // A landscape phone is 360 points high: one point is two of the 720 here.
  struct Case {
    AdPosition position;
    bool smart;
    float x, y, w, h;
  };
  // Worked from 320 x 50 points at two units each: 640 x 100. The y axis runs upwards, so the top
  // is 720 - 100 = 620; centred is (1280 - 640) / 2 = 320, and right is 1280 - 640 = 640. A smart
  // banner fills the width, so even at BottomRight its x is 0.
  const Case cases[] = {
      {AdPosition::Top, false, 320, 620, 640, 100},        {AdPosition::TopLeft, false, 0, 620, 640, 100},
      {AdPosition::TopRight, false, 640, 620, 640, 100},   {AdPosition::Bottom, false, 320, 0, 640, 100},
      {AdPosition::BottomLeft, false, 0, 0, 640, 100},     {AdPosition::BottomRight, false, 640, 0, 640, 100},
      {AdPosition::BottomRight, true, 0, 0, 1280, 100},    {AdPosition::Top, true, 0, 620, 1280, 100},
  };
  // The table holds for this window size only, so a different one stops the test here.
  ASSERT_EQ(screenSize(), glm::vec2(1280, 720));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << positionName(c.position) << (c.smart ? " smart" : ""));
    BannerView banner("b", c.smart ? AdSize::SmartBanner() : AdSize::Banner(), c.position);
    const std::string path = showBanner(banner);
    const hv::Rect r = rectOf(path);
    EXPECT_FLOAT_EQ(r.x, c.x);
    EXPECT_FLOAT_EQ(r.y, c.y);
    EXPECT_FLOAT_EQ(r.w, c.w);
    EXPECT_FLOAT_EQ(r.h, c.h);
    banner.Hide();
    tw.stepFrames(1);
    // Hiding keeps the view in the scene and only deactivates it, which is why the path is still
    // looked up and followed.
    EXPECT_FALSE(tw->findPath(path)->activeInHierarchy());
    EXPECT_EQ(tw->time.timeScale, 1.0f) << "a banner holds nothing";
    banner.Destroy();
    tw.stepFrames(1);
  }
}

TEST_F(AdPresenter, ABannerFollowsTheWindowsShape) {
  BannerView banner("b", AdSize::Banner(), AdPosition::BottomRight);
  const std::string path = showBanner(banner);
  // A squarer window: the UI's short side, the phone's 360 points, is now 1024.
  tw->services.setScreenSize(1280, 1024);
  // The banner is not shown again; one frame has to be enough for the new layout.
  tw.stepFrames(1);
  const hv::Rect r = rectOf(path);
  // 1024 / 360 is about 2.84 units a point, so the banner becomes roughly 910 x 142 and starts
  // near x = 370, its right edge still on the window's.
  EXPECT_FLOAT_EQ(r.w, 320.0f * 1024 / 360);
  EXPECT_FLOAT_EQ(r.h, 50.0f * 1024 / 360);
  EXPECT_FLOAT_EQ(r.x + r.w, 1280.0f);
  EXPECT_FLOAT_EQ(r.y, 0.0f);
  banner.Destroy();
}

TEST_F(AdPresenter, NativeAdFillsTheGameWidgetsAndCountsTheirShowingAndClicks) {
  AdLoader loader = AdLoader::Builder("n").ForUnifiedNativeAd().Build();
  std::vector<std::shared_ptr<NativeAd>> ads;
  int impressions = 0, clicks = 0;
  loader.OnUnifiedNativeAdLoaded().add([&](const std::shared_ptr<NativeAd>& ad) { ads.push_back(ad); });
  loader.OnNativeAdImpression().add([&] { ++impressions; });
  loader.OnNativeAdClicked().add([&] { ++clicks; });
  // Copies the ad's content into the panel and then registers each widget with the ad. The child
  // indexes follow the order in kNativePanel: icon, choices, headline, action.
  auto fill = [&](NativeAd& ad) {
    auto* panel = tw->findPath("Panel");
    panel->child(0)->getComponent<hv::RawImage>()->texture = ad.GetIconTexture();
    panel->child(1)->getComponent<hv::RawImage>()->texture = ad.GetAdChoicesLogoTexture();
    panel->child(2)->getComponent<hv::Text>()->text = ad.GetHeadlineText();
    panel->child(3)->getComponent<hv::Text>()->text = ad.GetCallToActionText();
    EXPECT_TRUE(ad.RegisterIconImageGameObject(*panel->child(0)));
    EXPECT_TRUE(ad.RegisterAdChoicesLogoGameObject(*panel->child(1)));
    EXPECT_TRUE(ad.RegisterHeadlineTextGameObject(*panel->child(2)));
    EXPECT_TRUE(ad.RegisterCallToActionGameObject(*panel->child(3)));
  };
  loader.LoadAd(AdRequest());
  ASSERT_TRUE(stepUntil([&] { return ads.size() == 1; }));
  EXPECT_TRUE(tw->resources.resolve(ads[0]->GetIconTexture())) << ads[0]->GetIconTexture();
  EXPECT_TRUE(tw->resources.resolve(ads[0]->GetAdChoicesLogoTexture())) << ads[0]->GetAdChoicesLogoTexture();
  fill(*ads[0]);
  tw.stepFrames(3);
  ASSERT_EQ(screen().ads().size(), 1u);
  // Registering puts the ad in the screen's list at once, but it counts as visible only when its
  // widgets are.
  EXPECT_FALSE(screen().ads()[0].visible);
  EXPECT_EQ(impressions, 0) << "counted while its panel is hidden";
  tw->findPath("Panel")->setActive(true);
  ASSERT_TRUE(stepUntil([&] { return impressions == 1; }));
  tw->findPath("Panel")->setActive(false);
  tw.stepFrames(1);
  tw->findPath("Panel")->setActive(true);
  tw.stepFrames(3);
  EXPECT_EQ(impressions, 1) << "one impression per ad";
  EXPECT_EQ(screen().ads()[0].views.size(), 4u);
  // Clicks through the screen directly; the tap further down takes the route through the UI and
  // must raise the same event.
  ASSERT_TRUE(screen().click(screen().ads()[0].id));
  ASSERT_TRUE(stepUntil([&] { return clicks == 1; }));
  // A finger on the icon is a click too.
  const hv::Rect icon = rectOf("Panel/Icon");
  hv::UiSystem::of(tw.world()).tap({icon.x + icon.w / 2, icon.y + icon.h / 2});
  ASSERT_TRUE(stepUntil([&] { return clicks == 2; }));

  // The next ad in the same widgets takes them over; the first one is gone.
  loader.LoadAd(AdRequest());
  ASSERT_TRUE(stepUntil([&] { return ads.size() == 2; }));
  // The panel is still active from before, so the second impression comes without any further
  // activation.
  fill(*ads[1]);
  ASSERT_TRUE(stepUntil([&] { return impressions == 2; }));
  // `ads` still holds the first ad, so it left the screen because its widgets were taken over, not
  // because it was released.
  ASSERT_EQ(screen().ads().size(), 1u);
  EXPECT_EQ(screen().ads()[0].views.size(), 4u);
}

}  // namespace
