#pragma once
// A flat ground and tractor-like cars for the vehicle package's tests.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/reflect.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "packages/vehicle/car_controller.h"
#include "packages/vehicle/driving_camera.h"
#include "packages/vehicle/driving_controls.h"
#include "support/scene_pieces.h"
#include "support/test_world.h"

namespace car_rig {

using hv::Body;
using hv::BoxCollider;
using hv::SceneObject;
using hv::vehicle::CarController;
using testing_support::staticBox;
using testing_support::TestWorld;

constexpr float kMass = 2000.0f;
constexpr float kFixedDt = 0.02f;  // one physics step per frame

// Writes down the trigger events it gets, as "enter:Other" / "exit:Other".
class TriggerLog : public hv::Component {
  HV_TYPE(TriggerLog, hv::Component)
public:
  std::vector<std::string> lines;
  void onTriggerEnter(hv::Collider& o) override { lines.push_back("enter:" + o.object().name()); }
  void onTriggerExit(hv::Collider& o) override { lines.push_back("exit:" + o.object().name()); }
};

inline const hv::TypeInfo& TriggerLog::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<TriggerLog>("VehicleTestTriggerLog").build();
  return info;
}

// 400 m square, top face at y = 0.
inline SceneObject& ground(TestWorld& w) {
  SceneObject& g = w->createObject("Ground");
  g.transform().setPosition({0, -0.5f, 0});
  g.addComponent<BoxCollider>().setSize({400, 1, 400});
  return g;
}

struct Car {
  SceneObject* root = nullptr;
  CarController* car = nullptr;
  Body* body = nullptr;
  SceneObject* original = nullptr;  // the body template
};

// A 2 t tractor: chassis box 1.8 x 1.2 x 3.6 m on a child "Body", reaching 0.3 m
// below the origin (the centre of mass), wheels mounted at the origin's height
// 0.9 m either side and 1.3 m ahead and behind.
// Built detached so every field is set before the controller is created.
inline Car makeCar(TestWorld& w, const std::string& name, glm::vec3 pos, float yawDegrees = 0.0f) {
  auto root = std::make_unique<SceneObject>(name);
  root->transform().setPosition(pos);
  root->transform().setEulerAngles({0, yawDegrees, 0});
  auto& chassis = root->addChild(std::make_unique<SceneObject>("Body"));
  chassis.transform().setLocalPosition({0, 0.3f, 0});
  chassis.addComponent<BoxCollider>().setSize({1.8f, 1.2f, 3.6f});
  std::vector<hv::Ref<SceneObject>> wheels;
  const glm::vec3 mounts[] = {{-0.9f, 0, 1.3f}, {0.9f, 0, 1.3f}, {-0.9f, 0, -1.3f}, {0.9f, 0, -1.3f}};
  for (int i = 0; i < 4; ++i) {
    auto& wheel = root->addChild(std::make_unique<SceneObject>("Wheel" + std::to_string(i)));
    wheel.transform().setLocalPosition(mounts[i]);
    wheels.emplace_back(&wheel);
  }
  root->addComponent<Body>().setMass(kMass);
  auto& car = root->addComponent<CarController>();
  car.wheels = wheels;
  car.bodyTemplate = &chassis;
  Car out;
  out.original = &chassis;
  out.root = &w->adopt(std::move(root));
  out.car = out.root->getComponent<CarController>();
  out.body = out.root->getComponent<Body>();
  return out;
}

// A live driving camera following `target`.
inline hv::vehicle::DrivingCamera& driveCamera(TestWorld& w, SceneObject* target) {
  auto cam = std::make_unique<SceneObject>("DriveCam");
  cam->addComponent<hv::vehicle::DrivingCamera>().target = target;
  return *w->adopt(std::move(cam)).getComponent<hv::vehicle::DrivingCamera>();
}

inline void steps(TestWorld& w, int n) { w.stepFrames(n, kFixedDt); }
inline void seconds(TestWorld& w, float s) { steps(w, static_cast<int>(s / kFixedDt + 0.5f)); }

inline float yawOf(const SceneObject& o) {
  glm::vec3 f = o.transform().forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

// Statics of the package go back to their start values around every test.
class VehicleTest : public ::testing::Test {
protected:
  void TearDown() override {
    hv::vehicle::ControllerMode::mobileController = 0;
  }
  TestWorld w;
};

// One way of driving: what `push` does to the world (controls, keys, gamepad
// axes) must reach the driven car as `expected`, and no other car. The test
// lives in vehicle_controls_test.cpp; each source instantiates it with its cases.
struct DriveCase {
  const char* name;
  std::function<void(TestWorld&)> push;
  hv::vehicle::DrivingInput expected;
};

class DrivesOnlyTheDrivenCar : public VehicleTest, public ::testing::WithParamInterface<DriveCase> {};

}  // namespace car_rig
