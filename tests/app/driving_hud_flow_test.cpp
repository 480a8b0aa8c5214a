// The driving read-outs through the real executable: the speedometer and its gear
// letter while the tractor is driven with held keys and the lever, the field's per
// cent as the implement works it, and the note when a life is lost; each drawn
// where it covers no control.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/driver_test.h"

using nlohmann::json;

namespace {

constexpr double kFrame = 1.0 / 60;
const char* kSpeedometer = "DriveCanvas/Speedometer";
const char* kSpeed = "DriveCanvas/Speedometer/Value";
const char* kGear = "DriveCanvas/Speedometer/Gear/Letter";
const char* kNote = "Canvas/HUD/LifeLost";
// Everything a finger or an eye must reach while driving.
const std::vector<std::string> kControls = {
    "DriveCanvas/Throttle",        "DriveCanvas/Brake",        "DriveCanvas/Handbrake",
    "DriveCanvas/GearLever",       "DriveCanvas/GearLever/Marks", "DriveCanvas/SteerSwitch",
    "DriveCanvas/SteerButtons/Left", "DriveCanvas/SteerButtons/Right", "Canvas/HUD/PauseButton",
    "Canvas/HUD/ResetButton0",     "Canvas/HUD/ResetButton1",  "Canvas/HUD/Radar",
    "Canvas/HUD/Hearts/Heart0",    "Canvas/HUD/FieldProgress", "Canvas/HUD/ImplementButtons/BtnDown",
    "Canvas/ParkingPanel",         "DriveCanvas/ViewSwitch"};

class DrivingHudFlow : public testing_support::DriverTest {
protected:
  void SetUp() override {
    DriverTest::SetUp();
    launch();
  }
  void getIn() {
    ASSERT_TRUE(walkUntilDoorButton("W", true));
    click("Canvas/DoorButton");
    ASSERT_TRUE(stepUntil([&] { return !active("Canvas/DimPanel"); }, 2.0));
    confirmObjective(8.0);
  }
  std::string textOf(const std::string& path) { return get(path, "Text", "text"); }
  int shownSpeed() { return std::stoi(textOf(kSpeed)); }
  double carSpeed(const std::string& tractor) { return get(tractor, "CarController", "currentSpeed"); }
  json drawn(const std::string& path) { return game->send({{"cmd", "drawn"}, {"path", path}}); }
  // Taps the lever near one end, as a finger would.
  void tapLever(bool top) {
    const json at = send({{"cmd", "where"}, {"path", "DriveCanvas/GearLever"}});
    const double y = at["y"].get<double>() + (top ? -0.4 : 0.4) * at["height"].get<double>();
    send({{"cmd", "tap"}, {"x", at["x"]}, {"y", y}});
    step(0.05);
  }
  // What the frame shows of `path` lies apart from the rectangle of every control
  // on show; true when at least `atLeast` were compared.
  void expectCoversNoControl(const std::string& path, int atLeast) {
    const json mine = drawn(path);
    ASSERT_TRUE(mine.value("ok", false)) << path << ": " << mine.dump();
    const double left = mine["left"], top = mine["top"], right = left + mine["width"].get<double>(),
                 bottom = top + mine["height"].get<double>();
    int compared = 0;
    for (const std::string& control : kControls) {
      if (!active(control)) continue;
      const json o = send({{"cmd", "where"}, {"path", control}});
      const double ox = o["x"], oy = o["y"], ow = o["width"], oh = o["height"];
      const bool apart = right <= ox - ow / 2 || left >= ox + ow / 2 || bottom <= oy - oh / 2 || top >= oy + oh / 2;
      EXPECT_TRUE(apart) << path << " covers " << control;
      ++compared;
    }
    EXPECT_GE(compared, atLeast) << path;
  }
};

TEST_F(DrivingHudFlow, TheSpeedometerFollowsTheTractorAndItsGearFollowsTheLever) {
  const std::string tractor = "Tractors/Tractor0";
  startLevel(4, 0);
  step(0.5);
  EXPECT_FALSE(drawn(kSpeedometer).value("ok", false)) << "shown while the farmer walks";
  getIn();
  step(1.0);  // settled on its wheels
  ASSERT_TRUE(drawn(kSpeed).value("ok", false));
  EXPECT_EQ(textOf(kSpeed), "0");
  EXPECT_EQ(textOf(kGear), "D");
  EXPECT_TRUE(drawn(kGear).value("ok", false));
  EXPECT_TRUE(game->send({{"cmd", "drawn"}, {"text", "km/h"}}).value("ok", false));
  expectCoversNoControl(kSpeedometer, 8);

  // Forward: the read-out climbs with the tractor's own speed.
  hold("W", true);
  step(1.0);
  const int early = shownSpeed();
  step(2.0);
  const int later = shownSpeed();
  EXPECT_GT(early, 0);
  EXPECT_GT(later, early);
  EXPECT_LE(std::abs(later - carSpeed(tractor)), 1.0);
  hold("W", false);

  // The brake pedal held: it falls back to nothing.
  send({{"cmd", "press"}, {"path", "DriveCanvas/Brake"}});
  EXPECT_TRUE(stepUntil([&] { return shownSpeed() < later / 2; }, 5.0));
  EXPECT_TRUE(stepUntil([&] { return shownSpeed() == 0; }, 10.0));
  send({{"cmd", "release"}, {"path", "DriveCanvas/Brake"}});

  // Reverse on the lever: the letter says R, and backing up still reads positive.
  tapLever(false);
  ASSERT_TRUE(active("DriveCanvas/GearLever/R"));
  EXPECT_EQ(textOf(kGear), "R");
  hold("W", true);
  EXPECT_TRUE(stepUntil([&] { return carSpeed(tractor) < -2.0; }, 6.0));
  hold("W", false);
  EXPECT_GE(shownSpeed(), 2);
  EXPECT_LE(std::abs(shownSpeed() + carSpeed(tractor)), 1.0);

  tapLever(true);
  ASSERT_TRUE(active("DriveCanvas/GearLever/D"));
  EXPECT_EQ(textOf(kGear), "D");
}

TEST_F(DrivingHudFlow, TheFieldBarShowsTheWorkedShareInPerCent) {
  // Level 0 ploughs the wheat field straight ahead, 60 to 80 m up the course.
  startLevel(0, 0);
  getIn();
  const std::string percent = "Canvas/HUD/FieldProgress/Percent";
  auto worked = [&] { return get("Levels/Level0/Field", "Manager", "patchesDone").get<double>(); };
  auto total = [&] { return get("Levels/Level0/Field", "Manager", "totalPatches").get<double>(); };
  hold("W", true);
  ASSERT_TRUE(stepUntil([&] { return active("Canvas/HUD/FieldProgress"); }, 30.0));
  EXPECT_EQ(textOf(percent), "0%");
  // Read twice on the way across, each time as the field manager counts.
  int before = 0;
  for (double patches : {3.0, 8.0}) {
    ASSERT_TRUE(stepUntil([&] { return worked() >= patches; }, 20.0)) << patches;
    step(0.05);
    const int expected = static_cast<int>(worked() * 100 / total());
    EXPECT_GT(expected, before);
    EXPECT_EQ(textOf(percent), std::to_string(expected) + "%");
    EXPECT_TRUE(game->send({{"cmd", "drawn"}, {"text", std::to_string(expected) + "%"}}).value("ok", false));
    before = expected;
  }
  hold("W", false);
  expectCoversNoControl(kSpeedometer, 8);
}

// The best tractor has five lives: every heart stays clear of the switches beside them.
TEST_F(DrivingHudFlow, FiveHeartsCoverNoControl) {
  startLevel(0, 3);
  closeTestAd();
  getIn();
  for (int i = 1; i < 5; ++i) expectCoversNoControl("Canvas/HUD/Hearts/Heart" + std::to_string(i), 8);
}

// Level 4's ditch lies at x = 40 beside the course; tractor 1 has three lives.
TEST_F(DrivingHudFlow, ALostLifeSaysHowManyAreLeftForAFewSecondsOfRealTime) {
  startLevel(4, 1);
  closeTestAd();
  getIn();
  auto intoTheDitch = [&] {
    send({{"cmd", "set"}, {"path", "Tractors/Tractor1"}, {"component", "Transform"}, {"field", "position"},
          {"value", {40, 1, 40}}});
    step(0.1);
  };
  EXPECT_FALSE(active(kNote));
  intoTheDitch();
  ASSERT_TRUE(active(kNote));
  const json shown = game->send({{"cmd", "drawn"}, {"text", "Back to the last checkpoint \u2014 2 lives left"}});
  EXPECT_TRUE(shown.value("ok", false)) << shown.dump();
  expectCoversNoControl(kNote, 8);
  step(1.5);
  EXPECT_TRUE(active(kNote)) << "gone too soon to read";
  step(2.0);
  EXPECT_FALSE(active(kNote));

  // The second: one left, and the note's time runs on while the game is paused.
  intoTheDitch();
  EXPECT_EQ(textOf(kNote + std::string("/Label")), "Back to the last checkpoint \u2014 1 life left");
  send({{"cmd", "key"}, {"key", "Escape"}});
  step(0.1);
  ASSERT_EQ(send({{"cmd", "scene"}})["timeScale"], 0.0);
  step(3.5);
  EXPECT_FALSE(active(kNote));
  send({{"cmd", "key"}, {"key", "Escape"}});
  step(2.0);
  ASSERT_EQ(send({{"cmd", "scene"}})["timeScale"], 1.0);

  // The last: "Out of lives" says it all; no note over it.
  intoTheDitch();
  ASSERT_TRUE(active("Canvas/LevelFailed"));
  EXPECT_FALSE(active(kNote));
}

}  // namespace
