// The main menu panel built from its template: the buttons and their bindings,
// the back key, the coin label, Play's hand-over to the garage with its
// interstitial last, the banner on creation, the web links and quitting.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/services/android_standins.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_rect.h"
#include "game/ads/config/ad_sequence.h"
#include "game/ads/orvane_ads_mediation.h"
#include "game/shell/main_menu.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"
#include "menu_scene.h"
#include "support/test_world.h"

using json = nlohmann::json;
using harvona::EnableRespectivePanel;
using harvona::Main_Menu;
using harvona::Orvane::OrvaneAdsMediation;
using harvona::Orvane::SO::AdSequence;
namespace keys = harvona::keys;
using testing_support::TestWorld;

namespace {

const std::string kPanel = "Canvas/MainMenuPanel/";

class MainMenu : public ::testing::Test {
protected:
  void SetUp() override { EnableRespectivePanel::menuPanelNum = 0; }
  void TearDown() override {
    EnableRespectivePanel::menuPanelNum = 0;
    AdSequence::Unload();
  }

  // Opens the menu scene on the main menu panel and runs its first frame.
  Main_Menu* open(menu_scene::Options o = {}) {
    if (!w.loadText(menu_scene::text(o), "Menu")) return nullptr;
    w.stepFrames(1);
    return w->findPath("Canvas/MainMenuPanel")->getComponent<Main_Menu>();
  }
  hv::SceneObject* at(const std::string& path) { return w->findPath(kPanel + path); }
  bool on(const std::string& path) { return at(path)->activeInHierarchy(); }
  bool click(const std::string& button) { return at(button)->getComponent<hv::Button>()->click(); }
  int clicks() { return w->findPath("ClickSound")->getComponent<hv::AudioSource>()->playCount(); }
  int canvasMode() { return w->findPath("Canvas")->getComponent<hv::Canvas>()->renderMode; }
  std::vector<std::string> serviceLog() {
    std::vector<std::string> out;
    for (auto& r : w->services.requests()) out.push_back(r.kind + ":" + r.detail);
    return out;
  }

  TestWorld w;
};

using V = std::vector<std::string>;

TEST_F(MainMenu, ShowingThePanelSwitchesTheCanvasToOverlayAndClaimsTheReturnPanel) {
  EnableRespectivePanel::menuPanelNum = 7;
  ASSERT_TRUE(open());
  EXPECT_TRUE(w->findPath("Canvas/MainMenuPanel")->activeInHierarchy());
  EXPECT_EQ(canvasMode(), 0);  // the test scene starts the canvas in camera mode
  EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 1);
  EXPECT_FALSE(on("SettingsPanel"));
  EXPECT_FALSE(on("QuitPanel"));
}

// Every overlay button: what it opens or closes, one click sound each, nothing else.
TEST_F(MainMenu, OverlayButtonsOpenAndCloseTheirPanels) {
  ASSERT_TRUE(open());
  struct Step {
    const char* button;
    bool settingsOpen, quitOpen;
  };
  int expectedClicks = clicks();
  for (Step s : {Step{"Buttons/Settings", true, false}, Step{"SettingsPanel/Back", false, false},
                 Step{"Buttons/Quit", false, true}, Step{"QuitPanel/No", false, false},
                 Step{"Buttons/Settings", true, false}, Step{"SettingsPanel/Back", false, false}}) {
    ASSERT_TRUE(click(s.button)) << s.button;
    EXPECT_EQ(on("SettingsPanel"), s.settingsOpen) << s.button;
    EXPECT_EQ(on("QuitPanel"), s.quitOpen) << s.button;
    EXPECT_EQ(clicks(), ++expectedClicks) << s.button;
  }
  EXPECT_FALSE(w->services.quitRequested());
  EXPECT_TRUE(serviceLog().empty());
}

TEST_F(MainMenu, QuitAsksFirstAndOnlyYesQuits) {
  ASSERT_TRUE(open());
  ASSERT_TRUE(click("Buttons/Quit"));
  EXPECT_FALSE(w->services.quitRequested());
  ASSERT_TRUE(click("QuitPanel/Yes"));
  EXPECT_TRUE(w->services.quitRequested());
  EXPECT_EQ(clicks(), 2);
  EXPECT_EQ(serviceLog(), V({"quit:"}));
}

