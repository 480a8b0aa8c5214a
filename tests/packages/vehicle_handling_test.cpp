// What slows a car and how its lock narrows: power at speed, speed-faded
// steering, the scrub of a tight turn and the drag of a lowered implement.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "packages/car_rig.h"

namespace {

using namespace car_rig;

// Full throttle until the speed reaches `kmh` (or 20 s go by); the speed reached.
float speedUp(TestWorld& w, Car& c, float kmh) {
  c.car->throttle = 1.0f;
  for (int i = 0; i < 1000 && c.car->speedKmh() < kmh; ++i) steps(w, 1);
  return c.car->speedKmh();
}

// A level's ground is one box 2 km wide, where Bullet's own ray against a box is
// off by a tenth of a metre and flickers: the wheels must find it exactly.
TEST_F(VehicleTest, ACarRestsSteadyOnItsSpringsOnGroundKilometresWide) {
  SceneObject& g = w->createObject("Ground");
  auto& box = g.addComponent<BoxCollider>();
  box.setSize({2000, 1, 2000});
  box.setCenter({0, -0.5f, 0});
  Car c = makeCar(w, "Tractor", {300, 1.2f, -400});
  seconds(w, 2.0f);
  float low = 1e9f, high = -1e9f;
  for (int i = 0; i < 50; ++i) {
    steps(w, 1);
    const float y = c.root->transform().position().y;
    low = std::min(low, y);
    high = std::max(high, y);
  }
  EXPECT_NEAR(low, 0.35f - 0.098f + 0.55f, 0.02f);
  EXPECT_LT(high - low, 0.005f) << "the wheels' contact flickers";
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(c.car->wheelOnGround(i)) << i;
}

TEST_F(VehicleTest, PowerLimitsThePullAtSpeedAndTheLockNarrowsWithSpeed) {
  ground(w);
  Car c = makeCar(w, "Tractor", {0, 1.2f, 0});
  c.car->power = 100.0f;
  c.car->motorForce = 12000.0f;
  c.car->maxSteerAngle = 30.0f;
  c.car->steerFade = 0.6f;
  // Grip-limited when slow, then 0.85 x 74.6 kW over the speed.
  EXPECT_FLOAT_EQ(c.car->pullAt(0.0f), 12000.0f);
  EXPECT_NEAR(c.car->pullAt(36.0f), 0.85f * 74570.0f / 10.0f, 1.0f);
  EXPECT_NEAR(c.car->pullAt(-36.0f), c.car->pullAt(36.0f), 1e-3f) << "backing pulls the same";
  EXPECT_FLOAT_EQ(c.car->steerLockAt(0.0f), 30.0f);
  EXPECT_FLOAT_EQ(c.car->steerLockAt(17.5f), 30.0f * (1.0f - 0.3f));
  EXPECT_FLOAT_EQ(c.car->steerLockAt(80.0f), 30.0f * 0.4f) << "held at the top speed's lock";
  c.car->power = 0.0f;
  EXPECT_FLOAT_EQ(c.car->pullAt(30.0f), 12000.0f) << "no power figure: motorForce at any speed";
}

// Speed lost coasting two seconds from 30 km/h, on full lock or straight.
float coastLoss(float scrub, bool turning) {
  TestWorld w;
  ground(w);
  Car c = makeCar(w, "Tractor", {0, 1.2f, -150.0f});
  c.car->turnScrub = scrub;
  seconds(w, 1.0f);
  if (speedUp(w, c, 30.0f) < 29.5f) ADD_FAILURE() << "never reached 30 km/h";
  c.car->throttle = 0.0f;
  c.car->steer = turning ? 1.0f : 0.0f;
  const float before = c.car->speedKmh();
  seconds(w, 2.0f);
  return before - c.car->speedKmh();
}

TEST_F(VehicleTest, AFullLockTurnAtSpeedScrubsSpeedOffOnlyWithScrub) {
  const float straight = coastLoss(0.8f, false);
  EXPECT_NEAR(coastLoss(0.0f, false), straight, 0.5f) << "scrub costs nothing going straight";
  const float plain = coastLoss(0.0f, true), scrubbing = coastLoss(0.8f, true);
  EXPECT_GT(scrubbing, plain + 4.0f) << "straight " << straight << " km/h, turning " << plain << ", scrubbing "
                                     << scrubbing;
}

TEST_F(VehicleTest, ALoweredImplementDragsTheCarBackUntilRaised) {
  ground(w);
  Car c = makeCar(w, "Tractor", {0, 1.2f, -190.0f});
  c.car->power = 40.0f;
  c.car->implementDrag = 3500.0f;
  seconds(w, 1.0f);
  const float free = speedUp(w, c, 34.0f);
  c.car->implementLowered = true;
  seconds(w, 8.0f);
  const float working = c.car->speedKmh();
  // 0.85 x 29.8 kW against 600 + 3500 N: about 22 km/h, well short of the 34 it made.
  EXPECT_GT(free, 33.0f);
  EXPECT_LT(working, 26.0f);
  EXPECT_GT(working, 17.0f) << "it still pulls the implement";
  c.car->implementLowered = false;
  seconds(w, 8.0f);
  EXPECT_GT(c.car->speedKmh(), 33.0f);
}

}  // namespace
