#include "support/test_world.h"

#include <gtest/gtest.h>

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
