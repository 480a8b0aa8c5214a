// The settings beside the volume bars: what the preferences hold applied at
// start-up (a value no choice stands for is said and ignored), each button
// applying and saving its choice at once, the steering reaching a live HUD; and
// the toast that tells what became of a share or an opened link.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"
#include "game/level/driving_controls.h"
#include "game/shell/platform_toast.h"
#include "game/shell/player_settings.h"
#include "game/shell/pref_keys.h"
#include "packages/vehicle/driving_controls.h"
#include "support/test_world.h"

using harvona::ChangeControls;
using harvona::PlatformToast;
using harvona::PlayerSettings;
namespace keys = harvona::keys;
using hv::vehicle::ControllerMode;
using testing_support::TestWorld;

namespace {

// TestWorld w is rebuilt for each test, but the steering lives in static variables that outlast
// it, so the fixture has to put those back itself.
class Settings : public ::testing::Test {
protected:
  // Both statics are reset together because a choice of steering moves the two. Without this, a
  // test that ends on Wheel would hand Wheel to the next test in the same process, whose first
  // checks expect Arrows.
  void TearDown() override {
    ChangeControls::controlType = ChangeControls::Arrows;
    ControllerMode::mobileController = ControllerMode::Buttons;
  }
  TestWorld w;
};

// A stored value is either taken as it is or dropped for the default, never rounded: 33% gives a
// scale of 1.0, although nearestResolutionScale would turn it into 50.
TEST_F(Settings, StartUpAppliesWhatThePreferencesHoldAndSaysWhatItIgnores) {
  struct Case {
    const char* name;
    // A key absent from the map is never written, so the case also covers a preference that does
    // not exist, as opposed to one stored as 0.
    std::map<std::string, int> stored;
    bool shadows;
    float scale;
    int steering;
    const char* warning;  // a fragment, or null for none
  } cases[] = {
      {"fresh install", {}, true, 1.0f, 0, nullptr},
      {"all chosen", {{keys::kShadows, 0}, {keys::kResolutionScale, 75}, {keys::kSteeringInput, 1}}, false, 0.75f, 1,
       nullptr},
      {"any other shadow value is on", {{keys::kShadows, 5}, {keys::kResolutionScale, 50}}, true, 0.5f, 0, nullptr},
      {"a scale not offered", {{keys::kResolutionScale, 33}}, true, 1.0f, 0, "resolution scale 33%"},
      {"a scale beyond the frame", {{keys::kResolutionScale, 400}}, true, 1.0f, 0, "resolution scale 400%"},
      {"no such steering", {{keys::kSteeringInput, 7}}, true, 1.0f, 0, "steering input 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case keeps one case's preferences and graphics out of the next; the
    // fixture's own w is not used here.
    TestWorld fresh;
    // The steering is static, so a new world does not reset it: "all chosen" leaves 1 behind, and
    // the next case expects 0.
    ChangeControls::controlType = ChangeControls::Arrows;
    for (const auto& [k, v] : c.stored) fresh->prefs().setInt(k, v);
    // Capturing starts after the preferences are written, so the warnings counted below come from
    // applying them.
    hv::LogCapture log;
    harvona::applyStoredSettings(fresh.world());
    EXPECT_EQ(fresh->graphics.shadows, c.shadows);
    EXPECT_FLOAT_EQ(fresh->graphics.sceneScale, c.scale);
    EXPECT_EQ(ChangeControls::controlType, c.steering);
    if (c.warning) {
      // This one must be an ASSERT: the next line reads element 0, which an empty list does not
      // have.
      ASSERT_EQ(log.warnings().size(), 1u);
      EXPECT_NE(log.warnings()[0].find(c.warning), std::string::npos) << log.warnings()[0];
    } else {
      EXPECT_TRUE(log.warnings().empty());
    }
    // Whether shadows were chosen depends on the key being there, not on its value: a stored 0 or
    // 5 counts as chosen, a fresh install does not.
    EXPECT_EQ(harvona::shadowsChosen(fresh.world()), c.stored.count(keys::kShadows) == 1);
  }
}

// The settings panel with its three choices, closed at first.
const char* kPanelScene = R"({"objects": [
  {"name": "ClickSound", "components": [{"type": "AudioSource", "clip": "click"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "UiRect"}], "children": [
    {"name": "Panel", "active": false, "components": [
      {"type": "UiRect"},
      {"type": "PlayerSettings", "shadowsValue": "Canvas/Panel/Shadows", "resolutionValue": "Canvas/Panel/Resolution",
       "steeringValue": "Canvas/Panel/Steering"}],
     "children": [
      {"name": "Shadows", "components": [{"type": "UiRect"}, {"type": "Text"}]},
      {"name": "Resolution", "components": [{"type": "UiRect"}, {"type": "Text"}]},
      {"name": "Steering", "components": [{"type": "UiRect"}, {"type": "Text"}]}]}]}
]})";

