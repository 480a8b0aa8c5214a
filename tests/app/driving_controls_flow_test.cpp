// The level's driving controls played through the real executable: a player quick
// enough to be seated before the level's 4 s freeze drives off, the gear lever set
// by a tap to reverse backs the tractor up while forward is held, the on-screen
// handbrake and Space hold one brake, and the steering chosen in one level is the
// next level's.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "support/driver_test.h"

using nlohmann::json;

namespace {

constexpr double kPi = 3.14159265358979;
// A frame at a time: how quickly the player gets in is what is measured.
constexpr double kFrame = 1.0 / 60;
const char* kTractor = "Tractors/Tractor0";

class DrivingControlsFlow : public testing_support::DriverTest {
protected:
  void SetUp() override {
    DriverTest::SetUp();
    launch();
  }
  double time() { return send({{"cmd", "scene"}})["time"]; }
  // Walks to the door and gets in at once; true when seated before `by` seconds.
  bool getInQuickly(double by) {
    if (!walkUntilDoorButton("W", true, kFrame)) return false;
    click("Canvas/DoorButton");
    if (!stepUntil([&] { return !active("Canvas/DimPanel"); }, 2.0, kFrame)) return false;
    return time() < by;
  }
  // Metres moved from `from` along the tractor's heading (negative: backwards).
  double alongHeading(const json& from) {
    const double yaw = get(kTractor, "Transform", "rotation")[1].get<double>() * kPi / 180.0;
    const json to = position(kTractor);
    return (to[0].get<double>() - from[0].get<double>()) * std::sin(yaw) +
           (to[2].get<double>() - from[2].get<double>()) * std::cos(yaw);
  }
  // Taps the lever near one end, as a finger would.
  void tapLever(bool top) {
    json at = send({{"cmd", "where"}, {"path", "DriveCanvas/GearLever"}});
    const double h = at["height"].get<double>();
    const double y = at["y"].get<double>() + (top ? -0.4 : 0.4) * h;
    send({{"cmd", "tap"}, {"x", at["x"]}, {"y", y}});
    step(0.05);
  }
};

TEST_F(DrivingControlsFlow, APlayerSeatedBeforeTheLevelsFreezeDrivesOff) {
  startLevel(4, 0);
  ASSERT_TRUE(getInQuickly(4.0)) << "seated at " << time() << " s";
  // Past the freeze: the tractor stays free.
  ASSERT_TRUE(stepUntil([&] { return time() > 4.5; }, 2.0, kFrame));
  EXPECT_FALSE(get(kTractor, "Body", "isKinematic").get<bool>());
  confirmObjective(6.0, kFrame);
  const json start = position(kTractor);
  hold("W", true);
  step(3.0);
  hold("W", false);
  EXPECT_GT(alongHeading(start), 5.0);
}

TEST_F(DrivingControlsFlow, TheLeverInReverseBacksTheTractorUpWhileForwardIsHeld) {
  startLevel(4, 0);
  ASSERT_TRUE(getInQuickly(10.0));
  confirmObjective(6.0, kFrame);
  step(1.0);  // settled on its wheels
  EXPECT_TRUE(active("DriveCanvas/GearLever/D"));

  tapLever(false);
  EXPECT_TRUE(active("DriveCanvas/GearLever/R"));
  EXPECT_FALSE(active("DriveCanvas/GearLever/D"));
  json start = position(kTractor);
  hold("W", true);
  step(3.5);  // a laden tractor's pace, with the coupling's hold on the way
  EXPECT_LT(get(kTractor, "CarController", "currentSpeed").get<double>(), -3.0);
  hold("W", false);
  EXPECT_LT(alongHeading(start), -2.0);

  // Back to drive: forward is forward again.
  tapLever(true);
  EXPECT_TRUE(active("DriveCanvas/GearLever/D"));
  step(2.0);
  start = position(kTractor);
  hold("W", true);
  step(3.0);
  hold("W", false);
  EXPECT_GT(alongHeading(start), 2.0);
}

TEST_F(DrivingControlsFlow, TheHandbrakeButtonAndSpaceHoldOneBrake) {
  startLevel(4, 0);
  ASSERT_TRUE(getInQuickly(10.0));
  confirmObjective(6.0, kFrame);
  hold("W", true);
  step(1.5);
  auto frozen = [&] { return get(kTractor, "Body", "isKinematic").get<bool>(); };
  hold("Space", true);
  step(0.1);
  EXPECT_TRUE(frozen());
  // The button let go while Space still holds: still frozen.
  send({{"cmd", "press"}, {"path", "DriveCanvas/Handbrake"}});
  send({{"cmd", "release"}, {"path", "DriveCanvas/Handbrake"}});
  step(0.1);
  EXPECT_TRUE(frozen());
  const json held = position(kTractor);
  step(0.5);
  EXPECT_LT(std::abs(alongHeading(held)), 0.01);
  hold("Space", false);
  step(0.1);
  EXPECT_FALSE(frozen());
  // Forward is still held: it drives on.
  step(1.5);
  hold("W", false);
  EXPECT_GT(alongHeading(held), 1.0);
}

TEST_F(DrivingControlsFlow, TheSteeringChosenInOneLevelIsTheNextLevelsToo) {
  const std::string icon = "DriveCanvas/SteerSwitch/Switch";
  startLevel(0, 0);
  ASSERT_TRUE(getInQuickly(10.0));
  EXPECT_TRUE(active("DriveCanvas/SteerButtons"));
  EXPECT_FALSE(active("DriveCanvas/SteeringWheel"));
  EXPECT_EQ(get(icon, "Image", "sprite"), "sprites/steering_wheel");
  confirmObjective(6.0, kFrame);
  click(icon);
  EXPECT_TRUE(active("DriveCanvas/SteeringWheel"));
  EXPECT_EQ(get(icon, "Image", "sprite"), "sprites/steer_arrows");

  startLevel(1, 0);
  ASSERT_TRUE(getInQuickly(10.0));
  EXPECT_FALSE(active("DriveCanvas/SteerButtons"));
  EXPECT_TRUE(active("DriveCanvas/SteeringWheel"));
  EXPECT_EQ(get(icon, "Image", "sprite"), "sprites/steer_arrows");
  EXPECT_EQ(send({{"cmd", "static"}, {"name", "ChangeControls.controlType"}})["value"], 1);
}

// The white flash over the screen as a checkpoint is passed lasts 0.6 s; a press on
// a pedal or the lever in it must still reach the control.
TEST_F(DrivingControlsFlow, TheCheckpointFlashLetsPressesThroughToTheControls) {
  startLevel(4, 0);
  ASSERT_TRUE(getInQuickly(10.0));
  confirmObjective(6.0, kFrame);
  hold("W", true);
  ASSERT_TRUE(stepUntil([&] { return active("Canvas/FadeImage"); }, 15.0));
  hold("W", false);
  for (const char* control : {"DriveCanvas/Brake", "DriveCanvas/Throttle", "DriveCanvas/GearLever"}) {
    const json at = send({{"cmd", "where"}, {"path", control}});
    EXPECT_EQ(send({{"cmd", "hit"}, {"x", at["x"]}, {"y", at["y"]}})["handler"], std::string(control));
  }
  EXPECT_TRUE(active("Canvas/FadeImage")) << "still flashing";
}

}  // namespace
