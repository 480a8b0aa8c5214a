// The car on Bullet's raycast vehicle: resting, driving, steering, braking,
// triggers on the ground, freezing and teleporting.
#include <gtest/gtest.h>

#include <cmath>

#include "car_rig.h"
#include "engine/physics/bullet_access.h"

namespace {

using namespace car_rig;

// Settled on flat ground, all wheels down.
float restHeight(TestWorld& w, Car& c) {
  seconds(w, 2.0f);
  return c.root->transform().position().y;
}

TEST_F(VehicleTest, ACarSettlesOnItsFourWheelsWithOneChassisColliderNamedBodyClone) {
  ground(w);
  Car c = makeCar(w, "Tractor", {0, 1.2f, 0});
  ASSERT_TRUE(c.car->hasVehicle());
  const float y = restHeight(w, c);

  // Spring: rest length 0.35 m, pressed g / (4 * 25) = 0.098 m; wheel radius 0.55 m.
  EXPECT_NEAR(y, 0.35f - 0.098f + 0.55f, 0.03f);
  ASSERT_EQ(c.car->wheelCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(c.car->wheelOnGround(i)) << i;
  EXPECT_TRUE(c.car->isFrontWheel(0) && c.car->isFrontWheel(1));
  EXPECT_FALSE(c.car->isFrontWheel(2) || c.car->isFrontWheel(3));
  EXPECT_NEAR(c.car->speedKmh(), 0.0f, 0.05f);
  EXPECT_NEAR(yawOf(*c.root), 0.0f, 0.1f);

  // Exactly one copy, under the car, carrying the chassis box as part of the car's body.
  int clones = 0;
  for (int i = 0; i < c.root->childCount(); ++i) clones += c.root->child(i)->name() == "Body(Clone)";
  EXPECT_EQ(clones, 1);
  SceneObject* clone = c.root->find("Body(Clone)");
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(c.car->bodyClone(), clone);
  auto* box = clone->getComponent<BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->attachedBody(), c.body);
  EXPECT_FALSE(c.original->activeSelf());
  // The only chassis collider the world sees is the copy.
  hv::RaycastHit hit;
  ASSERT_TRUE(hv::PhysicsSystem::of(w.world()).raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.object, clone);
  EXPECT_EQ(hit.body, c.body);
}

// Bullet's general ray test stops short of a wide box by up to a fifth of a metre,
// differently per wheel; the wheels' own box test does not.
TEST(VehicleGround, ACarStandsLevelAtItsSpringHeightOnGroundOfAnyWidth) {
  for (float width : {10.0f, 400.0f, 2000.0f}) {
    SCOPED_TRACE(width);
    TestWorld w;
    SceneObject& g = w->createObject("Ground");
    g.transform().setPosition({0, -0.5f, 0});
    g.addComponent<BoxCollider>().setSize({width, 1, width});
    Car c = makeCar(w, "Tractor", {0, 1.2f, 0});
    const float y = restHeight(w, c);
    EXPECT_NEAR(y, 0.35f - 0.0981f + 0.55f, 0.005f);
    const glm::vec3 up = c.root->transform().up();
    EXPECT_GT(up.y, std::cos(glm::radians(0.2f)));  // neither rolled nor pitched
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(c.car->wheelPosition(i).y, 0.55f, 0.005f) << i;
  }
}

TEST_F(VehicleTest, ACopyOfALiveCarKeepsOneBodyClone) {
  ground(w);
  Car c = makeCar(w, "Tractor", {0, 1.2f, 0});
  SceneObject& copy = w->instantiate(*c.root);
  copy.transform().setPosition({10, 1.2f, 0});
  int clones = 0;
  for (int i = 0; i < copy.childCount(); ++i) clones += copy.child(i)->name() == "Body(Clone)";
  EXPECT_EQ(clones, 1);
  EXPECT_EQ(copy.getComponent<CarController>()->bodyClone(), copy.find("Body(Clone)"));
}

struct ThrottleCase {
  const char* name;
  float throttle;
  float limitKmh;  // the car's speed limit that way, signed
};

class FullThrottle : public VehicleTest, public ::testing::WithParamInterface<ThrottleCase> {};

TEST_P(FullThrottle, DrivesAlongItsOwnAxisUpToTheLimit) {
  const ThrottleCase& tc = GetParam();
  ground(w);
  Car c = makeCar(w, "Tractor", {0, 1.2f, 0}, 30.0f);  // facing 30 degrees right of +z
  const float y = restHeight(w, c);
  const glm::vec3 start = c.root->transform().position();
  const glm::vec3 forward = c.root->transform().forward();

  c.car->throttle = tc.throttle;
  seconds(w, 1.0f);
  const float early = c.car->speedKmh();
  seconds(w, 11.0f);

  const glm::vec3 travelled = c.root->transform().position() - start;
  const float along = glm::dot(travelled, forward);
  const float across = glm::length(travelled - along * forward);
  EXPECT_GT(along * tc.throttle, 15.0f);
  EXPECT_LT(across, 0.05f * std::abs(along));
  EXPECT_GT(early * tc.throttle, 1.0f);  // on its way after a second
  EXPECT_NEAR(c.car->speedKmh(), tc.limitKmh, 0.1f * std::abs(tc.limitKmh));
  EXPECT_LE(std::abs(c.car->speedKmh()), std::abs(tc.limitKmh) * 1.02f);
  EXPECT_NEAR(c.root->transform().position().y, y, 0.05f);
  EXPECT_NEAR(yawOf(*c.root), 30.0f, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Ways, FullThrottle,
                         ::testing::Values(ThrottleCase{"forward", 1.0f, 35.0f},
                                           ThrottleCase{"reverse", -1.0f, -12.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SteerCase {
  const char* name;
  float steer;
  float throttle;
  float side;  // expected sign of x travelled
  float turn;  // expected sign of the yaw change
};

class Steering : public VehicleTest, public ::testing::WithParamInterface<SteerCase> {};

// Left-handed, y up, z forward: steering right turns a car facing +z towards +x.
TEST_P(Steering, TurnsTheWayTheWheelsPoint) {
  const SteerCase& tc = GetParam();
  ground(w);
  Car c = makeCar(w, "Tractor", {0, 1.2f, 0});
  restHeight(w, c);
  c.car->steer = tc.steer;
  c.car->throttle = tc.throttle;
  seconds(w, 3.0f);
  const glm::vec3 p = c.root->transform().position();
  EXPECT_GT(p.x * tc.side, 1.0f);
  EXPECT_GT(yawOf(*c.root) * tc.turn, 20.0f);
  EXPECT_NEAR(c.car->appliedSteer(), tc.steer, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Ways, Steering,
                         ::testing::Values(SteerCase{"right_forward", 1.0f, 1.0f, 1.0f, 1.0f},
                                           SteerCase{"left_forward", -1.0f, 1.0f, -1.0f, -1.0f},
                                           // Backing with the wheels turned right swings the nose left.
                                           SteerCase{"right_reverse", 1.0f, -1.0f, 1.0f, -1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VehicleTest, BrakeStopsTheCarAndHoldsIt) {
  ground(w);
  Car c = makeCar(w, "Tractor", {0, 1.2f, 0});
  restHeight(w, c);
  c.car->throttle = 1.0f;
  seconds(w, 6.0f);
  ASSERT_GT(c.car->speedKmh(), 30.0f);

  c.car->throttle = 0.0f;
  c.car->brake = 1.0f;
  const float z0 = c.root->transform().position().z;
  seconds(w, 3.0f);
  EXPECT_NEAR(c.car->speedKmh(), 0.0f, 0.2f);
  // 9.7 m/s under 8 m/s^2 of brake: about 6 m, far less than the 29 m it would coast.
  const float stopped = c.root->transform().position().z;
  EXPECT_LT(stopped - z0, 9.0f);
  seconds(w, 2.0f);
  EXPECT_NEAR(c.root->transform().position().z, stopped, 0.02f);

  // Brake and throttle together: the brake wins.
  c.car->throttle = 1.0f;
  seconds(w, 1.0f);
  EXPECT_NEAR(c.root->transform().position().z, stopped, 0.05f);
}

TEST_F(VehicleTest, ThrottleAgainstTheMotionBrakesFirstThenReverses) {
  ground(w);
  Car c = makeCar(w, "Tractor", {0, 1.2f, 0});
  restHeight(w, c);
  c.car->throttle = 1.0f;
  seconds(w, 5.0f);
  const float before = c.car->speedKmh();
  c.car->throttle = -1.0f;
  seconds(w, 0.5f);
  // The brake's 8 m/s^2, not the reverse motor's 4: over 14 km/h less in half a second.
  EXPECT_LT(c.car->speedKmh(), before - 12.0f);
  EXPECT_GT(c.car->speedKmh(), 0.0f);
  EXPECT_EQ(c.car->input().throttle, -1.0f);
  seconds(w, 5.0f);
  EXPECT_LT(c.car->speedKmh(), -8.0f);  // backing by now
}

TEST_F(VehicleTest, ATriggerLyingOnTheGroundNeitherLiftsTheWheelsNorMissesTheCar) {
  ground(w);
  // Its top is above the ground and below the wheel mounts: the wheel rays cross it.
  SceneObject& pad = staticBox(w.world(), "Pad", {0, 0.3f, 20}, {8, 0.6f, 8}, /*trigger=*/true);
  auto& log = pad.addComponent<TriggerLog>();
  Car onPad = makeCar(w, "Parked", {6, 1.2f, 20});  // not over the pad: reference height
  Car c = makeCar(w, "Tractor", {0, 1.2f, 0});
  const float y = restHeight(w, c);
  EXPECT_NEAR(onPad.root->transform().position().y, y, 1e-3f);

  // Parked over the pad, the wheel rays see through it to the ground.
  onPad.root->transform().setPosition({0, y, 20});
  seconds(w, 1.0f);
  EXPECT_NEAR(onPad.root->transform().position().y, y, 2e-3f);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(onPad.car->wheelOnGround(i));
  onPad.root->transform().setPosition({-6, y, 20});
  seconds(w, 1.0f);
  log.lines.clear();

  c.car->throttle = 1.0f;
  float lowest = 10.0f, highest = -10.0f;
  while (c.root->transform().position().z < 30.0f && w->time.time < 60.0) {
    steps(w, 1);
    const float z = c.root->transform().position().z;
    if (z > 14.0f && z < 26.0f) {
      lowest = std::min(lowest, c.root->transform().position().y);
      highest = std::max(highest, c.root->transform().position().y);
      for (int i = 0; i < 4; ++i) EXPECT_TRUE(c.car->wheelOnGround(i)) << "z " << z;
    }
  }
  EXPECT_GT(c.root->transform().position().z, 30.0f);
  EXPECT_NEAR(lowest, y, 0.03f);
  EXPECT_NEAR(highest, y, 0.03f);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"enter:Body(Clone)", "exit:Body(Clone)"}));
}

TEST_F(VehicleTest, AKinematicBodyStandsStillWithStillWheelsAndDrivesOnWhenReleased) {
  ground(w);
  Car c = makeCar(w, "Tractor", {0, 1.2f, 0});
  restHeight(w, c);
  c.car->throttle = 1.0f;
  seconds(w, 3.0f);

  c.body->setKinematic(true);
  steps(w, 1);
  const glm::vec3 held = c.root->transform().position();
  glm::quat spin[4];
  for (int i = 0; i < 4; ++i) spin[i] = c.car->wheelRotation(i);
  seconds(w, 2.0f);
  EXPECT_EQ(c.root->transform().position(), held);
  EXPECT_NEAR(c.car->speedKmh(), 0.0f, 1e-4f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_GT(std::abs(glm::dot(spin[i], c.car->wheelRotation(i))), 1.0f - 1e-6f) << i;
    EXPECT_TRUE(std::isfinite(c.car->wheelPosition(i).y));
  }
  EXPECT_TRUE(std::isfinite(c.body->velocity().x));

  c.body->setKinematic(false);  // starts at rest, the throttle still held
  steps(w, 1);
  EXPECT_LT(c.car->speedKmh(), 2.0f);
  seconds(w, 2.0f);
  EXPECT_GT(c.car->speedKmh(), 10.0f);
  EXPECT_GT(c.root->transform().position().z, held.z + 3.0f);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(c.car->wheelOnGround(i));
}

TEST_F(VehicleTest, ATeleportedCarRestsAndDrivesFromItsNewPlace) {
  ground(w);
  Car c = makeCar(w, "Tractor", {0, 1.2f, 0});
  const float y = restHeight(w, c);
  c.car->throttle = 1.0f;
  c.car->steer = 0.5f;
  seconds(w, 3.0f);

  // The respawn: a new pose, then a standing start.
  c.car->throttle = 0.0f;
  c.car->steer = 0.0f;
  c.root->transform().setPositionAndRotation({50, y, -30}, hv::quatFromEuler({0, 90, 0}));
  c.body->setVelocity({0, 0, 0});
  c.body->setAngularVelocity({0, 0, 0});
  float highest = -10.0f;
  for (int i = 0; i < 100; ++i) {
    steps(w, 1);
    highest = std::max(highest, c.root->transform().position().y);
  }
  const glm::vec3 p = c.root->transform().position();
  EXPECT_NEAR(p.x, 50.0f, 0.3f);
  EXPECT_NEAR(p.z, -30.0f, 0.3f);
  EXPECT_NEAR(p.y, y, 0.01f);
  EXPECT_LT(highest, y + 0.02f);  // no kick from the old wheel state
  EXPECT_NEAR(yawOf(*c.root), 90.0f, 3.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(c.car->wheelOnGround(i));
    EXPECT_NEAR(glm::length(c.car->wheelPosition(i) - glm::vec3(p.x, 0.55f, p.z)), 1.58f, 0.1f) << i;
  }

  c.car->throttle = 1.0f;
  seconds(w, 2.0f);
  EXPECT_GT(c.root->transform().position().x, 55.0f);  // +x is its forward now
  EXPECT_NEAR(c.root->transform().position().z, -30.0f, 0.5f);
}

// The vehicle holds Bullet pointers into the body: losing the body mid-drive must
// leave it idle, not reading freed memory (run under the asan preset).
TEST_F(VehicleTest, LosingTheBodyOrTheWholeCarMidDriveIsSafe) {
  ground(w);
  Car c = makeCar(w, "Tractor", {0, 1.2f, 0});
  Car d = makeCar(w, "Other", {10, 1.2f, 0});
  driveCamera(w, d.root);
  c.car->throttle = d.car->throttle = 1.0f;
  seconds(w, 1.0f);
  c.body->setEnabled(false);
  seconds(w, 0.5f);
  w->destroy(*c.body);
  seconds(w, 0.5f);
  EXPECT_EQ(c.root->getComponent<Body>(), nullptr);
  w->destroy(*d.root);
  seconds(w, 0.5f);
  EXPECT_EQ(CarController::driven(w.world()), nullptr);
  EXPECT_EQ(c.car->wheelPosition(0), glm::vec3(0.0f));  // no chassis to place it on
  w->destroy(*c.root);
  seconds(w, 0.5f);
  EXPECT_EQ(w->find("Tractor"), nullptr);
}

TEST_F(VehicleTest, ACarWithoutABodyOrWheelsLogsAndStaysInert) {
  hv::LogCapture logs;
  auto bare = std::make_unique<SceneObject>("Bare");
  bare->addComponent<CarController>();
  SceneObject& o = w->adopt(std::move(bare));
  steps(w, 5);
  EXPECT_FALSE(o.getComponent<CarController>()->hasVehicle());
  EXPECT_TRUE(logs.contains("needs a Body"));

  auto wheelless = std::make_unique<SceneObject>("Wheelless");
  wheelless->addComponent<Body>();
  wheelless->addComponent<CarController>();
  SceneObject& o2 = w->adopt(std::move(wheelless));
  steps(w, 5);
  EXPECT_FALSE(o2.getComponent<CarController>()->hasVehicle());
  EXPECT_TRUE(logs.contains("has no wheels"));
}

}  // namespace
