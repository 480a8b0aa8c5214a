// The level's driving HUD: the steering switch kept across levels and saved, the gear lever's
// zones and snaps, and the handbrake that the button, Space and a pad hold together.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/physics/body.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scrollbar.h"
#include "game/level/driving_controls.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"
#include "level_fixture.h"
#include "packages/vehicle/car_controller.h"
#include "packages/vehicle/driving_controls.h"
#include "support/test_world.h"

using harvona::ChangeControls;
using harvona::GearSlider;
using harvona::HANDBREAK;
using hv::vehicle::ControllerMode;
using hv::vehicle::GearIndicator;
using nlohmann::json;
using testing_support::TestWorld;

namespace {

// ---------------------------------------------------------------- steering switch

const char* kSteeringIcon = "sprites/steering_wheel";
const char* kArrowsIcon = "sprites/steer_arrows";

// The switch refers to itself three times: as the button's click target, as the controlChanger and
// as the owner of the image whose sprite is swapped. The arrows start shown and the wheel hidden,
// which matches control type 0.
std::string switchScene() {
  return json({{"objects",
                {{{"name", "ClickSound"}, {"components", {{{"type", "AudioSource"}}}}},
                 {{"name", "Drive"},
                  {"components", {{{"type", "DrivingCanvas"}, {"steerButtons", "Drive/Arrows"},
                                   {"steeringWheel", "Drive/Wheel"}}}},
                  {"children", {{{"name", "Arrows"}}, {{"name", "Wheel"}, {"active", false}}}}},
                 {{"name", "Switch"},
                  {"components",
                   {{{"type", "Image"}},
                    {{"type", "Button"},
                     {"onClick",
                      {{{"target", "Switch"}, {"component", "ChangeControls"}, {"method", "ChangeControlsBtn"}}}}},
                    {{"type", "ChangeControls"}, {"controlChanger", "Switch"}, {"arrows", kArrowsIcon},
                     {"steering", kSteeringIcon}}}}}}}})
      .dump();
}

class SteeringSwitch : public ::testing::Test {
protected:
  // Both values are static and survive the world, so a test that leaves the wheel selected would
  // change the starting point of the next one.
  void TearDown() override {
    ChangeControls::controlType = 0;
    ControllerMode::mobileController = 0;
  }
  // Loading again into the same world plays the part of going to the next level: the scene is new,
  // while the statics and the preferences carry over. A failed ASSERT in here leaves only this
  // helper and not the test that called it.
  void level() { ASSERT_TRUE(w.loadText(switchScene(), "GamePlay")); }
  std::string icon() { return w->findPath("Switch")->getComponent<hv::Image>()->sprite; }
  bool shown(const std::string& p) { return w->findPath(p)->activeSelf(); }
  TestWorld w;
};

TEST_F(SteeringSwitch, TheFirstLevelUsesArrowsAndOnePressCarriesTheWheelIntoTheNextLevel) {
  ASSERT_EQ(ChangeControls::controlType, 0);  // as the app starts
  level();
  EXPECT_EQ(ControllerMode::mobileController, ControllerMode::Buttons);
  EXPECT_EQ(icon(), kSteeringIcon);  // what a press switches to
  EXPECT_TRUE(shown("Drive/Arrows"));
  EXPECT_FALSE(shown("Drive/Wheel"));

  // A press saves the player's choice and nothing else.
  const auto saved = [&] {
    // Takes a snapshot of every saved key with its integer value.
    std::map<std::string, int> all;
    for (const std::string& k : w->prefs().keys()) all[k] = w->prefs().getInt(k);
    return all;
  };
  // The expectation is the state before the press plus one key. Comparing whole maps therefore
  // also catches any other key that the press adds or alters.
  auto expected = saved();
  expected["SteeringInput"] = 1;
  ASSERT_TRUE(w->findPath("Switch")->getComponent<hv::Button>()->click());
  EXPECT_EQ(saved(), expected);
  EXPECT_EQ(ChangeControls::controlType, 1);
  EXPECT_EQ(ControllerMode::mobileController, ControllerMode::Wheel);
  EXPECT_EQ(icon(), kArrowsIcon);
  EXPECT_FALSE(shown("Drive/Arrows"));
  EXPECT_TRUE(shown("Drive/Wheel"));

  // The next level starts with the wheel, even if the mode was changed meanwhile.
  ControllerMode::mobileController = 0;
  level();
  EXPECT_EQ(ControllerMode::mobileController, ControllerMode::Wheel);
  EXPECT_EQ(icon(), kArrowsIcon);
  EXPECT_TRUE(shown("Drive/Wheel"));

  // And back again.
  ASSERT_TRUE(w->findPath("Switch")->getComponent<hv::Button>()->click());
  // The choice toggles between 0 and 1, and mode, icon and the two shown objects all follow it
  // back.
  EXPECT_EQ(ChangeControls::controlType, 0);
  EXPECT_EQ(ControllerMode::mobileController, ControllerMode::Buttons);
  EXPECT_EQ(icon(), kSteeringIcon);
  EXPECT_TRUE(shown("Drive/Arrows"));
}

// 5 is neither of the two known choices. The mode is set to Wheel beforehand so that a fallback to
// the buttons would show, and the empty sprite proves that loading assigned no icon. A press does
// not bring the value back into range either.
TEST_F(SteeringSwitch, AnUnknownChoiceChangesNothing) {
  ChangeControls::controlType = 5;
  ControllerMode::mobileController = ControllerMode::Wheel;
  level();
  EXPECT_EQ(ControllerMode::mobileController, ControllerMode::Wheel);
  EXPECT_EQ(icon(), "");
  ASSERT_TRUE(w->findPath("Switch")->getComponent<hv::Button>()->click());
  EXPECT_EQ(ChangeControls::controlType, 5);
}

// ---------------------------------------------------------------- gear lever

std::string leverScene() {
  // D and R carry a GearIndicator with gear 0 and 1. P gets no components and only serves to show
  // that the lever keeps it hidden.
  auto indicator = [](const char* name, json components) {
    return json{{"name", name}, {"components", components}};
  };
  // The scrollbar's change event calls ValueChanged on the same object, so moving the bar from a
  // test runs the gear logic with no direct call to GearSlider.
  return json({{"objects",
                {{{"name", "Lever"},
                  {"components",
                   {{{"type", "Scrollbar"},
                     {"onValueChanged",
                      {{{"target", "Lever"}, {"component", "GearSlider"}, {"method", "ValueChanged"}}}}},
                    {{"type", "GearSlider"}, {"sb", "Lever"}, {"D", "Lever/D"}, {"R", "Lever/R"}, {"P", "Lever/P"}}}},
                  {"children",
                   {indicator("D", {{{"type", "GearIndicator"}, {"gear", 0}}}),
                    indicator("R", {{{"type", "GearIndicator"}, {"gear", 1}}}), indicator("P", json::array())}}}}}})
      .dump();
}

struct LeverCase {
  const char* what;
  std::vector<float> moves;  // values the lever is set to, one after another
  float value;               // where it rests
  const char* shown;         // "D" or "R"
  // Decides where the middle zone snaps: true sends the lever to 0.75, reverse, and false sends it
  // to 0.25, drive.
  bool once;
};

TEST(GearLever, ZonesAndSnaps) {
  // Drive is up to and including 0.25, reverse is from 0.75 on, and what lies between snaps. In
  // {0.5, 0.6} the first move finds once true, rests at 0.75 and clears it; the second finds it
  // false, rests at 0.25 and sets it. Entering drive also sets it, as {0.5, 0.1} shows, whereas
  // jumping to reverse leaves it alone. 0.2500001f is still distinct from 0.25f as a float, so it
  // tests the open edge.
  const LeverCase cases[] = {
      {"at rest in drive", {}, 0.0f, "D", true},
      {"exactly 0.25 is drive", {0.25f}, 0.25f, "D", true},
      {"drive into the middle snaps to reverse", {0.5f}, 0.75f, "R", false},
      {"from there into the middle snaps to drive", {0.5f, 0.6f}, 0.25f, "D", true},
      {"a jump straight to reverse keeps once", {1.0f}, 1.0f, "R", true},
      {"so the middle then snaps to reverse again", {1.0f, 0.4f}, 0.75f, "R", false},
      {"exactly 0.75 is reverse", {0.75f}, 0.75f, "R", true},
      {"back to drive from reverse", {0.5f, 0.1f}, 0.1f, "D", true},
      {"just inside the middle snaps", {0.2500001f}, 0.75f, "R", false},
  };
  for (const LeverCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The lever remembers its value and once between moves, so every row starts from a freshly
    // loaded one.
    TestWorld w;
    ASSERT_TRUE(w.loadText(leverScene()));
    auto* sb = w->findPath("Lever")->getComponent<hv::Scrollbar>();
    auto* lever = w->findPath("Lever")->getComponent<GearSlider>();
    // The handler runs inside setValue: the results are read below without a single frame stepped.
    for (float v : c.moves) sb->setValue(v);
    EXPECT_FLOAT_EQ(sb->value(), c.value);
    EXPECT_EQ(lever->once, c.once);
    EXPECT_EQ(w->findPath("Lever/D")->activeSelf(), std::string(c.shown) == "D");
    EXPECT_EQ(w->findPath("Lever/R")->activeSelf(), std::string(c.shown) == "R");
    EXPECT_FALSE(w->findPath("Lever/P")->activeSelf());
    // The shown indicator is the gear the player's throttle drives in.
    EXPECT_EQ(GearIndicator::current(w.world()),
              std::string(c.shown) == "R" ? GearIndicator::Reverse : GearIndicator::Drive);
  }
}

// Moves the bar to 0.9 while the lever is inactive and without raising its change event, so the
// indicators still say drive. Only an evaluation on activation can then show R and hide D.
TEST(GearLever, BecomingActiveEvaluatesTheLeverAgain) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(leverScene()));
  hv::SceneObject* lever = w->findPath("Lever");
  lever->setActive(false);
  lever->getComponent<hv::Scrollbar>()->setValueWithoutNotify(0.9f);
  w->findPath("Lever/D")->setActive(true);
  lever->setActive(true);
  EXPECT_TRUE(w->findPath("Lever/R")->activeSelf());
  EXPECT_FALSE(w->findPath("Lever/D")->activeSelf());
}

