// A transport level of the real "GamePlay" scene through the driver: coupling
// the waiting trolley, hauling it to the bay, leaving and re-entering the bay,
// and the two failure contacts (cargo on the ground, an obstacle).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "support/driver_test.h"

using nlohmann::json;

namespace {

const std::string kTractor = "Tractors/Tractor0";

class TransportFlow : public testing_support::DriverTest {
protected:
  void SetUp() override {
    DriverTest::SetUp();
    launch();
    // Level 4 hauls: the waiting trolley behind the tractor, the bay 120 m ahead.
    send({{"cmd", "static"}, {"name", "General.CurrentLevel"}, {"value", 4}});
    send({{"cmd", "load"}, {"scene", "GamePlay"}});
    // Past the tractor's freeze 4 s in; the entry would free it, the test does.
    step(4.2);
    set(kTractor, "Body", "isKinematic", false);
  }
  double z() { return get(kTractor, "Transform", "position")[2]; }
  // Holds `kmh` (negative backwards) with the steering on the line x = 0,
  // heading +z, until `done`; then brakes gently (a hard stop folds the trolley).
  template <class F>
  bool drive(double kmh, F done, double limit) {
    for (double t = 0; t < limit; t += 0.05) {
      if (done()) {
        set(kTractor, "CarController", "throttle", 0.0);
        set(kTractor, "CarController", "brake", 0.3);
        return true;
      }
      json p = get(kTractor, "Transform", "position");
      double yaw = get(kTractor, "Transform", "rotation")[1];
      if (yaw > 180) yaw -= 360;
      double steer = std::clamp(-0.25 * p[0].get<double>() - 0.04 * yaw, -1.0, 1.0);
      if (kmh < 0) steer = -steer;
      const double speed = get(kTractor, "CarController", "currentSpeed");
      const double dir = kmh < 0 ? -1.0 : 1.0;
      const bool slow = dir * speed < std::abs(kmh);
      set(kTractor, "CarController", "steer", steer);
      set(kTractor, "CarController", "throttle", slow ? 0.5 * dir : 0.0);
      set(kTractor, "CarController", "brake", slow || dir * speed < std::abs(kmh) + 2 ? 0.0 : 0.3);
      step(0.05);
    }
    return false;
  }
  void couple() {
    ASSERT_TRUE(drive(-3.0, [&] { return active(kTractor + "/Trolley"); }, 5.0));
  }

};

TEST_F(TransportFlow, CoupleHaulAndParkWithTheBayLeftAndReenteredOnce) {
  EXPECT_TRUE(active("StaticTrolley/Variant4"));
  EXPECT_TRUE(active(kTractor + "/Hitch"));
  couple();
  // Coupled: children 4 to 6 shown, the waiting trolley gone, the tractor held.
  for (const char* child : {"/Coupler", "/Trolley", "/Loads"}) EXPECT_TRUE(active(kTractor + child)) << child;
  EXPECT_FALSE(active("StaticTrolley/Variant4"));
  EXPECT_TRUE(get(kTractor, "Body", "isKinematic").get<bool>());
  EXPECT_FALSE(get(kTractor + "/Trolley", "Body", "isKinematic").get<bool>());
  step(0.3);
  EXPECT_TRUE(get(kTractor, "Body", "isKinematic").get<bool>());
  step(0.3);
  EXPECT_FALSE(get(kTractor, "Body", "isKinematic").get<bool>());
  EXPECT_FALSE(active(kTractor + "/Hitch"));

  // Haul to the bay: the panel shows once the tractor is inside.
  ASSERT_TRUE(drive(20.0, [&] { return z() >= 95.0; }, 60.0));
  ASSERT_TRUE(drive(6.0, [&] { return active("Canvas/ParkingPanel"); }, 30.0));
  // The trolley came along, hanging on the coupler behind the tractor.
  json trolley = get(kTractor + "/Trolley", "Transform", "position");
  EXPECT_GT(z() - trolley[2].get<double>(), 2.0);
  EXPECT_GT(trolley[2].get<double>(), 100.0);
  step(0.5);
  ASSERT_TRUE(active("Canvas/ParkingPanel")) << "stopped inside the bay at z " << z();
  // Out again backwards: the panel hides and the time waits.
  const bool out = drive(-4.0, [&] { return !active("Canvas/ParkingPanel"); }, 20.0);
  ASSERT_TRUE(out) << get(kTractor, "Transform", "position").dump() << " "
                   << get(kTractor + "/Trolley", "Transform", "position").dump() << " "
                   << get(kTractor + "/Trolley", "Transform", "rotation").dump() << " "
                   << get(kTractor, "CarController", "currentSpeed").dump();
  const double timeOut = get("Levels/Level4/ParkingBay", "Parking", "time");
  EXPECT_GT(timeOut, 0.5);
  step(0.5);
  EXPECT_NEAR(get("Levels/Level4/ParkingBay", "Parking", "time").get<double>(), timeOut, 1e-6);
  EXPECT_FALSE(active("Canvas/SuccessDialog"));
  // In again and wait out the rest of the bay's 6 s.
  const bool back = drive(4.0, [&] { return active("Canvas/ParkingPanel"); }, 20.0);
  ASSERT_TRUE(back) << get(kTractor, "Transform", "position").dump() << " "
                    << get(kTractor + "/Trolley", "Transform", "position").dump() << " "
                    << get(kTractor, "Transform", "rotation").dump() << " "
                    << get(kTractor, "CarController", "currentSpeed").dump() << " "
                    << get(kTractor, "Body", "isKinematic").dump() << " crates "
                    << get(kTractor + "/Loads/LoadVariant4/Crate0", "Transform", "position").dump()
                    << get(kTractor + "/Loads/LoadVariant4/Crate2", "Transform", "position").dump() << " wheels "
                    << get(kTractor, "CarController", "throttle").dump() << get(kTractor, "CarController", "brake").dump()
                    << get(kTractor, "CarController", "handbrake").dump();
  for (int i = 0; i < 100 && !active("Canvas/SuccessDialog"); ++i) step(0.1);
  EXPECT_TRUE(active("Canvas/SuccessDialog"));
  EXPECT_GE(get("Levels/Level4/ParkingBay", "Parking", "time").get<double>(), 6.0);
  EXPECT_TRUE(get("Levels/Level4/ParkingBay", "Parking", "lvlCompleteFlag").get<bool>());
}

// Its yaw about the hitch, in degrees from the tractor's, -180..180.
double relativeYaw(double tractor, double trolley) { return std::remainder(trolley - tractor, 360.0); }

TEST_F(TransportFlow, TheTrolleyTrailsTheTractorAfterATurn) {
  couple();
  step(0.6);  // the coupling's hold is over
  ASSERT_TRUE(drive(8.0, [&] { return z() > 3.0; }, 10.0));
  // A short turn to the right, then straight on.
  set(kTractor, "CarController", "steer", 1.0);
  set(kTractor, "CarController", "throttle", 0.4);
  set(kTractor, "CarController", "brake", 0.0);
  step(0.6);
  set(kTractor, "CarController", "steer", 0.0);
  auto relative = [&] {
    return relativeYaw(get(kTractor, "Transform", "rotation")[1].get<double>(),
                                     get(kTractor + "/Trolley", "Transform", "rotation")[1].get<double>());
  };
  ASSERT_GT(std::abs(relative()), 3.0) << "the turn has swung the trolley out";
  // A trolley on wheels follows its hitch back into line and stays there.
  double worst = 0;
  for (double t = 0; t < 8.0; t += 0.1) {
    step(0.1);
    if (t > 4.0) worst = std::max(worst, std::abs(relative()));
  }
  EXPECT_GT(z(), 12.0) << "it drove on";
  EXPECT_LT(worst, 8.0) << "the trolley swung on about the hitch";
}

TEST_F(TransportFlow, CargoOnTheGroundEightTimesFailsTheLevel) {
  couple();
  step(0.6);
  // Drop the crates beside the road, again and again, until the ground has
  // counted eight landings.
  int drops = 0;
  while (!active("Canvas/FailedDialog") && drops < 40) {
    for (int i = 0; i < 4; ++i) {
      const std::string crate = kTractor + "/Loads/LoadVariant4/Crate" + std::to_string(i);
      set(crate, "Transform", "position", json::array({8.0 + 2 * i, 1.5, 20.0}));
      set(crate, "Body", "velocity", json::array({0, 0, 0}));
    }
    ++drops;
    step(0.8);
  }
  EXPECT_TRUE(active("Canvas/FailedDialog"));
  EXPECT_GE(drops, 2);  // four crates landing once each are not yet eight landings
  EXPECT_EQ(send({{"cmd", "scene"}})["timeScale"], 0.0);
}

TEST_F(TransportFlow, HittingTheRockFailsTheLevel) {
  // The rock stands at (-8, 0, 50): put the tractor in front of it and drive.
  set(kTractor, "Transform", "position", json::array({-8.0, 0.8, 43.0}));
  set(kTractor, "Body", "velocity", json::array({0, 0, 0}));
  set(kTractor, "CarController", "throttle", 1.0);
  for (int i = 0; i < 60 && !active("Canvas/FailedDialog"); ++i) step(0.1);
  EXPECT_TRUE(active("Canvas/FailedDialog"));
}

}  // namespace
