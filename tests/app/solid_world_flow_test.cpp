// The solid world played through the real executable with held keys: the farm's
// barn stops a tractor driven at its wall, driving dead ahead from level 0's
// start ends at the world's edge, on the ground, with every life kept, and the
// pond's water sends the tractor back for a life.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "support/driver_test.h"

using nlohmann::json;

namespace {

const char* kTractor = "Tractors/Tractor0";

class SolidWorldFlow : public testing_support::DriverTest {
protected:
  void SetUp() override {
    DriverTest::SetUp();
    launch();
    send({{"cmd", "static"}, {"name", "General.CurrentLevel"}, {"value", 0}});
    send({{"cmd", "load"}, {"scene", "GamePlay"}});
    step(0.5);
    ASSERT_TRUE(walkUntilDoorButton("W", true));
    click("Canvas/DoorButton");
    confirmObjective(20.0);
  }
  double x() { return position(kTractor)[0]; }
  double z() { return position(kTractor)[2]; }
  double speed() { return get(kTractor, "CarController", "currentSpeed"); }
  double yaw() {
    double y = get(kTractor, "Transform", "rotation")[1];
    return y > 180 ? y - 360 : y;
  }
  // A short tap of A or D, as a player corrects the heading.
  void tap(const char* key) {
    hold(key, true);
    step(0.05);
    hold(key, false);
  }
  // Holds W for `seconds`, tapping the steering towards `heading` (degrees) and,
  // when given, back onto the line x = `line`.
  void driveFor(double seconds, double heading, const double* line = nullptr) {
    hold("W", true);
    for (double t = 0; t < seconds; t += 0.25) {
      step(0.25);
      double err = std::remainder(heading - yaw(), 360.0) * 0.05;
      if (line) err -= 0.15 * (x() - *line);
      if (std::abs(err) > 0.2) tap(err > 0 ? "D" : "A");
    }
    hold("W", false);
  }
  // Drives on with the steering held towards `heading` until within a few degrees.
  bool turnTo(double heading) {
    const char* key = std::remainder(heading - yaw(), 360.0) > 0 ? "D" : "A";
    hold("W", true);
    hold(key, true);
    const bool ok = stepUntil([&] { return std::abs(std::remainder(heading - yaw(), 360.0)) < 5.0; }, 10.0);
    hold(key, false);
    hold("W", false);
    return ok;
  }
};

TEST_F(SolidWorldFlow, DrivingStraightOnEndsAtTheEdgeOnTheGround) {
  const double line = 0.0;
  // 35 km/h reaches the edge 150 m ahead in well under 30 s; the rest is pressing on.
  driveFor(40.0, 0.0, &line);
  const json p = position(kTractor);
  EXPECT_GT(p[2].get<double>(), 140.0) << "it drove on to the edge";
  EXPECT_LT(p[2].get<double>(), 149.2) << "the edge's hedge (inner face 149.2) stopped it";
  EXPECT_NEAR(p[1].get<double>(), 0.9, 0.3) << "still on the ground, not over the hedge nor falling";
  hold("W", true);
  step(2.0);
  EXPECT_LT(std::abs(speed()), 2.0) << "held against the hedge";
  hold("W", false);
  EXPECT_FALSE(active("Canvas/LevelFailed"));
  EXPECT_FALSE(active("Canvas/FailedDialog"));
}

TEST_F(SolidWorldFlow, TheBarnWallStopsATractorDrivenAtIt) {
  // Out of the lane through the gap in its fence, then west at the barn
  // (its east wall at x -18, between z 3.5 and 12.5).
  driveFor(1.5, 0.0);
  ASSERT_TRUE(turnTo(-90.0));
  driveFor(1.0, -90.0);
  ASSERT_LT(yaw(), -80.0);
  ASSERT_GT(z(), 4.0);
  ASSERT_LT(z(), 12.0);
  hold("W", true);
  step(4.0);
  EXPECT_GT(x(), -18.0) << "the wall held the tractor's front";
  EXPECT_LT(x(), -14.0) << "it drove right up to the wall";
  EXPECT_LT(std::abs(speed()), 2.0);
  hold("W", false);
}

TEST_F(SolidWorldFlow, DrivingIntoThePondCostsALifeAndPutsTheTractorBack) {
  const int lives = get(kTractor, "forReSpawn", "numberOfHearts");
  // North up the lane past its fences (they end at z 26), then west at the pond
  // (its water between x -31.6 and -20.4, z 28.7 and 39.3).
  hold("W", true);
  ASSERT_TRUE(stepUntil([&] { return z() > 24.0; }, 10.0));
  hold("W", false);
  ASSERT_TRUE(turnTo(-90.0));
  bool reached = false, back = false;
  hold("W", true);
  for (double t = 0; t < 15.0 && !back; t += 0.1) {
    step(0.1);
    reached = reached || x() < -15.0;
    back = reached && x() > -5.0;
  }
  hold("W", false);
  EXPECT_TRUE(reached) << "drove out towards the pond";
  EXPECT_TRUE(back) << "the water sent it back to the start";
  EXPECT_EQ(get(kTractor, "forReSpawn", "numberOfHearts").get<int>(), lives - 1);
}

}  // namespace
