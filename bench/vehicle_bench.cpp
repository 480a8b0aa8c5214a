// One physics step (one frame of exactly the fixed step) with four raycast
// vehicles driving among 200 static boxes on a ground plane.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "packages/vehicle/car_controller.h"

namespace {

constexpr int kBoxes = 200;
constexpr int kCars = 4;
constexpr float kStep = 0.02f;

void addBox(hv::World& w, const std::string& name, glm::vec3 pos, glm::vec3 size) {
  hv::SceneObject& o = w.createObject(name);
  o.transform().setPosition(pos);
  o.addComponent<hv::BoxCollider>().setSize(size);
}

void addCar(hv::World& w, int index) {
  auto root = std::make_unique<hv::SceneObject>("Tractor" + std::to_string(index));
  // In lanes between the rows of boxes, driving along +z.
  root->transform().setPosition({-30.0f + 20.0f * static_cast<float>(index), 0.8f, -40.0f});
  auto& chassis = root->addChild(std::make_unique<hv::SceneObject>("Body"));
  chassis.transform().setLocalPosition({0, 0.3f, 0});
  chassis.addComponent<hv::BoxCollider>().setSize({1.8f, 1.2f, 3.6f});
  std::vector<hv::Ref<hv::SceneObject>> wheels;
  for (glm::vec3 m : {glm::vec3(-0.9f, 0, 1.3f), glm::vec3(0.9f, 0, 1.3f), glm::vec3(-0.9f, 0, -1.3f),
                      glm::vec3(0.9f, 0, -1.3f)}) {
    auto& wheel = root->addChild(std::make_unique<hv::SceneObject>("Wheel"));
    wheel.transform().setLocalPosition(m);
    wheels.emplace_back(&wheel);
  }
  root->addComponent<hv::Body>().setMass(2000.0f);
  auto& car = root->addComponent<hv::vehicle::CarController>();
  car.wheels = wheels;
  car.bodyTemplate = &chassis;
  car.throttle = 0.5f;
  car.steer = index % 2 ? 0.1f : -0.1f;
  w.adopt(std::move(root));
}

void BM_VehicleStep(benchmark::State& state) {
  hv::Log::instance().setEcho(false);
  hv::World w;
  addBox(w, "Ground", {0, -0.5f, 0}, {400, 1, 400});
  for (int i = 0; i < kBoxes; ++i) {
    // A 20 x 10 grid of crates, 10 m apart.
    const float x = -95.0f + 10.0f * static_cast<float>(i % 20);
    const float z = -45.0f + 10.0f * static_cast<float>(i / 20);
    addBox(w, "Crate", {x + 5.0f, 0.5f, z}, {1, 1, 1});
  }
  for (int i = 0; i < kCars; ++i) addCar(w, i);
  for (int i = 0; i < 50; ++i) w.step(kStep);  // settled and rolling
  for (auto _ : state) w.step(kStep);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VehicleStep);

}  // namespace
