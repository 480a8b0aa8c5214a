#pragma once
// A headless engine for tests: in-memory preferences, recorded services (the
// Android bridge records, web requests fail without touching the network), the
// game's and engine's types registered, fixed-step helpers.
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "engine/content/json_scene_source.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace testing_support {

class TestWorld {
public:
  TestWorld();
  explicit TestWorld(const std::string& contentDir);
  // Also empties the ad layer's adapter registry, which lives for the process,
  // so the next world starts its ad networks afresh.
  ~TestWorld();
  TestWorld(TestWorld&&) = default;
  TestWorld& operator=(TestWorld&&) = default;

  hv::World& world() { return *world_; }
  hv::World* operator->() { return world_.get(); }

  void stepFrames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) world_->step(dt);
  }
  void stepSeconds(double s, float dt = 1.0f / 60.0f) {
    stepFrames(static_cast<int>(std::ceil(s / dt - 1e-6)), dt);
  }
  // Steps frames until `done` holds, leaving worker threads time between frames;
  // false only after a generous minute of real time, so a busy machine is never
  // taken for a fault.
  bool stepUntil(const std::function<bool()>& done, float dt = 1.0f / 60.0f);
  // Builds a scene from JSON text (registered component types) and activates it.
  // Fails the calling test when the text does not load.
  bool loadText(const std::string& json, const std::string& name = "Test");

private:
  std::unique_ptr<hv::World> world_;
};

// The repository's content folder.
std::string contentDir();

}  // namespace testing_support
