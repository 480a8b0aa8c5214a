// A trolley on its own wheels, hung on a tractor's hitch by a hinge about the
// vertical: it runs straight at speed, follows curves and keeps its crates.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "packages/car_rig.h"
#include "packages/vehicle/trailer.h"

namespace {

using namespace car_rig;
using hv::vehicle::Trailer;

// A 1.6 km road along +z; a heavy, fast tractor; its trolley 4.4 m behind on the
// coupler's hinge, with four 25 kg crates in its boarded bed.
std::string haulScene(bool withWheels) {
  std::string trailer = withWheels ? R"({"type": "Trailer", "wheels": ["Trolley/AxleLeft", "Trolley/AxleRight"]})"
                                   : R"({"type": "Trailer"})";
  std::string crates;
  for (int i = 0; i < 4; ++i) {
    const float x = i % 2 ? 0.5f : -0.5f, z = i < 2 ? -3.9f : -4.9f;
    crates += R"(, {"name": "Crate)" + std::to_string(i) + R"(", "position": [)" + std::to_string(x) + ", 1.62, " +
              std::to_string(z) + R"(], "components": [{"type": "Body", "mass": 25}, {"type": "BoxCollider", "size": [0.6, 0.6, 0.6]}]})";
  }
  return R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 700], "components": [{"type": "BoxCollider", "size": [400, 1, 1600]}]},
    {"name": "Tractor", "position": [0, 0.8, 0],
     "components": [
       {"type": "Body", "mass": 6500},
       {"type": "CarController", "wheels": ["Tractor/FL", "Tractor/FR", "Tractor/RL", "Tractor/RR"],
        "bodyTemplate": "Tractor/Body", "power": 200, "maxSpeed": 45, "motorForce": 27000, "brakeForce": 24000,
        "engineBraking": 15000, "rollingResistance": 3200, "steerFade": 0.65, "maxSteerAngle": 32, "turnScrub": 0.8}],
     "children": [
       {"name": "Body", "position": [0, 0.3, 0], "components": [{"type": "BoxCollider", "size": [1.8, 1.2, 3.6]}]},
       {"name": "FL", "position": [-0.9, 0, 1.3]}, {"name": "FR", "position": [0.9, 0, 1.3]},
       {"name": "RL", "position": [-0.9, 0, -1.3]}, {"name": "RR", "position": [0.9, 0, -1.3]}]},
    {"name": "Trolley", "position": [0, 0.3, -4.4],
     "components": [
       {"type": "Body", "mass": 400},
       {"type": "BoxCollider", "size": [2, 1, 3], "center": [0, 0.5, 0]},
       {"type": "HingeJoint", "connectedBody": "Tractor", "anchor": [0, 0.5, 2.2], "axis": [0, 1, 0],
        "useLimits": true, "minAngle": -70, "maxAngle": 70},
       )" + trailer + R"(],
     "children": [
       {"name": "AxleLeft", "position": [-1.12, 0.3, 0]}, {"name": "AxleRight", "position": [1.12, 0.3, 0]},
       {"name": "SideLeft", "position": [-0.95, 1.2, 0], "components": [{"type": "BoxCollider", "size": [0.1, 0.4, 3]}]},
       {"name": "SideRight", "position": [0.95, 1.2, 0], "components": [{"type": "BoxCollider", "size": [0.1, 0.4, 3]}]},
       {"name": "Front", "position": [0, 1.2, 1.45], "components": [{"type": "BoxCollider", "size": [2, 0.4, 0.1]}]},
       {"name": "Tailgate", "position": [0, 1.15, -1.45], "components": [{"type": "BoxCollider", "size": [2, 0.3, 0.1]}]}]})" +
         crates + "]}";
}

struct Haul {
  SceneObject* tractor = nullptr;
  SceneObject* trolley = nullptr;
  CarController* car = nullptr;
  Trailer* trailer = nullptr;
};

Haul loadHaul(TestWorld& w, bool withWheels = true) {
  EXPECT_TRUE(w.loadText(haulScene(withWheels)));
  Haul h;
  h.tractor = w->find("Tractor");
  h.trolley = w->find("Trolley");
  h.car = h.tractor->getComponent<CarController>();
  h.trailer = h.trolley->getComponent<Trailer>();
  seconds(w, 1.0f);  // settled on the ground
  return h;
}

// The trolley's yaw from the tractor's, degrees.
float hitchAngle(const Haul& h) { return std::remainder(yawOf(*h.trolley) - yawOf(*h.tractor), 360.0f); }

