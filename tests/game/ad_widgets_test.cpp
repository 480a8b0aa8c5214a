// The in-screen ad scripts: the start-up script, icon ads that follow their
// panel, the native panel that stays hidden without an ad, and the promotion
// button cycling on real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "ads_stand_ins.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "game/ads/config/ad_sequence.h"
#include "game/ads/orvane_ads_mediation.h"
#include "game/ads/placements/ad_widgets.h"
#include "support/temp_dir.h"
#include "support/test_world.h"
#include "mediation_rig.h"

using ads_stand_ins::StandInNetworks;
using harvona::Orvane::IconPromotions;
using harvona::Orvane::OrvaneAdsMediation;
using harvona::Orvane::Base::NetworkType;
using harvona::Orvane::SO::AdSequence;
using testing_support::TestWorld;

namespace {


// Entry 0 has an icon ad; entry 1 has neither an icon ad nor native ads.
const char* kConfig = R"({"Init": "OnDemad", "_icon": "promo_icon", "_url": "https://example.com/icon",
  "sequence": [{"iconAd": {"_enable": true, "_size": [96, 64]}}, {}]})";

// The two icons differ only in their SequenceIndex, so a difference in visibility comes from the
// config entry. Native registers its child Ad rather than itself, which lets the holder stay
// active while the ad inside is hidden. Play carries no ad script and serves as the control.
const char* kScreen = R"({"objects": [
  {"name": "Start", "components": [{"type": "Orvane.OrvaneAds"}]},
  {"name": "Panel", "children": [
    {"name": "Icon", "components": [{"type": "Image"}, {"type": "Orvane.IconAd", "SequenceIndex": 0}]},
    {"name": "OtherIcon", "components": [{"type": "Image"}, {"type": "Orvane.IconAd", "SequenceIndex": 1}]},
    {"name": "Native", "components": [{"type": "Orvane.NativeAd", "SequenceID": 1, "RegisterObject": "Panel/Native/Ad",
        "adHeadline": "Panel/Native/Ad/Headline"}],
     "children": [{"name": "Ad", "children": [{"name": "Headline", "components": [{"type": "Text"}]}]}]},
    {"name": "Play", "components": [{"type": "Button"}]}
  ]}]})";

// Icons and urls pair up by position, and each pair shares its last letter, so linkOf can work out
// the expected link from the picture alone.
const char* kPromotion = R"({"objects": [{"name": "Promo", "children": [
  {"name": "Button", "components": [{"type": "Image"},
    {"type": "Button", "onClick": [{"target": "Promo/Button", "component": "Orvane.IconPromotions", "method": "urls_btn_clicked"}]},
    {"type": "Orvane.IconPromotions", "time_to_change": 5, "icon_sprite": "Promo/Button",
     "icons": ["promo_a", "promo_b", "promo_c"],
     "urls": ["https://example.com/a", "https://example.com/b", "https://example.com/c"]}]}]}]})";

class AdWidgets : public ::testing::Test {
protected:
  void SetUp() override { AdSequence::Unload(); }
  void TearDown() override { AdSequence::Unload(); }

  // Loads the controller without starting it; the start is left to the script in kScreen.
  OrvaneAdsMediation& start() { return mediation_rig::loadController(w, dir.path(), kConfig); }
  // Throws on a wrong path, which gtest reports as a failure of that test, where a null
  // dereference would end the whole run.
  hv::SceneObject& find(const std::string& path) {
    hv::SceneObject* o = w->findPath(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }

  StandInNetworks networks;
  testing_support::TempDir dir{"harvona-ad-widgets"};
  TestWorld w;
};

TEST_F(AdWidgets, TheStartUpScriptGrantsConsentAndStartsTheLayerOncePerProcess) {
  OrvaneAdsMediation& m = start();
  // Pins down the state before the screen loads, so the check after it can credit the start to the
  // screen's script.
  ASSERT_FALSE(m.isInitialized());
  ASSERT_TRUE(w.loadText(kScreen, "Screen"));
  EXPECT_TRUE(m.isInitialized());
  EXPECT_EQ(AdSequence::Instance().consent, NetworkType::Consent::Granted);
  // The screen again, as on every return to it: no second start, no error line.
  hv::LogCapture log;
  ASSERT_TRUE(w.loadText(kScreen, "Screen"));
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.errors().empty()) << log.errors().front();
  EXPECT_TRUE(m.isInitialized());
}

TEST_F(AdWidgets, IconAdsFollowTheirPanelAndTheNativePanelStaysHiddenWithoutAnAd) {
  start();
  ASSERT_TRUE(w.loadText(kScreen, "Screen"));
  hv::SceneObject& panel = find("Panel");
  hv::SceneObject& icon = find("Panel/Icon");
  struct Case {
    const char* path;
    bool shown;
  };
  // Panel/OtherIcon is hidden because entry 1 has no icon ad. Panel/Native stays active while its
  // child Ad does not: only the registered object is hidden.
  const Case cases[] = {{"Panel/Icon", true}, {"Panel/OtherIcon", false}, {"Panel/Native/Ad", false},
                        {"Panel/Native", true}, {"Panel/Play", true}};
  // Each round checks first and toggles the panel afterwards, so rounds 1 and 2 see the state left
  // by a hide and a show, which must match the state after loading.
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) EXPECT_EQ(find(c.path).activeInHierarchy(), c.shown) << c.path << " round " << round;
    panel.setActive(false);
    EXPECT_FALSE(icon.activeInHierarchy());
    panel.setActive(true);
  }
  EXPECT_EQ(icon.getComponent<hv::Image>()->sprite, "promo_icon");
  // The scene gives Icon no Button, so this one was added at run time. After three further
  // activations there must still be one, not one per activation.
  EXPECT_EQ(icon.getComponents<hv::Button>().size(), 1u);
  // Hidden on its own, the icon stays hidden when its panel comes back.
  icon.setActive(false);
  panel.setActive(false);
  panel.setActive(true);
  EXPECT_FALSE(icon.activeInHierarchy());
}

