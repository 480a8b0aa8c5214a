// What the radar leaves to the "GamePlay" scene: one controller, active from the
// start (else every marker removes what carries it), whose parts are there, a
// `vehicles` entry per tractor in tractor order, and a picture on every marker.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "game/level/direction_arrow.h"
#include "game/level/minimap/minimap.h"
#include "game/level/ui_script.h"
#include "support/test_world.h"

using testing_support::TestWorld;

namespace {

class MinimapContent : public ::testing::Test {
protected:
  void SetUp() override {
    auto* source = dynamic_cast<hv::JsonSceneSource*>(w->sceneSource());
    scene = source->build("GamePlay", {}, error);
    ASSERT_TRUE(scene) << error;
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
    auto found = all<T>();
    return found.empty() ? nullptr : found.front();
  }
  static bool authoredActive(const hv::SceneObject& o) {
    for (const hv::SceneObject* p = &o; p; p = p->parent())
      if (!p->activeSelf()) return false;
    return true;
  }
  static bool marked(const hv::SceneObject& o) {
    for (int i = 0; i < o.childCount(); ++i)
      if (o.child(i)->getComponent<harvona::MapMarker>()) return true;
    return o.getComponent<harvona::MapMarker>() != nullptr;
  }

  TestWorld w;
  std::string error;
  std::unique_ptr<hv::Scene> scene;
};

TEST_F(MinimapContent, OneControllerActiveFromTheStartWithItsParts) {
  auto controllers = all<harvona::MapCanvasController>();
  ASSERT_EQ(controllers.size(), 1u);
  const hv::SceneObject& map = controllers[0]->object();
  EXPECT_TRUE(authoredActive(map)) << map.path() << " must be active when the level starts";
  EXPECT_TRUE(map.getComponent<hv::UiRect>());
  auto* inner = map.getComponentInChildren<harvona::InnerMap>(true);
  ASSERT_TRUE(inner);
  EXPECT_TRUE(inner->object().getComponent<hv::UiRect>());
  auto* group = inner->object().getComponentInChildren<harvona::MarkerGroup>(true);
  ASSERT_TRUE(group) << "the marker group belongs under the inner map";
  EXPECT_TRUE(group->object().getComponent<hv::UiRect>());
  auto* arrow = map.getComponentInChildren<harvona::MapArrow>(true);
  ASSERT_TRUE(arrow);
  EXPECT_TRUE(arrow->object().getComponent<hv::Image>()) << "the arrow is an image";
}

TEST_F(MinimapContent, TheVehiclesAreTheTractorsInTractorOrder) {
  auto* map = first<harvona::MapCanvasController>();
  auto* ui = first<harvona::UIScript>();
  ASSERT_TRUE(map && ui);
  ASSERT_EQ(map->vehicles.size(), ui->tractorArr.size());
  for (size_t i = 0; i < map->vehicles.size(); ++i) {
    ASSERT_TRUE(map->vehicles[i]) << i;
    EXPECT_EQ(map->vehicles[i].get(), ui->tractorArr[i].get()) << i;
  }
}

TEST_F(MinimapContent, EveryMarkerHasAPictureAndEachKindItsOwn) {
  auto markers = all<harvona::MapMarker>();
  ASSERT_FALSE(markers.empty());
  std::set<std::string> pictures;
  for (auto* m : markers) {
    SCOPED_TRACE(m->object().path());
    EXPECT_FALSE(m->markerSprite.empty());
    EXPECT_TRUE(w->resources.resolve(m->markerSprite).has_value()) << m->markerSprite;
    EXPECT_GT(m->markerSize, 0.0f);
    pictures.insert(m->markerSprite);
  }
  // Checkpoint, next checkpoint, parking bay, field, trolley.
  EXPECT_GE(pictures.size(), 5u);
}

TEST_F(MinimapContent, CheckpointsBaysTrolleysTrafficAndTheNextCheckpointsMarkerShowOnTheMap) {
  for (auto& r : scene->roots) {
    std::function<void(const hv::SceneObject&)> walk = [&](const hv::SceneObject& o) {
      if (o.tag() == "CheckPoint" || o.tag() == "parkingg")
        EXPECT_TRUE(marked(o)) << o.path() << " (" << o.tag() << ")";
      if (o.getComponent("Traffic")) EXPECT_TRUE(marked(o)) << o.path() << " (traffic)";
      for (int i = 0; i < o.childCount(); ++i) walk(*o.child(i));
    };
    walk(*r);
  }
  auto* arrow = first<harvona::DirectionArrow>();
  ASSERT_TRUE(arrow && arrow->arrowIcon);
  EXPECT_TRUE(marked(*arrow->arrowIcon));
  int trolleys = 0;
  for (auto& r : scene->roots)
    if (r->name() == "StaticTrolley")
      for (int i = 0; i < r->childCount(); ++i)
        if (r->child(i)->find("AttachTrigger")) {
          EXPECT_TRUE(marked(*r->child(i))) << r->child(i)->path();
          ++trolleys;
        }
  EXPECT_GT(trolleys, 0);
}

}  // namespace