TEST_F(MainMenu, TheBackKeyClosesTheSettingsAndAsksToQuitButNeverQuits) {
  ASSERT_TRUE(open());
  ASSERT_TRUE(click("Buttons/Settings"));
  const int before = clicks();
  w->input.tap(hv::Key::Escape);
  w.stepFrames(1);
  EXPECT_FALSE(on("SettingsPanel"));
  EXPECT_TRUE(on("QuitPanel"));
  EXPECT_EQ(clicks(), before + 1);
  // Held down, it acts once; a second press asks again and still does not quit.
  w.stepFrames(3);
  EXPECT_EQ(clicks(), before + 1);
  w->input.tap(hv::Key::Escape);
  w.stepFrames(2);
  EXPECT_TRUE(on("QuitPanel"));
  EXPECT_EQ(clicks(), before + 2);
  EXPECT_FALSE(w->services.quitRequested());
}

// The three links open exactly the addresses the content configures.
TEST_F(MainMenu, TheWebLinksOpenTheConfiguredAddresses) {
  Main_Menu* menu = open();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->moreUrl.rfind("https://", 0), 0u);
  EXPECT_EQ(menu->privacyUrl.rfind("https://", 0), 0u);
  EXPECT_EQ(menu->rateUrl.rfind("https://", 0), 0u);
  menu->moreUrl = "https://example.com/developer";
  menu->privacyUrl = "https://example.com/privacy";
  menu->rateUrl = "https://example.com/store";
  ASSERT_TRUE(click("Buttons/More"));
  ASSERT_TRUE(click("Buttons/Privacy"));
  ASSERT_TRUE(click("Buttons/RateUs"));
  EXPECT_EQ(serviceLog(), V({"openUrl:https://example.com/developer", "openUrl:https://example.com/privacy",
                             "openUrl:https://example.com/store"}));
  EXPECT_EQ(clicks(), 3);
  // A bad address in the content is refused, not handed to the system.
  menu->moreUrl = "file:///etc/passwd";
  ASSERT_TRUE(click("Buttons/More"));
  EXPECT_EQ(serviceLog().back(), "openUrlRefused:file:///etc/passwd");
}

TEST_F(MainMenu, TheCoinLabelFollowsTheBalanceEveryFrame) {
  w->prefs().setInt(keys::kTotalScore, 1234);
  ASSERT_TRUE(open());
  auto* label = at("Coins/Value")->getComponent<hv::Text>();
  EXPECT_EQ(label->text, "1234");
  w->prefs().setInt(keys::kTotalScore, 987654);
  w.stepFrames(1);
  EXPECT_EQ(label->text, "987654");
}

// The farm behind the buttons is the main menu's alone: the garage and the
// mission screen, which open without it, have views of their own.
TEST_F(MainMenu, TheBackdropShowsWithThePanelOnly) {
  Main_Menu* menu = open();
  ASSERT_TRUE(menu);
  hv::SceneObject* backdrop = w->findPath("MenuBackdrop");
  ASSERT_TRUE(backdrop);
  EXPECT_TRUE(backdrop->activeSelf());
  ASSERT_TRUE(click("Buttons/Play"));
  EXPECT_FALSE(backdrop->activeSelf());
  // The garage's way back.
  w->findPath("Canvas/MainMenuPanel")->setActive(true);
  menu->setEnabled(true);
  EXPECT_TRUE(backdrop->activeSelf());
  w->findPath("Canvas/MainMenuPanel")->setActive(false);
  EXPECT_FALSE(backdrop->activeSelf());
}

TEST_F(MainMenu, PlayHandsOverToTheGarage) {
  Main_Menu* menu = open();
  ASSERT_TRUE(menu);
  ASSERT_TRUE(click("Buttons/Play"));
  EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 2);
  EXPECT_EQ(clicks(), 1);
  EXPECT_FALSE(w->findPath("Canvas/MainMenuPanel")->activeSelf());
  EXPECT_FALSE(menu->enabled());
  EXPECT_TRUE(w->findPath("Canvas/GaragePanel")->activeInHierarchy());
  EXPECT_EQ(canvasMode(), 1);
  // The main menu no longer runs: the back key does nothing here.
  w->input.tap(hv::Key::Escape);
  w.stepFrames(2);
  EXPECT_FALSE(at("QuitPanel")->activeSelf());

  // Shown and enabled again (the garage's way back): overlay mode, return panel 1.
  w->findPath("Canvas/GaragePanel")->setActive(false);
  w->findPath("Canvas/MainMenuPanel")->setActive(true);
  menu->setEnabled(true);
  EXPECT_EQ(canvasMode(), 0);
  EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 1);
}

TEST_F(MainMenu, PlayEnablesTheGaragesScript) {
  const hv::TypeInfo* garage = hv::Registry::global().find("Garrage");
  if (!garage) GTEST_SKIP() << "the garage's class is not registered in this build";
  json scene = menu_scene::scene();
  // The stand-in garage panel gets the real script, disabled as the menu scene holds it.
  for (auto& o : scene["objects"])
    if (o["name"] == "Canvas")
      for (auto& c : o["children"])
        if (c["name"] == "GaragePanel") c["components"] = json::array({{{"type", "Garrage"}, {"enabled", false}}});
  ASSERT_TRUE(w.loadText(scene.dump(), "Menu"));
  w.stepFrames(1);
  hv::Component* script = w->findPath("Canvas/GaragePanel")->getComponent("Garrage");
  ASSERT_TRUE(script);
  EXPECT_FALSE(script->enabled());
  ASSERT_TRUE(click("Buttons/Play"));
  EXPECT_TRUE(script->isActiveAndEnabled());
}