TEST_F(Settings, EachButtonAppliesAndSavesItsChoiceAndThePanelShowsWhatIsInForce) {
  ASSERT_TRUE(w.loadText(kPanelScene));
  // Chosen on the other screen meanwhile: the panel shows it when it opens.
  w->graphics.sceneScale = 0.75f;
  // The scale and the steering are set directly, with nothing saved, so the labels can be right
  // only if the panel reads the live state and not the preferences.
  ChangeControls::controlType = ChangeControls::Wheel;
  hv::SceneObject* panel = w->findPath("Canvas/Panel");
  // The labels are filled in when the panel becomes active, so both values above have to be in
  // place before this line.
  panel->setActive(true);
  auto label = [&](const char* name) { return w->findPath(std::string("Canvas/Panel/") + name)->getComponent<hv::Text>()->text; };
  // The count runs on through the whole test and is checked once at the end.
  auto clicks = [&] { return w->findPath("ClickSound")->getComponent<hv::AudioSource>()->playCount(); };
  EXPECT_EQ(label("Shadows"), "On");
  EXPECT_EQ(label("Resolution"), "75%");
  EXPECT_EQ(label("Steering"), "Wheel");
  auto* settings = panel->getComponent<PlayerSettings>();

  // Shadows start on in a new world, so the first press turns them off and saves 0, and the second
  // brings back on and 1.
  settings->ToggleShadows();
  EXPECT_FALSE(w->graphics.shadows);
  EXPECT_EQ(w->prefs().getInt(keys::kShadows), 0);
  EXPECT_EQ(label("Shadows"), "Off");
  settings->ToggleShadows();
  EXPECT_TRUE(w->graphics.shadows);
  EXPECT_EQ(w->prefs().getInt(keys::kShadows), 1);

  // From the sharpest down, then round again.
  for (int expected : {50, 100, 75}) {
    // The scale starts at 75, so the first press gives 50, the second wraps round to 100 and the
    // third is back at 75. The preference keeps the whole percent while the graphics keep the
    // fraction: 50 is saved, 0.5 is applied.
    settings->NextResolution();
    EXPECT_FLOAT_EQ(w->graphics.sceneScale, expected / 100.0f);
    EXPECT_EQ(w->prefs().getInt(keys::kResolutionScale), expected);
    EXPECT_EQ(label("Resolution"), std::to_string(expected) + "%");
  }

  // The steering was Wheel when the panel opened, so one press goes to Arrows, which is saved as
  // 0.
  settings->ToggleSteering();
  EXPECT_EQ(ChangeControls::controlType, ChangeControls::Arrows);
  EXPECT_EQ(w->prefs().getInt(keys::kSteeringInput), 0);
  EXPECT_EQ(label("Steering"), "Arrows");
  // Two shadow presses, three for the resolution and one for the steering make six clicks; opening
  // the panel adds none.
  EXPECT_EQ(clicks(), 6);
}

TEST(ResolutionScale, TheNearestOfferedScaleStandsForAnyPercent) {
  // The turning points lie halfway between neighbours, at 62.5 and 87.5: 62 is 12 away from 50 and
  // 13 from 75, so it goes down, while 63 goes up. Anything below 50 or above 100 ends at the
  // nearer end.
  const std::map<int, int> nearest = {{-5, 50}, {0, 50}, {62, 50}, {63, 75}, {87, 75}, {88, 100}, {100, 100}, {250, 100}};
  for (const auto& [percent, scale] : nearest) EXPECT_EQ(harvona::nearestResolutionScale(percent), scale) << percent;
}

