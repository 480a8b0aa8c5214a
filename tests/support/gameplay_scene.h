#pragma once
// The shipped "GamePlay" scene built from its content but never started, for
// tests of what the content authors: its roots and the components below them,
// inactive ones included, in scene order.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace testing_support {

class GamePlayScene : public ::testing::Test {
protected:
  void SetUp() override {
    scene = dynamic_cast<hv::JsonSceneSource*>(w->sceneSource())->build("GamePlay", {}, error);
    ASSERT_TRUE(scene) << error;
  }
  hv::SceneObject* root(const std::string& name) {
    for (auto& r : scene->roots)
      if (r->name() == name) return r.get();
    return nullptr;
  }
  template <class T>
  std::vector<T*> all() {
    std::vector<T*> out;
    for (auto& r : scene->roots)
      for (T* c : r->getComponentsInChildren<T>(true)) out.push_back(c);
    return out;
  }
  template <class T>
  T* first() {
    for (auto& r : scene->roots)
      if (T* c = r->getComponentInChildren<T>(true)) return c;
    return nullptr;
  }

  TestWorld w;
  std::string error;
  std::unique_ptr<hv::Scene> scene;
};

}  // namespace testing_support
