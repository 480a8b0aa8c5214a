// A haul played with held keys, as a player does: back onto the waiting trolley
// with the lever in reverse, then full throttle to the bay and a brake to a
// walking pace at the end; the steering is held on the road's line. The trolley
// trails in line and every crate arrives.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/driver_test.h"

using nlohmann::json;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Brings an angle or a difference of angles into -180 to 180, so headings of 359 and 1 degrees are
// 2 apart rather than 358.
double wrapDegrees(double a) { return std::remainder(a, 360.0); }

class HaulFlow : public testing_support::DriverTest, public ::testing::WithParamInterface<int> {
protected:
  void SetUp() override {
    DriverTest::SetUp();
    launch();
  }
  std::string tractor() const { return "Tractors/Tractor" + std::to_string(GetParam()); }
  double yaw(const std::string& path) { return wrapDegrees(get(path, "Transform", "rotation")[1].get<double>()); }
  void tapLever(bool top) {
    json at = send({{"cmd", "where"}, {"path", "DriveCanvas/GearLever"}});
    // The reported y is the control's centre and y grows downwards; 0.4 of the height stays inside
    // the edge at 0.5.
    const double y = at["y"].get<double>() + (top ? -0.4 : 0.4) * at["height"].get<double>();
    send({{"cmd", "tap"}, {"x", at["x"]}, {"y", y}});
    step(0.05);
  }
  // Sends a key only when its state changes, since the driving loop asks on every pass. A key not
  // yet in the map counts as up.
  void key(const char* k, bool down) {
    if (held[k] != down) hold(k, down);
    held[k] = down;
  }
  int cratesInBed() {
    const json t = get(tractor() + "/Trolley", "Transform", "position");
    int n = 0;
    for (int i = 0; i < 4; ++i) {
      const json c = get(tractor() + "/Loads/LoadVariant4/Crate" + std::to_string(i), "Transform", "position");
      // Distance over the ground only; height is tested apart, so a crate that has dropped beside
      // the trolley is not counted even when it lies close.
      const double flat = std::hypot(c[0].get<double>() - t[0].get<double>(), c[2].get<double>() - t[2].get<double>());
      n += flat < 1.8 && c[1].get<double>() > t[1].get<double>() + 0.8;
    }
    return n;
  }
  std::map<std::string, bool> held;
};

TEST_P(HaulFlow, AtFullThrottleTheTrolleyTrailsInLineAndEveryCrateArrives) {
  startLevel(4, GetParam());
  ASSERT_TRUE(walkUntilDoorButton("W", true));
  click("Canvas/DoorButton");
  ASSERT_TRUE(stepUntil([&] { return !active("Canvas/DimPanel"); }, 3.0));
  confirmObjective(6.0);
  step(1.0);
  tapLever(false);
  hold("W", true);
  ASSERT_TRUE(stepUntil([&] { return active(tractor() + "/Trolley"); }, 10.0)) << "coupled backing up";
  hold("W", false);
  step(0.6);
  tapLever(true);

  // The bay lies straight ahead along x = 0, 120 m on.
  const double bayZ = get("Levels/Level4/ParkingBay", "Transform", "position")[2];
  // This bypasses the held map, so the first key("W", true) in the loop sends the press once more
  // and brings the map into step.
  hold("W", true);
  double top = 0, worstStraight = 0;
  bool arrived = false;
  for (double t = 0; t < 60 && !arrived; t += 0.1) {
    const json p = get(tractor(), "Transform", "position");
    const double x = p[0], z = p[2], speed = get(tractor(), "CarController", "currentSpeed");
    // Aims at a point on x = 0 that is 12 m ahead. At x = 3 with yaw 0 the error is about -14
    // degrees, and 0.08 times that is clamped to full lock, -1.
    const double want = std::atan2(-x, 12.0) * 180.0 / kPi, err = wrapDegrees(want - yaw(tractor()));
    set(tractor(), "CarController", "steer", std::clamp(0.08 * err, -1.0, 1.0));
    const bool near = bayZ - z < 28.0;
    // In the last 28 m the throttle holds only below 6 and the brake only above 10; between them
    // the tractor coasts, so the two are never held together.
    key("W", !near || speed < 6.0);
    key("S", near && speed > 10.0);
    top = std::max(top, speed);
    // Measured only past z = 30 and before the braking stretch, which leaves out the pull-away and
    // the slowing down.
    if (z > 30.0 && !near) worstStraight = std::max(worstStraight, std::abs(wrapDegrees(yaw(tractor() + "/Trolley") - yaw(tractor()))));
    arrived = active("Canvas/ParkingPanel");
    step(0.1);
  }
  for (const char* k : {"W", "S"}) key(k, false);
  set(tractor(), "CarController", "steer", 0.0);
  ASSERT_TRUE(arrived) << "never reached the bay";
  EXPECT_GT(top, 0.8 * get(tractor(), "CarController", "maxSpeed").get<double>()) << "hauled near top speed";
  EXPECT_LT(worstStraight, 8.0) << "the trolley wandered behind the tractor on the straight";
  EXPECT_EQ(cratesInBed(), 4);
  EXPECT_TRUE(stepUntil([&] { return active("Canvas/SuccessDialog"); }, 20.0));
  EXPECT_FALSE(active("Canvas/LevelFailed"));
}

// The parameter is the tractor's index, used both to start the level and to build its path.
INSTANTIATE_TEST_SUITE_P(Tractors, HaulFlow, ::testing::Values(0, 3),
                         [](const auto& info) { return std::string(info.param ? "Titan" : "Meadow"); });

}  // namespace