// A level's steering switch beside the package's two inputs.
const char* kSwitchScene = R"({"objects": [
  {"name": "Drive", "components": [{"type": "DrivingCanvas", "steerButtons": "Drive/Arrows", "steeringWheel": "Drive/Wheel"}],
   "children": [{"name": "Arrows"}, {"name": "Wheel", "active": false}]},
  {"name": "Switch", "components": [{"type": "Image"}, {"type": "Button"},
    {"type": "ChangeControls", "controlChanger": "Switch", "arrows": "sprites/steer_arrows", "steering": "sprites/steering_wheel"}]}
]})";

TEST_F(Settings, TheSteeringChosenInTheSettingsReachesTheLevelsControlsAtOnceEvenWhileHidden) {
  ASSERT_TRUE(w.loadText(kSwitchScene, "GamePlay"));
  hv::SceneObject* sw = w->findPath("Switch");
  // The switch pictures the input a press would change to, not the one in use: with Arrows in
  // force it shows the wheel, and after Wheel is chosen it shows the arrows.
  ASSERT_EQ(sw->getComponent<hv::Image>()->sprite, "sprites/steering_wheel");
  sw->setActive(false);  // the HUD hidden under the pause dialog
  // One call has to move four things together: the package's controller mode, the picture on the
  // switch, the visible input under Drive and the saved preference. The switch is inactive by now,
  // so a search that skips hidden objects would leave its picture stale.
  harvona::chooseSteeringInput(w.world(), ChangeControls::Wheel);
  EXPECT_EQ(ControllerMode::mobileController, ControllerMode::Wheel);
  EXPECT_EQ(sw->getComponent<hv::Image>()->sprite, "sprites/steer_arrows");
  EXPECT_TRUE(w->findPath("Drive/Wheel")->activeSelf());
  EXPECT_FALSE(w->findPath("Drive/Arrows")->activeSelf());
  EXPECT_EQ(w->prefs().getInt(keys::kSteeringInput), 1);

  harvona::chooseSteeringInput(w.world(), 3);  // no such input: nothing changes
  // The refusal comes before anything is stored, so both the live choice and the saved one still
  // hold the Wheel picked above, not a default.
  EXPECT_EQ(ChangeControls::controlType, ChangeControls::Wheel);
  EXPECT_EQ(w->prefs().getInt(keys::kSteeringInput), 1);
}

// ---------------------------------------------------------------- the toast

const char* kToastScene = R"({"objects": [
  {"name": "Toast", "components": [{"type": "Canvas", "sortingOrder": 32500}, {"type": "UiRect"},
    {"type": "PlatformToast", "box": "Toast/Box", "message": "Toast/Box/Message", "detail": "Toast/Box/Detail", "seconds": 2.0}],
   "children": [{"name": "Box", "components": [{"type": "UiRect", "sizeDelta": [1000, 120]}, {"type": "Image", "color": [0, 0, 0, 0.8]}],
     "children": [
       {"name": "Message", "components": [{"type": "UiRect", "sizeDelta": [900, 40]}, {"type": "Text"}]},
       {"name": "Detail", "components": [{"type": "UiRect", "sizeDelta": [900, 50]}, {"type": "Text"}]}]}]}
]})";

class Toast : public ::testing::Test {
protected:
  // A failed ASSERT in SetUp keeps the test body from running, so the helpers below can follow
  // their paths without null checks.
  void SetUp() override { ASSERT_TRUE(w.loadText(kToastScene, "Splash")); }
  bool shown() { return w->findPath("Toast/Box")->activeInHierarchy(); }
  std::string text(const char* part) { return w->findPath(std::string("Toast/Box/") + part)->getComponent<hv::Text>()->text; }
  glm::vec2 size() { return w->findPath("Toast/Box")->getComponent<hv::UiRect>()->sizeDelta; }
  // Full strength is the 0.8 that the scene gives the box, not 1, so the fading checks measure
  // against 0.8.
  float alpha() { return w->findPath("Toast/Box")->getComponent<hv::Image>()->color.w; }
  TestWorld w;
};

