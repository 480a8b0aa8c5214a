#include "support/test_world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/services/android_standins.h"
#include "engine/services/web_request.h"
#include "game/register.h"

namespace testing_support {

std::string contentDir() { return std::string(HARVONA_SOURCE_DIR) + "/content"; }

TestWorld::TestWorld() : TestWorld(contentDir()) {}

TestWorld::TestWorld(const std::string& dir) {
  harvona::registerGameTypes();
  hv::Log::instance().setEcho(false);
  world_ = std::make_unique<hv::World>();
  world_->resources.setRoot(dir + "/resources");
  world_->setSceneSource(std::make_unique<hv::JsonSceneSource>(dir));
  world_->services.setAndroid(std::make_unique<hv::RecordingAndroid>());
  // No test reaches the network; a test that wants a response sets its own transport.
  hv::WebRequests::of(*world_).setTransport([](const std::string&, float, const std::atomic<bool>&) {
    hv::WebResult r;
    r.error = "no network in tests";
    return r;
  });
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