std::vector<std::string> adOps() {
  std::vector<std::string> out;
  if (auto* ads = OrvaneAdsMediation::Instance())
    for (auto& r : ads->requests()) out.push_back(r.operation + ":" + std::to_string(r.sceneId));
  return out;
}

TEST_F(MainMenu, TheBannerIsAskedForOnceOnCreationAndPlayEndsWithAnInterstitial) {
  AdSequence::Unload();
  ASSERT_TRUE(open({.withAds = true}));
  ASSERT_TRUE(OrvaneAdsMediation::Instance() && OrvaneAdsMediation::Instance()->isInitialized());
  // The menu's icon ad asks at every showing of the panel.
  EXPECT_EQ(adOps(), V({"ShowIconAd:0", "ShowBanner:0"}));
  // Showing the panel again is no new creation: no second banner.
  w->findPath("Canvas/MainMenuPanel")->setActive(false);
  w->findPath("Canvas/MainMenuPanel")->setActive(true);
  w.stepFrames(2);
  EXPECT_EQ(adOps(), V({"ShowIconAd:0", "ShowBanner:0", "ShowIconAd:0"}));
  ASSERT_TRUE(click("Buttons/Play"));
  EXPECT_EQ(adOps(), V({"ShowIconAd:0", "ShowBanner:0", "ShowIconAd:0", "ShowInterstitialAd:0"}));
}

TEST_F(MainMenu, WithoutTheControllerTheMenuAsksForNoAdsAndStillWorks) {
  ASSERT_EQ(OrvaneAdsMediation::Instance(), nullptr);
  Main_Menu* menu = open();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->music.get(), w->findPath("AudioSource")->getComponent<hv::AudioSource>());
  ASSERT_TRUE(click("Buttons/Play"));
  EXPECT_TRUE(w->findPath("Canvas/GaragePanel")->activeInHierarchy());
  EXPECT_EQ(OrvaneAdsMediation::Instance(), nullptr);
}

// The interstitial comes after every other step of Play: seen from inside the ad
// call (a controller that is not initialised answers with an error line at once).
TEST_F(MainMenu, PlaysInterstitialIsItsLastStep) {
  AdSequence::BindResources(w->resources);
  AdSequence::Instance().Init = harvona::Orvane::Base::NetworkType::InitializiationType::OnDemad;
  ASSERT_TRUE(open({.withAds = true, .startsAds = false}));
  ASSERT_TRUE(OrvaneAdsMediation::Instance() && !OrvaneAdsMediation::Instance()->isInitialized());
  struct Seen {
    int calls = 0;
    int panelNum = 0, clicks = 0, canvasMode = -1;
    bool menuShown = true, garageShown = false;
  } seen;
  int sink = hv::Log::instance().addSink([&](const hv::LogLine& line) {
    if (line.text != OrvaneAdsMediation::kNotInitialized) return;
    ++seen.calls;
    seen.panelNum = EnableRespectivePanel::menuPanelNum;
    seen.clicks = clicks();
    seen.canvasMode = canvasMode();
    seen.menuShown = w->findPath("Canvas/MainMenuPanel")->activeSelf();
    seen.garageShown = w->findPath("Canvas/GaragePanel")->activeSelf();
  });
  click("Buttons/Play");
  hv::Log::instance().removeSink(sink);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.panelNum, 2);
  EXPECT_EQ(seen.clicks, 1);
  EXPECT_EQ(seen.canvasMode, 1);
  EXPECT_FALSE(seen.menuShown);
  EXPECT_TRUE(seen.garageShown);
}

