#include "support/test_world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/ads/base/network_initialization.h"
#include "sdks/sandbox/sandbox.h"
#include "support/headless_world.h"

namespace testing_support {

std::string contentDir() { return std::string(HARVONA_SOURCE_DIR) + "/content"; }

TestWorld::TestWorld() : TestWorld(contentDir()) {}

// No test reaches the network; a test that wants a response sets its own transport.
TestWorld::TestWorld(const std::string& dir) : world_(makeHeadlessWorld(dir, "no network in tests")) {}

TestWorld::~TestWorld() {
  if (!world_) return;  // moved from
  world_.reset();
  // Adapters first: the sandbox's reset wants no SDK object in use.
  harvona::Orvane::Base::NetworkInitialization::Reset();
  hv::sdks::Sandbox::instance().reset();
}

bool TestWorld::stepUntil(const std::function<bool()>& done, float dt) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    world_->step(dt);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

bool TestWorld::loadText(const std::string& json, const std::string& name) {
  auto* source = dynamic_cast<hv::JsonSceneSource*>(world_->sceneSource());
  std::string error;
  auto scene = source->buildFromText(name, json, "test.json", {}, error);
  EXPECT_TRUE(scene) << error;
  if (!scene) return false;
  world_->activateScene(std::move(scene));
  return true;
}

}  // namespace testing_support
