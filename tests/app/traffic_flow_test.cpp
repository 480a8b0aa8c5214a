// The town's traffic in the real "GamePlay" scene through the driver: on a city
// level the player walks in, drives onto the cross street with the keys and
// stands there; a car stops in front of the tractor, waits while it stands, and
// drives on once the tractor has gone.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "support/driver_test.h"

using nlohmann::json;

namespace {

const std::string kTractor = "Tractors/Tractor0";
const std::string kCars = "Environments/City/TownTraffic/Traffic/Car";
constexpr int kCarCount = 3;

class TrafficFlow : public testing_support::DriverTest {
protected:
  void SetUp() override {
    DriverTest::SetUp();
    launch();
  }
  double along(int car) { return get(kCars + std::to_string(car), "SplineFollower", "distance"); }
  double speed() { return get(kTractor, "CarController", "currentSpeed"); }

  // Walks the farmer to the door and gets in after the tractor's freeze, as a player would.
  void getIn() {
    ASSERT_TRUE(walkUntilDoorButton("W", true));
    ASSERT_TRUE(stepUntil([&] { return get(kTractor, "Body", "isKinematic").get<bool>(); }, 5.0));
    click("Canvas/DoorButton");
    ASSERT_TRUE(stepUntil([&] { return active("DriveCanvas") && !active("Canvas/DimPanel"); }, 3.0));
    confirmObjective(8.0);
  }
};

// Level 15 crosses the town's cross street (z 47.5..56.5) on its way to the field.
TEST_F(TrafficFlow, ACarStopsInFrontOfTheTractorAndDrivesOnWhenItHasPassed) {
  startLevel(15, 0);
  getIn();

  // Up the high street and onto the cross street; the handbrake holds it there at once.
  hold("W", true);
  ASSERT_TRUE(stepUntil([&] { return position(kTractor)[2].get<double>() > 49.0; }, 15.0));
  hold("W", false);
  hold("Space", true);
  ASSERT_TRUE(stepUntil([&] { return std::abs(speed()) < 0.3; }, 8.0));
  hold("Space", false);
  const json stood = position(kTractor);
  ASSERT_GT(stood[2].get<double>(), 47.0);
  ASSERT_LT(stood[2].get<double>(), 57.0);

  // A car comes along its lane and stops short of the tractor.
  int stopped = -1;
  double before[kCarCount];
  ASSERT_TRUE(stepUntil(
      [&] {
        for (int c = 0; c < kCarCount; ++c) before[c] = along(c);
        step(0.5);
        for (int c = 0; c < kCarCount; ++c) {
          const json p = position(kCars + std::to_string(c));
          const double dx = std::abs(p[0].get<double>() - stood[0].get<double>());
          const double dz = std::abs(p[2].get<double>() - stood[2].get<double>());
          if (along(c) == before[c] && dx < 12.0 && dz < 3.5) stopped = c;
        }
        return stopped >= 0;
      },
      40.0));
  const std::string car = kCars + std::to_string(stopped);
  const double waitingAt = along(stopped);
  const double carX = position(car)[0].get<double>(), tractorX = stood[0].get<double>();
  const double towards = tractorX > carX ? 1.0 : -1.0;
  EXPECT_GT(std::abs(carX - tractorX), 2.5) << "the car stopped short, not against the tractor";
  step(3.0);
  EXPECT_EQ(along(stopped), waitingAt) << "it waits while the tractor stands in its way";

  // The tractor drives on off the street; the car goes on past where it stood.
  hold("W", true);
  ASSERT_TRUE(stepUntil([&] { return position(kTractor)[2].get<double>() > 62.0; }, 10.0));
  hold("W", false);
  EXPECT_TRUE(stepUntil([&] { return (position(car)[0].get<double>() - tractorX) * towards > 3.0; }, 10.0));
}

}  // namespace
