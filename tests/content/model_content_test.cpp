// The composed models and scenery of the shipped scenes: every part drawable,
// and none of them adds physics; the scenery's solids stand beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/level/field_work.h"
#include "game/level/ui_script.h"
#include "packages/vehicle/car_controller.h"
#include "support/test_world.h"

using testing_support::TestWorld;

namespace {

void forEachBelow(hv::SceneObject& o, const std::function<void(hv::SceneObject&)>& f) {
  f(o);
  for (int i = 0; i < o.childCount(); ++i) forEachBelow(*o.child(i), f);
}

bool below(const hv::SceneObject& o, const hv::SceneObject& ancestor) {
  for (const hv::SceneObject* p = o.parent(); p; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}

// o or one of its parents below `top` is a model.
bool insideModel(const hv::SceneObject& o, const hv::SceneObject& top) {
  for (const hv::SceneObject* p = &o; p && p != &top; p = p->parent())
    if (p->name() == "Model") return true;
  return false;
}

bool physical(const hv::SceneObject& o) { return o.getComponent<hv::Collider>() || o.getComponent<hv::Body>(); }

// What the scenery stands for, beside its looks: an invisible static solid box
// ("...Solid"), or a trigger over water that sends the tractor back.
bool sceneryPhysics(const hv::SceneObject& o) {
  if (o.getComponent<hv::Body>() || o.getComponent<hv::MeshRenderer>() || o.childCount() > 0) return false;
  auto colliders = o.getComponents<hv::Collider>();
  if (colliders.size() != 1 || !dynamic_cast<hv::BoxCollider*>(colliders[0])) return false;
  const bool solid = o.name().ends_with("Solid") && !colliders[0]->isTrigger();
  const bool water = o.tag() == "respawn" && colliders[0]->isTrigger();
  return solid || water;
}

// A part drawn under a non-uniformly scaled, rotated parent comes out sheared:
// its world axes are no longer at right angles.
bool sheared(const glm::mat3& m) {
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b) {
      float scale = glm::length(m[a]) * glm::length(m[b]);
      if (scale > 0.0f && std::abs(glm::dot(m[a], m[b])) > 1e-3f * scale) return true;
    }
  return false;
}

class ModelContent : public ::testing::Test {
protected:
  hv::JsonSceneSource& source() { return *dynamic_cast<hv::JsonSceneSource*>(w->sceneSource()); }

  // The roots of every shipped scene, built as the game builds them (the scenes
  // place every template).
  std::vector<std::pair<std::string, hv::SceneObject*>> everything() {
    std::vector<std::pair<std::string, hv::SceneObject*>> out;
    for (const char* name : {"Splash", "Menu", "GamePlay"}) {
      std::string error;
      scenes.push_back(source().build(name, {}, error));
      EXPECT_TRUE(scenes.back()) << name << ": " << error;
      if (scenes.back())
        for (auto& r : scenes.back()->roots) out.emplace_back(name, r.get());
    }
    return out;
  }

  TestWorld w;
  std::vector<std::unique_ptr<hv::Scene>> scenes;
};

TEST_F(ModelContent, EveryMeshIsVisibleUnshearedAndTexturedFromAnExistingPicture) {
  int meshes = 0, textured = 0;
  for (auto& [file, root] : everything())
    forEachBelow(*root, [&, file = file](hv::SceneObject& o) {
      for (auto* r : o.getComponents<hv::MeshRenderer>()) {
        ++meshes;
        SCOPED_TRACE(file + ": " + o.path());
        const glm::vec3 s = o.transform().localScale();
        EXPECT_TRUE(std::abs(s.x) > 1e-6f && std::abs(s.y) > 1e-6f && std::abs(s.z) > 1e-6f)
            << "a zero scale draws nothing";
        EXPECT_FALSE(sheared(glm::mat3(o.transform().localToWorld())));
        if (r->material.texture.empty()) continue;
        ++textured;
        auto path = w->resources.resolve(r->material.texture);
        ASSERT_TRUE(path) << "no texture '" << r->material.texture << "'";
        EXPECT_EQ(path->extension(), ".png") << r->material.texture;
      }
    });
  // The looks are there at all: the models and the textured ground.
  EXPECT_GT(meshes, 1000);
  EXPECT_GT(textured, 100);
}

TEST_F(ModelContent, LooksCarryNoPhysicsAndTheTractorsWheelModelsAreTheirOwn) {
  std::string error;
  auto scene = source().build("GamePlay", {}, error);
  ASSERT_TRUE(scene) << error;
  harvona::UIScript* ui = nullptr;
  for (auto& r : scene->roots) {
    if (!ui) ui = r->getComponentInChildren<harvona::UIScript>(true);
  }
  ASSERT_TRUE(ui);

  // Only a field patch both shows and collides: its trigger is its state.
  for (auto& r : scene->roots) {
    forEachBelow(*r, [](hv::SceneObject& o) {
      if (o.getComponent<hv::MeshRenderer>() && !o.getComponent<harvona::PatchTrigger>()) {
        EXPECT_FALSE(physical(o)) << o.path();
      }
    });
  }

  std::vector<hv::SceneObject*> looks;
  // Only the scenery (the environments and the levels' own looks) may hold solids.
  std::vector<const hv::SceneObject*> scenery;
  for (auto& env : ui->envLevl) looks.push_back(env.get());
  for (int i = 0; i < ui->LevelsParent->childCount(); ++i) looks.push_back(ui->LevelsParent->child(i)->find("Look"));
  scenery.assign(looks.begin(), looks.end());
  for (auto& t : ui->tractorArr) {
    looks.push_back(t->find("Model"));
    looks.push_back(t->child(0));  // the seated farmer
    auto* car = t->getComponent<hv::vehicle::CarController>();
    ASSERT_TRUE(car);
    ASSERT_GE(car->wheelModels.size(), 2u) << t->name() << ": the steered wheels at least";
    for (auto& m : car->wheelModels) {
      ASSERT_TRUE(m) << t->name();
      EXPECT_TRUE(below(*m, *t)) << m->path();
    }
  }
  for (hv::SceneObject* look : looks) {
    ASSERT_TRUE(look);
    // The town's traffic has bodies of its own in its environment; only its cars' models are looks.
    const hv::SceneObject* traffic = look->find("TownTraffic");
    forEachBelow(*look, [&](hv::SceneObject& o) {
      if (traffic && (&o == traffic || below(o, *traffic)) && !insideModel(o, *traffic)) return;
      if (std::count(scenery.begin(), scenery.end(), look) && !insideModel(o, *look) && sceneryPhysics(o)) return;
      EXPECT_FALSE(physical(o)) << o.path();
    });
  }
}

}  // namespace