// ---------------------------------------------------------------- handbrake

// The level fixture with tractor 0 made drivable, the driving camera on it and the
// handbrake button (hidden until driving starts, as on the level's HUD).
json brakeScene() {
  // Edits the fixture's JSON in place. The references o and t matter: with copies, the wheels,
  // chassis and controller would never reach the scene that is returned.
  json scene = level_fixture::scene();
  for (auto& o : scene["objects"]) {
    if (o["name"] != "Tractors") continue;
    json& t = o["children"][0];
    // The names must match the wheel paths given to the CarController below, as must Chassis for
    // the body template.
    for (const char* wheel : {"FL", "FR", "RL", "RR"}) t["children"].push_back({{"name", wheel}});
    t["children"].push_back(
        {{"name", "Chassis"}, {"components", {{{"type", "BoxCollider"}, {"size", {1.8, 1.2, 3.6}}}}}});
    t["components"].push_back({{"type", "CarController"},
                               {"wheels", {"Tractors/Tractor0/FL", "Tractors/Tractor0/FR", "Tractors/Tractor0/RL",
                                           "Tractors/Tractor0/RR"}},
                               {"bodyTemplate", "Tractors/Tractor0/Chassis"}});
  }
  scene["objects"].push_back({{"name", "DriveCam"}, {"components", {{{"type", "DrivingCamera"}}}}});
  scene["objects"].push_back({{"name", "Handbrake"}, {"active", false}, {"components", {{{"type", "HANDBREAK"}}}}});
  return scene;
}