// Steers the tractor onto the line x = xAt(z) heading along +z, for one step.
template <class Line>
void steerAlong(const Haul& h, Line xAt) {
  const glm::vec3 p = h.tractor->transform().position();
  const float aheadX = xAt(p.z + 8.0f);
  const float want = glm::degrees(std::atan2(aheadX - p.x, 8.0f));
  h.car->steer = std::clamp(0.08f * (want - yawOf(*h.tractor)), -1.0f, 1.0f);
}

int cratesInBed(TestWorld& w, const Haul& h) {
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    const glm::vec3 local = h.trolley->transform().inverseTransformPoint(
        w->find("Crate" + std::to_string(i))->transform().position());
    n += std::abs(local.x) < 1.0f && std::abs(local.z) < 1.5f && local.y > 1.0f && local.y < 1.8f;
  }
  return n;
}

TEST_F(VehicleTest, ATrolleyStandsOnItsWheelsCarryingMostOfItsLoad) {
  Haul h = loadHaul(w);
  ASSERT_EQ(h.trailer->wheelCount(), 2);
  EXPECT_TRUE(h.trailer->wheelOnGround(0));
  EXPECT_TRUE(h.trailer->wheelOnGround(1));
  // The trolley and its crates weigh 500 kg; the hitch may carry some, the wheels most.
  EXPECT_GT(h.trailer->wheelLoad(), 0.6f * 500.0f * 9.81f);
  EXPECT_LT(h.trailer->wheelLoad(), 1.3f * 500.0f * 9.81f);
  EXPECT_EQ(cratesInBed(w, h), 4);
}

TEST_F(VehicleTest, ATrolleyHauledStraightAtTopSpeedForAMinuteStaysInLine) {
  Haul h = loadHaul(w);
  h.car->throttle = 1.0f;
  float worst = 0.0f;
  for (int i = 0; i < static_cast<int>(60.0f / kFixedDt); ++i) {
    steerAlong(h, [](float) { return 0.0f; });
    steps(w, 1);
    if (i * kFixedDt > 10.0f) worst = std::max(worst, std::abs(hitchAngle(h)));
  }
  EXPECT_GT(h.car->speedKmh(), 0.93f * 45.0f) << "at top speed";
  EXPECT_GT(h.tractor->transform().position().z, 600.0f);
  EXPECT_LT(worst, 3.0f) << "the trolley wandered about its hitch";
  EXPECT_LT(std::abs(h.trolley->transform().position().x), 0.5f);
  EXPECT_EQ(cratesInBed(w, h), 4);
}

// A winding road at ordinary speed: the trolley follows the curves close to the
// tractor's track and the crates stay in the bed, through the curves and a stop.
TEST_F(VehicleTest, CratesRideRoundCurvesAtOrdinarySpeedAndThroughAStop) {
  Haul h = loadHaul(w);
  auto road = [](float z) { return z < 20.0f ? 0.0f : 12.0f * std::sin((z - 20.0f) / 25.0f); };
  float worstOff = 0.0f, worstAngle = 0.0f;
  for (int i = 0; i < static_cast<int>(50.0f / kFixedDt); ++i) {
    steerAlong(h, road);
    const float speed = h.car->speedKmh();
    h.car->throttle = speed < 20.0f ? 1.0f : 0.0f;
    steps(w, 1);
    const glm::vec3 t = h.trolley->transform().position();
    worstOff = std::max(worstOff, std::abs(t.x - road(t.z)));
    worstAngle = std::max(worstAngle, std::abs(hitchAngle(h)));
  }
  EXPECT_GT(h.tractor->transform().position().z, 200.0f);
  EXPECT_EQ(cratesInBed(w, h), 4) << "crates lost on the curves";
  EXPECT_LT(worstOff, 2.5f) << "the trolley swung out of the road";
  EXPECT_LT(worstAngle, 35.0f);

  // A firm stop from there keeps them too: the boards hold them.
  h.car->throttle = 0.0f;
  h.car->brake = 0.8f;
  seconds(w, 4.0f);
  EXPECT_NEAR(h.car->speedKmh(), 0.0f, 0.5f);
  EXPECT_EQ(cratesInBed(w, h), 4) << "crates lost on an ordinary stop";
}

TEST_F(VehicleTest, AWheelLessTrailerStillTrailsItsHitch) {
  Haul h = loadHaul(w, false);
  EXPECT_EQ(h.trailer->wheelCount(), 0);
  h.car->throttle = 0.6f;
  h.car->steer = 1.0f;
  seconds(w, 1.5f);
  h.car->steer = 0.0f;
  seconds(w, 8.0f);
  EXPECT_LT(std::abs(hitchAngle(h)), 8.0f);
}

}  // namespace