// The send intent, call by call: the intent class, a new intent, its action, type
// and two extras, then the running activity starts it.
TEST_F(MainMenu, ShareSendsTheIntentThroughTheBridgeInOrder) {
  auto recording = std::make_unique<hv::RecordingAndroid>();
  hv::RecordingAndroid* android = recording.get();
  w->services.setAndroid(std::move(recording));
  ASSERT_TRUE(open());
  auto* share = at("Buttons/Share")->getComponent<harvona::ShareApp>();
  ASSERT_TRUE(share);
  EXPECT_EQ(share->subject, "Harvona");
  EXPECT_EQ(share->body.rfind("https://play.google.com/store/apps/details?id=", 0), 0u);
  share->body = "Try Harvona: https://example.com/store \"farm\"";
  ASSERT_TRUE(click("Buttons/Share"));
  EXPECT_EQ(clicks(), 1);

  auto describe = [](const hv::AndroidValue& v) -> std::string {
    if (const std::string* s = v.string()) return "'" + *s + "'";
    if (v.object()) return "object";
    return "null";
  };
  V seen;
  for (const hv::AndroidCall& c : android->calls()) {
    std::string line = c.op + " " + c.className + (c.member.empty() ? "" : "." + c.member);
    for (auto& a : c.args) line += " " + describe(a);
    seen.push_back(line);
  }
  EXPECT_EQ(seen, V({"findClass android.content.Intent",
                     "new android.content.Intent",
                     "getStatic android.content.Intent.ACTION_SEND",
                     "call android.content.Intent.setAction 'android.intent.action.SEND'",
                     "call android.content.Intent.setType 'text/plain'",
                     "getStatic android.content.Intent.EXTRA_SUBJECT",
                     "call android.content.Intent.putExtra 'android.intent.extra.SUBJECT' 'Harvona'",
                     "getStatic android.content.Intent.EXTRA_TEXT",
                     "call android.content.Intent.putExtra 'android.intent.extra.TEXT' 'Try Harvona: "
                     "https://example.com/store \"farm\"'",
                     std::string("findClass ") + hv::kAndroidPlayerClass,
                     std::string("getStatic ") + hv::kAndroidPlayerClass + ".currentActivity",
                     "call android.app.Activity.startActivity object"}));
  // The intent that was started: the same object, exactly two extras.
  ASSERT_FALSE(android->calls().empty());
  EXPECT_EQ(android->calls().back().args.at(0).object(), android->calls().at(1).result.object());
  ASSERT_EQ(android->startedIntents().size(), 1u);
  const hv::AndroidIntent& sent = android->startedIntents()[0];
  EXPECT_EQ(sent.action, "android.intent.action.SEND");
  EXPECT_EQ(sent.type, "text/plain");
  EXPECT_EQ(sent.extras, (std::vector<std::pair<std::string, std::string>>{
                             {"android.intent.extra.SUBJECT", "Harvona"},
                             {"android.intent.extra.TEXT", "Try Harvona: https://example.com/store \"farm\""}}));
}

// Every button can be tapped where it is drawn, and an open overlay covers the
// buttons beneath it.
TEST_F(MainMenu, EveryButtonIsReachableByTappingItAndOverlaysCoverTheMenu) {
  ASSERT_TRUE(open());
  hv::UiSystem& ui = hv::UiSystem::of(w.world());
  auto centre = [&](const std::string& path) {
    hv::Rect r = at(path)->getComponent<hv::UiRect>()->screenRect(ui.screen());
    return glm::vec2(r.x + r.w / 2, r.y + r.h / 2);
  };
  auto hits = [&](const std::string& path) { return ui.hitTest(centre(path)).target == at(path); };
  const V menuButtons = {"Buttons/Play", "Buttons/Settings", "Buttons/Share", "Buttons/More",
                         "Buttons/Privacy", "Buttons/RateUs", "Buttons/Quit"};
  for (const auto& b : menuButtons) EXPECT_TRUE(hits(b)) << b;

  ASSERT_TRUE(click("Buttons/Settings"));
  for (const auto& b : {"SettingsPanel/SoundRow/Minus", "SettingsPanel/SoundRow/Plus", "SettingsPanel/MusicRow/Minus",
                        "SettingsPanel/MusicRow/Plus", "SettingsPanel/SoundCheck", "SettingsPanel/Back"})
    EXPECT_TRUE(hits(b)) << b;
  for (const auto& b : menuButtons) EXPECT_FALSE(hits(b)) << b << " under the settings panel";
  // A tap on a plus button steps its bar: the pointer reaches the same handler.
  at("SettingsPanel/SoundRow/Bar/Fill")->getComponent<hv::Image>()->setFillAmount(0.4f);
  ui.tap(centre("SettingsPanel/SoundRow/Plus"));
  EXPECT_NEAR(at("SettingsPanel/SoundRow/Bar/Fill")->getComponent<hv::Image>()->fillAmount(), 0.6f, 1e-6f);
  ui.tap(centre("SettingsPanel/Back"));
  EXPECT_FALSE(on("SettingsPanel"));

  ASSERT_TRUE(click("Buttons/Quit"));
  EXPECT_TRUE(hits("QuitPanel/Yes"));
  EXPECT_TRUE(hits("QuitPanel/No"));
  for (const auto& b : menuButtons) EXPECT_FALSE(hits(b)) << b << " under the quit panel";
}

}  // namespace