TEST_F(Toast, EachNoticeHasItsWordsAndWhatThePlayerCanDoInstead) {
  using Kind = hv::ServiceNotice::Kind;
  struct Case {
    Kind kind;
    const char* message;
    const char* detail;
  } cases[] = {
      {Kind::TextCopied, "Link copied", ""},
      {Kind::CopyFailed, "The link could not be copied", "Share this address by hand:\nhttps://example.com/app"},
      {Kind::OpeningBrowser, "Opening your browser", ""},
      {Kind::NoBrowser, "No browser could be started", "Open this address in a browser:\nhttps://example.com/app"},
  };
  // All cases share one toast, and those with a detail alternate with those without. Each step
  // therefore also proves that the box shrinks, grows back and brings its detail line back after
  // the notice before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    w->services.notify({c.kind, "https://example.com/app"});
    w.stepFrames(1);
    ASSERT_TRUE(shown());
    EXPECT_EQ(text("Message"), c.message);
    EXPECT_EQ(text("Detail"), c.detail);
    const bool alone = std::string(c.detail).empty();
    EXPECT_EQ(w->findPath("Toast/Box/Detail")->activeSelf(), !alone);
    // One line alone sits in a smaller box; a detail gets the whole one.
    EXPECT_EQ(size(), alone ? glm::vec2(PlatformToast::kAloneWidth, 40 + 2 * PlatformToast::kPadding) : glm::vec2(1000, 120));
  }
}

TEST_F(Toast, ItGoesAfterItsTimeInRealTimeFadingOutAndANewerOneReplacesIt) {
  // With game time stopped, a toast that counted scaled time would never go away.
  w->time.timeScale = 0.0f;  // a paused level
  w->services.notify({hv::ServiceNotice::Kind::OpeningBrowser, "https://a.example"});
  w->services.notify({hv::ServiceNotice::Kind::TextCopied, "https://b.example"});
  w.stepFrames(1);
  EXPECT_EQ(text("Message"), "Link copied") << "the newest says what happened last";
  EXPECT_FLOAT_EQ(alpha(), 0.8f);
  // This is 1.8 of the toast's 2 seconds. The bound below is 0.8 * 0.75 = 0.6, so by now at least
  // a quarter of the strength must be gone.
  w.stepSeconds(1.8);
  ASSERT_TRUE(shown());
  EXPECT_LT(alpha(), 0.8f * 0.75f) << "fading in its last moments";
  EXPECT_GT(alpha(), 0.0f);
  // That makes 2.1 seconds in all, just past the 2 the scene sets.
  w.stepSeconds(0.3);
  EXPECT_FALSE(shown());

  // A message with a detail stays twice as long, and shows at full strength again.
  w->services.notify({hv::ServiceNotice::Kind::NoBrowser, "https://c.example"});
  w.stepFrames(1);
  EXPECT_FLOAT_EQ(alpha(), 0.8f);
  // Twice 2 seconds is 4: at 3.5 a toast with the plain time would be long gone, and the 0.6 below
  // takes it to 4.1.
  w.stepSeconds(3.5);
  EXPECT_TRUE(shown());
  w.stepSeconds(0.6);
  EXPECT_FALSE(shown());
}

TEST_F(Toast, OneToastLivesAcrossScenesAndALaterCopyGoes) {
  ASSERT_TRUE(w.loadText(kToastScene, "Menu"));  // the splash's again, as a driver's reload would bring it
  // The check for a single toast comes a frame after the load, which gives the second copy time to
  // go.
  w.stepFrames(1);
  EXPECT_EQ(w->findAll<PlatformToast>().size(), 1u);
  w->services.notify({hv::ServiceNotice::Kind::TextCopied, "x"});
  w.stepFrames(1);
  // The notice still finds a working box, so the toast that was left has kept its children through
  // the change of scene.
  EXPECT_TRUE(shown());
  EXPECT_EQ(w->currentSceneName(), "Menu");
}

}  // namespace