// Loads the level with tractor 0 selected and shows the handbrake button, which the scene keeps
// inactive. A held brake is observed through the tractor's body, which is kinematic while frozen.
class Handbrake : public ::testing::Test {
protected:
  void SetUp() override {
    // Level and selected vehicle are set first, so that everything that reads them during loading
    // sees these values.
    harvona::General::CurrentLevel = 3;
    w->prefs().setInt(harvona::keys::kSelectedVehicle, 0);
    ASSERT_TRUE(w.loadText(brakeScene().dump(), "GamePlay"));
    // The raw pointers stay usable because each test loads the scene just once. Loading again
    // would require fetching them anew.
    body = w->findPath("Tractors/Tractor0")->getComponent<hv::Body>();
    w->findPath("Handbrake")->setActive(true);
    brake = w->findPath("Handbrake")->getComponent<HANDBREAK>();
    ASSERT_TRUE(brake);
  }
  void TearDown() override { harvona::General::CurrentLevel = 0; }
  bool frozen() { return body->isKinematic(); }

  TestWorld w;
  hv::Body* body = nullptr;
  HANDBREAK* brake = nullptr;
};

TEST_F(Handbrake, TakesTheSelectedTractorAndReleasesTheLevelsFreeze) {
  EXPECT_EQ(brake->playerCar.get(), w->findPath("Tractors/Tractor0"));
  // No driver got in: the level freezes the tractor 4 s after it starts.
  w.stepSeconds(4.1);
  ASSERT_TRUE(frozen());
  // Untouched, the brake leaves that freeze alone.
  w.stepSeconds(0.5);
  EXPECT_TRUE(frozen());
  // Pressing changes nothing that can be seen, as the body is already kinematic. Letting go still
  // frees it: the release ends the freeze whoever caused it.
  brake->pointer_down();
  EXPECT_TRUE(frozen());
  brake->pointer_up();
  EXPECT_FALSE(frozen());
}

