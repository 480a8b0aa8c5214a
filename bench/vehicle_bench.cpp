// One physics step (one frame of exactly the fixed step) with four raycast
// vehicles driving among 200 static boxes on a ground plane: each in a lane
// between two columns of crates, brought back to the start of its lane (keeping
// its speed, outside the timing) once through. "km/h" is the cars' mean speed over
// the timed steps, so a car stuck against a crate shows.
#include <benchmark/benchmark.h>

#include <algorithm>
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
// Crate columns stand at x = -90 + 10 i; the lanes run halfway between them.
constexpr float kLaneStart = -60.0f, kLaneEnd = 60.0f;

float laneX(int car) { return -25.0f + 20.0f * static_cast<float>(car); }

void addBox(hv::World& w, const std::string& name, glm::vec3 pos, glm::vec3 size) {
  hv::SceneObject& o = w.createObject(name);
  o.transform().setPosition(pos);
  o.addComponent<hv::BoxCollider>().setSize(size);
}

void addCar(hv::World& w, int index) {
  auto root = std::make_unique<hv::SceneObject>("Tractor" + std::to_string(index));
  root->transform().setPosition({laneX(index), 0.8f, kLaneStart});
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
  w.adopt(std::move(root));
}

// Cars past the end of their lane go back to its start.
void rewind(const std::vector<hv::SceneObject*>& cars) {
  for (size_t i = 0; i < cars.size(); ++i) {
    hv::Transform& t = cars[i]->transform();
    if (t.position().z < kLaneEnd) continue;
    t.setPosition({laneX(static_cast<int>(i)), t.position().y, kLaneStart});
  }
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
  std::vector<hv::SceneObject*> cars;
  std::vector<hv::vehicle::CarController*> controllers;
  for (int i = 0; i < kCars; ++i) {
    cars.push_back(w.findPath("Tractor" + std::to_string(i)));
    controllers.push_back(cars.back()->getComponent<hv::vehicle::CarController>());
  }
  for (int i = 0; i < 50; ++i) w.step(kStep);  // settled and rolling
  double speeds = 0.0;
  long lapCheck = 0;
  for (auto _ : state) {
    w.step(kStep);
    for (auto* c : controllers) speeds += c->speedKmh();
    if (++lapCheck % 50 == 0) {
      state.PauseTiming();
      rewind(cars);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["km/h"] = speeds / static_cast<double>(std::max<int64_t>(state.iterations(), 1) * kCars);
}
BENCHMARK(BM_VehicleStep);

}  // namespace