class Promotions : public AdWidgets {
protected:
  IconPromotions& promo() { return *find("Promo/Button").getComponent<IconPromotions>(); }
  // Reads the sprite from the scene on each call, so it also sees the "mark" that tests write over
  // it.
  std::string picture() { return find("Promo/Button").getComponent<hv::Image>()->sprite; }
  // The link each picture must carry.
  static std::string linkOf(const std::string& sprite) { return "https://example.com/" + sprite.substr(6); }
  // Collects the links in the order they were requested since the world was made. The list only
  // grows, so a press shows up as one more entry at its end.
  std::vector<std::string> opened() {
    std::vector<std::string> out;
    for (const auto& r : w->services.requests())
      if (r.kind == "openUrl") out.push_back(r.detail);
    return out;
  }
};

TEST_F(Promotions, ThePictureChangesEveryIntervalOfRealTimeWhilePausedAndAPressOpensItsLink) {
  ASSERT_TRUE(w.loadText(kPromotion, "Menu"));
  EXPECT_EQ(picture(), "promo_a");
  EXPECT_EQ(promo().current_url, "https://example.com/a");
  // Stops game time, so a timer that counted scaled time would never fire below.
  w->time.timeScale = 0.0f;
  const float dt = 0.1f;
  std::vector<std::string> seen;
  for (int change = 0; change < 12; ++change) {
    // A mark no draw can produce shows whether a change happened, even one to the same picture.
    find("Promo/Button").getComponent<hv::Image>()->sprite = "mark";
    // With frames of 0.1 s, 49 of them reach 4.9 s, just short of the 5 s interval; the single
    // frame that follows completes it.
    w.stepFrames(49, dt);
    ASSERT_EQ(picture(), "mark") << "changed early, change " << change;
    w.stepFrames(1, dt);
    ASSERT_NE(picture(), "mark") << "no change after 5 s, change " << change;
    seen.push_back(picture());
    EXPECT_EQ(promo().current_url, linkOf(picture()));
    ASSERT_TRUE(find("Promo/Button").getComponent<hv::Button>()->click());
    // One press per change, so after change 0 there is one opened link, and after change 11 there
    // are twelve.
    ASSERT_EQ(opened().size(), static_cast<size_t>(change + 1));
    EXPECT_EQ(opened().back(), linkOf(picture()));
  }
  EXPECT_EQ(w->time.time, 0.0);  // all of it while paused
  // std::unique drops only neighbouring duplicates, so the list has to be sorted first. A draw may
  // repeat a picture, which is why just two different ones are asked for: twelve fair draws from
  // three would all agree about once in 177,147 runs.
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_GE(seen.size(), 2u) << "twelve draws from three pictures never changed the picture";
}

TEST_F(Promotions, ReShowingStartsAgainFromTheFirstPictureAndAFullInterval) {
  ASSERT_TRUE(w.loadText(kPromotion, "Menu"));
  hv::SceneObject& holder = find("Promo");
  // Until a draw leaves the first picture, bounded: a fair draw does so soon.
  for (int i = 0; i < 50 && picture() == "promo_a"; ++i) w.stepSeconds(5.0, 0.1f);
  // If the first picture were still showing, the return to it checked below would prove nothing.
  ASSERT_NE(picture(), "promo_a");
  w.stepSeconds(2.0, 0.1f);  // half-way through an interval
  holder.setActive(false);
  // Twice the interval passes while hidden, so a timer that kept running would have fired in the
  // meantime.
  w.stepSeconds(10.0, 0.1f);
  holder.setActive(true);
  EXPECT_EQ(picture(), "promo_a");
  EXPECT_EQ(promo().current_url, "https://example.com/a");
  find("Promo/Button").getComponent<hv::Image>()->sprite = "mark";
  // The count starts again at zero: 49 frames are 4.9 s. Had the 2 s from before the hide been
  // kept, the change would have come after about 3 s, near frame 30, and overwritten the mark.
  w.stepFrames(49, 0.1f);
  EXPECT_EQ(picture(), "mark") << "the dropped interval went on running";
  w.stepFrames(1, 0.1f);
  EXPECT_NE(picture(), "mark");
}

TEST_F(Promotions, WithoutPicturesOrLinksNothingBreaks) {
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Promo", "children": [
    {"name": "Button", "components": [{"type": "Image", "sprite": "own"}, {"type": "Button"},
      {"type": "Orvane.IconPromotions", "time_to_change": 1, "icon_sprite": "Promo/Button", "icons": []}]},
    {"name": "Short", "components": [{"type": "Image"}, {"type": "Button"},
      {"type": "Orvane.IconPromotions", "time_to_change": 1, "icon_sprite": "Promo/Short",
       "icons": ["promo_a", "promo_b"], "urls": ["https://example.com/a"]}]}]}]})",
                         "Menu"));
  // Thirty intervals of 1 s, so the empty list and the short one are both drawn from many times.
  w.stepSeconds(30.0, 0.1f);
  EXPECT_EQ(picture(), "own");
  hv::SceneObject& shorter = find("Promo/Short");
  // Which of the two pictures is showing depends on the last draw, so the expected link is derived
  // from it: promo_a has the only link, and promo_b must give an empty string.
  const std::string shown = shorter.getComponent<hv::Image>()->sprite;
  const std::string link = shorter.getComponent<IconPromotions>()->current_url;
  // The picture without a link of its own carries none, never its neighbour's.
  EXPECT_EQ(link, shown == "promo_a" ? "https://example.com/a" : "");
}

}  // namespace