// Each source held and let go in turn; the tractor stays frozen while any holds.
TEST_F(Handbrake, TheButtonSpaceAndAPadHoldOneBrake) {
  // A failure message prints the source as its number: 0 for the button, 1 for Space, 2 for the
  // pad.
  enum Source { Button, Space, Pad };
  struct Event {
    Source source;
    bool down;
    bool frozenAfter;
  };
  // Every row has to end with all its sources let go. The rows share one world, and a source still
  // held would keep the tractor frozen into the next row.
  struct Case {
    const char* what;
    std::vector<Event> events;
  };
  const Case cases[] = {
      {"the button alone", {{Button, true, true}, {Button, false, false}}},
      {"Space alone", {{Space, true, true}, {Space, false, false}}},
      {"the pad alone", {{Pad, true, true}, {Pad, false, false}}},
      {"Space still holds when the button lets go",
       {{Button, true, true}, {Space, true, true}, {Button, false, true}, {Space, false, false}}},
      {"the button still holds when Space lets go",
       {{Space, true, true}, {Button, true, true}, {Space, false, true}, {Button, false, false}}},
      {"the pad still holds when Space lets go",
       {{Pad, true, true}, {Space, true, true}, {Space, false, true}, {Pad, false, false}}},
  };
  w.stepFrames(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(frozen());
    for (const Event& e : c.events) {
      // The button is driven through its press and release handlers, whereas Space and the pad
      // only change the input state. The three frames below give the brake time to read it.
      if (e.source == Button) (e.down ? brake->pointer_down() : brake->pointer_up());
      if (e.source == Space) w->input.hold(hv::Key::Space, e.down);
      if (e.source == Pad) w->input.setAxis(hv::Axis::Handbrake, e.down ? 1.0f : 0.0f);
      w.stepFrames(3);
      EXPECT_EQ(frozen(), e.frozenAfter) << "after " << (e.down ? "pressing" : "letting go of") << " source "
                                         << e.source;
    }
  }
}

// A saved choice of a tractor the level does not have: the brake holds nothing,
// the level says why, and the brake leaves every tractor as it is.
TEST(HandbrakeWithoutTractor, ASavedTractorBeyondTheLevelsFreezesNothing) {
  harvona::General::CurrentLevel = 3;
  TestWorld w;
  w->prefs().setInt(harvona::keys::kSelectedVehicle, 7);
  // The capture has to exist before loading, because the message about the missing tractor is
  // expected from the load itself.
  hv::LogCapture log;
  ASSERT_TRUE(w.loadText(brakeScene().dump(), "GamePlay"));
  w->findPath("Handbrake")->setActive(true);
  auto* brake = w->findPath("Handbrake")->getComponent<HANDBREAK>();
  ASSERT_TRUE(brake);
  EXPECT_FALSE(brake->playerCar);
  EXPECT_TRUE(log.contains("\"SelectedVehicle\" is 7, no tractor"));
  auto* body = w->findPath("Tractors/Tractor0")->getComponent<hv::Body>();
  // The state is recorded and not assumed, since the level can freeze tractors too. The test only
  // demands that pressing and letting go leave it as it was.
  const bool before = body->isKinematic();
  brake->pointer_down();
  w.stepFrames(2);
  EXPECT_EQ(body->isKinematic(), before);
  brake->pointer_up();
  EXPECT_EQ(body->isKinematic(), before);
  harvona::General::CurrentLevel = 0;
}

// A hidden button can get no release event, so being deactivated has to count as letting go. It
// takes effect at once, with no frame stepped between hiding and checking, and held() is cleared
// so that no old press remains when the button is shown again.
TEST_F(Handbrake, HiddenWhileHeldItLetsGo) {
  brake->pointer_down();
  w.stepFrames(1);
  ASSERT_TRUE(frozen());
  w->findPath("Handbrake")->setActive(false);
  EXPECT_FALSE(frozen());
  EXPECT_FALSE(brake->held());
}

}  // namespace
