// The first-time hints through the real executable: each appears at its moment,
// goes when the player does what it says, is saved the moment it shows and never
// shows again on the same data folder; the card hides no control.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/driver_test.h"

using nlohmann::json;

namespace {

const char* kCard = "Canvas/Hints/Card";
const char* kWalk = "Walk to the tractor with the stick";
const char* kGetIn = "Tap Get in to climb into the cab";
const char* kArrow = "Follow the arrow to the next checkpoint";
const char* kField = "Lower the implement and cover the field";
const char* kCouple = "Shift to R and back onto the trolley";
const char* kPark = "Park in the bay until the bar fills";

// Controls that are no Button but take the finger all the same.
// Beside the buttons: the controls that are not buttons, and the read-outs the
// player watches while a hint shows.
const char* kOtherControls[] = {"Canvas/FarmerControls/Stick", "DriveCanvas/GearLever", "DriveCanvas/SteeringWheel",
                                "DriveCanvas/SteerButtons/Left", "DriveCanvas/SteerButtons/Right",
                                "DriveCanvas/Speedometer", "Canvas/HUD/FieldProgress", "Canvas/ParkingPanel"};

struct Box {
  double left, top, right, bottom;
};

bool overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class HintsFlow : public testing_support::DriverTest {
protected:
  void SetUp() override {
    DriverTest::SetUp();
    launch();
  }
  json drawnText(const std::string& text) { return game->send({{"cmd", "drawn"}, {"text", text}}); }
  bool textShows(const std::string& text) { return drawnText(text).value("ok", false); }
  std::string showing() { return get("Canvas/Hints", "Hints", "showing"); }
  bool waitForText(const std::string& text, double limit) {
    return stepUntil([&] { return textShows(text); }, limit);
  }
  // A finger on what the frame shows of `path`.
  void tapDrawn(const std::string& path) {
    const json at = send({{"cmd", "drawn"}, {"path", path}});
    ASSERT_TRUE(send({{"cmd", "tap"}, {"x", at["x"]}, {"y", at["y"]}})["handled"].get<bool>()) << path;
  }
  void markShown(const char* key) {
    send({{"cmd", "setpref"}, {"key", key}, {"type", "int"}, {"value", 1}});
  }
  void enterTractor() {
    ASSERT_TRUE(walkUntilDoorButton("W", true));
    click("Canvas/DoorButton");
    ASSERT_TRUE(stepUntil([&] { return !active("Canvas/DimPanel"); }, 3.0));
  }
  // The card, as drawn, touches no control the player can reach now, at each of
  // the screen shapes a phone may have; a press on it goes to what lies under it.
  void expectClearOfControls(const std::string& text) {
    SCOPED_TRACE(text);
    for (auto [w, h] : {std::pair{1280, 720}, {1560, 720}, {1024, 768}, {800, 450}}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      send({{"cmd", "window"}, {"width", w}, {"height", h}});
      step(1.0 / 60);
      const json card = drawnText(text);
      ASSERT_TRUE(card.value("ok", false)) << card.dump();
      const Box box{card["left"], card["top"], card["left"].get<double>() + card["width"].get<double>(),
                    card["top"].get<double>() + card["height"].get<double>()};
      std::vector<std::string> controls = send({{"cmd", "buttons"}})["buttons"];
      for (const char* c : kOtherControls)
        if (active(c)) controls.emplace_back(c);
      ASSERT_FALSE(controls.empty());
      for (const std::string& c : controls) {
        const json at = send({{"cmd", "where"}, {"path", c}});
        const double x = at["x"], y = at["y"], cw = at["width"], ch = at["height"];
        if (cw <= 0 || ch <= 0) continue;  // shrunk to nothing: neither seen nor hit
        EXPECT_FALSE(overlap(box, {x - cw / 2, y - ch / 2, x + cw / 2, y + ch / 2})) << c;
      }
      const json hit = send({{"cmd", "hit"}, {"x", card["x"]}, {"y", card["y"]}});
      EXPECT_TRUE(hit["target"].is_null() || hit["target"].get<std::string>().rfind("Canvas/Hints", 0) != 0)
          << hit.dump();
    }
    send({{"cmd", "window"}, {"width", 1280}, {"height", 720}});
    step(1.0 / 60);
  }
};

TEST_F(HintsFlow, TheFirstFieldLevelTeachesEachStepOnceAndEachGoesWhenDone) {
  startLevel(0, 0);
  ASSERT_TRUE(waitForText(kWalk, 2.0));
  EXPECT_EQ(showing(), "hint_walk");
  EXPECT_EQ(pref("hint_walk"), 1);  // saved the moment it shows
  EXPECT_EQ(pref("hint_get_in"), 0);
  expectClearOfControls(kWalk);

  // At the door the walk is done: the next step replaces it.
  ASSERT_TRUE(walkUntilDoorButton("W", true));
  ASSERT_TRUE(waitForText(kGetIn, 1.0));
  EXPECT_FALSE(textShows(kWalk));
  EXPECT_EQ(pref("hint_get_in"), 1);
  expectClearOfControls(kGetIn);

  tapDrawn("Canvas/DoorButton");
  step(0.05);
  EXPECT_FALSE(active(kCard));
  // Nothing over the objective while it is read.
  ASSERT_TRUE(stepUntil([&] { return active("Canvas/Objective"); }, 3.0));
  step(1.0);
  EXPECT_FALSE(active(kCard));
  EXPECT_EQ(pref("hint_arrow"), 0);

  confirmObjective(10.0);
  ASSERT_TRUE(waitForText(kArrow, 1.0));
  EXPECT_EQ(pref("hint_arrow"), 1);
  expectClearOfControls(kArrow);

  // Straight ahead through the checkpoint (z 30) and into the field (z 60 to 80).
  hold("W", true);
  ASSERT_TRUE(stepUntil([&] { return get("Tractors/Tractor0", "forReSpawn", "arrowCount").get<int>() > 0; }, 20.0));
  step(0.05);
  EXPECT_FALSE(textShows(kArrow));
  ASSERT_TRUE(stepUntil([&] { return active("Canvas/HUD/FieldProgress"); }, 20.0));
  hold("W", false);
  ASSERT_TRUE(waitForText(kField, 1.0));
  EXPECT_EQ(pref("hint_field"), 1);
  expectClearOfControls(kField);

  tapDrawn("Canvas/HUD/ImplementButtons/BtnDown");
  step(0.05);
  EXPECT_FALSE(textShows(kField));
  EXPECT_FALSE(active(kCard));
  EXPECT_EQ(showing(), "");
  // A field level has nothing to couple or park: those wait for a haul.
  EXPECT_EQ(pref("hint_couple"), 0);
  EXPECT_EQ(pref("hint_park"), 0);
}

TEST_F(HintsFlow, AHintNotActedOnGoesAfterAFewSecondsAndStaysGoneInTheNextRun) {
  startLevel(0, 0);
  ASSERT_TRUE(waitForText(kWalk, 2.0));
  // Paused, the card goes with the clock; on resume it is back with its time left.
  send({{"cmd", "key"}, {"key", "Escape"}});
  step(0.1);
  ASSERT_TRUE(active("Canvas/PauseDialog"));
  EXPECT_FALSE(active(kCard));
  step(10.0);
  click("Canvas/PauseDialog/Resume");
  step(0.1);
  EXPECT_TRUE(textShows(kWalk));
  step(7.5);  // the farmer stands still
  EXPECT_FALSE(textShows(kWalk));
  EXPECT_FALSE(active(kCard));
  ASSERT_TRUE(walkUntilDoorButton("W", true));
  ASSERT_TRUE(waitForText(kGetIn, 1.0));

  // A new start on the same saved progress, at the same moments: no hint again.
  launch();
  startLevel(0, 0);
  EXPECT_EQ(pref("hint_walk"), 1);
  EXPECT_EQ(pref("hint_get_in"), 1);
  step(1.0);
  EXPECT_FALSE(textShows(kWalk));
  EXPECT_EQ(showing(), "");
  ASSERT_TRUE(walkUntilDoorButton("W", true));
  step(0.5);
  EXPECT_FALSE(textShows(kGetIn));
  EXPECT_FALSE(active(kCard));
}

// A player who keeps the throttle down rolls over the first patches the moment the
// field's bar shows: the hint must still be there to read, until the implement goes down.
TEST_F(HintsFlow, TheFieldHintStaysWhileTheTractorWorksTheFieldAtSpeed) {
  for (const char* key : {"hint_walk", "hint_get_in", "hint_arrow"}) markShown(key);
  startLevel(0, 0);
  enterTractor();
  confirmObjective(10.0);
  hold("W", true);
  ASSERT_TRUE(stepUntil([&] { return active("Canvas/HUD/FieldProgress"); }, 20.0));
  ASSERT_TRUE(stepUntil([&] { return get("Levels/Level0/Field", "Manager", "patchesDone").get<double>() > 0; }, 5.0));
  step(1.0);
  hold("W", false);
  EXPECT_TRUE(textShows(kField));
  EXPECT_EQ(showing(), "hint_field");

  tapDrawn("Canvas/HUD/ImplementButtons/BtnDown");
  step(0.05);
  EXPECT_FALSE(textShows(kField));
  EXPECT_EQ(showing(), "");
}

// The hints a haul brings, with the first ones already seen.
TEST_F(HintsFlow, TheFirstHaulTeachesCouplingAndParking) {
  for (const char* key : {"hint_walk", "hint_get_in", "hint_field"}) markShown(key);
  startLevel(4, 0);
  step(1.0);
  EXPECT_FALSE(active(kCard));
  enterTractor();
  confirmObjective(10.0);
  // The trolley waits behind the tractor: coupling first, then the arrow.
  ASSERT_TRUE(waitForText(kCouple, 1.0));
  EXPECT_EQ(pref("hint_couple"), 1);
  EXPECT_EQ(pref("hint_arrow"), 0);
  expectClearOfControls(kCouple);

  // Lever to R, back onto the trolley.
  const json lever = send({{"cmd", "where"}, {"path", "DriveCanvas/GearLever"}});
  send({{"cmd", "tap"}, {"x", lever["x"]}, {"y", lever["y"].get<double>() + 0.4 * lever["height"].get<double>()}});
  hold("W", true);
  ASSERT_TRUE(stepUntil([&] { return active("Tractors/Tractor0/Trolley"); }, 10.0));
  hold("W", false);
  step(0.05);
  EXPECT_FALSE(textShows(kCouple));
  ASSERT_TRUE(waitForText(kArrow, 1.0));

  // Ahead to the bay, held on the road's line (x = 0) and slowed for its end; the
  // arrow's hint goes at the first checkpoint, the bay's comes near it.
  send({{"cmd", "tap"}, {"x", lever["x"]}, {"y", lever["y"].get<double>() - 0.4 * lever["height"].get<double>()}});
  step(0.6);
  const double bayZ = get("Levels/Level4/ParkingBay", "Transform", "position")[2];
  bool parkHint = false, arrowGone = false;
  double parkHintAt = 0;
  hold("W", true);
  bool throttle = true, brake = false;
  for (double t = 0; t < 60 && !active("Canvas/ParkingPanel"); t += 0.1) {
    const json p = get("Tractors/Tractor0", "Transform", "position");
    const double x = p[0], z = p[2], speed = get("Tractors/Tractor0", "CarController", "currentSpeed");
    const double yaw = std::remainder(get("Tractors/Tractor0", "Transform", "rotation")[1].get<double>(), 360.0);
    const double want = std::atan2(-x, 12.0) * 180.0 / 3.14159265358979;
    set("Tractors/Tractor0", "CarController", "steer", std::clamp(0.08 * (want - yaw), -1.0, 1.0));
    const bool near = bayZ - z < 28.0;
    if (throttle != (!near || speed < 4.0)) hold("W", throttle = !throttle);
    if (brake != (near && speed > 6.0)) hold("S", brake = !brake);
    arrowGone = arrowGone || get("Tractors/Tractor0", "forReSpawn", "arrowCount").get<int>() > 0;
    if (!parkHint && textShows(kPark)) {
      parkHint = true;
      parkHintAt = send({{"cmd", "scene"}})["time"];
      EXPECT_TRUE(arrowGone);
      EXPECT_LT(bayZ - z, 32.0);
      EXPECT_EQ(pref("hint_park"), 1);
    }
    step(0.1);
  }
  if (throttle) hold("W", false);
  if (brake) hold("S", false);
  set("Tractors/Tractor0", "CarController", "steer", 0.0);
  ASSERT_TRUE(parkHint);
  ASSERT_TRUE(active("Canvas/ParkingPanel")) << "never reached the bay";
  // The bay needs 6 s: the hint has stayed longer than an idle one would, for the win.
  ASSERT_TRUE(stepUntil([&] { return get("Levels/Level4/ParkingBay", "Parking", "time").get<double>() > 5.0; }, 20.0))
      << "rolled out of the bay to " << position("Tractors/Tractor0");
  EXPECT_GT(send({{"cmd", "scene"}})["time"].get<double>() - parkHintAt, 7.5);
  EXPECT_TRUE(textShows(kPark));
  ASSERT_TRUE(stepUntil([&] { return get("Levels/Level4/ParkingBay", "Parking", "lvlCompleteFlag").get<bool>(); }, 5.0));
  step(0.05);
  EXPECT_EQ(showing(), "");
  EXPECT_FALSE(textShows(kPark));
}

}  // namespace
