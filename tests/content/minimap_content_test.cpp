// What the radar leaves to the "GamePlay" scene: one controller, active from the
// start (else every marker removes what carries it), whose parts are there, a
// `vehicles` entry per tractor in tractor order, and a picture on every marker.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/ui/button.h"
#include "engine/ui/scrollbar.h"
#include "game/level/direction_arrow.h"
#include "game/level/minimap/minimap.h"
#include "game/level/ui_script.h"
#include "support/gameplay_scene.h"

namespace {

// Checks the loaded GamePlay scene by reading its object tree and the fields stored on its
// components. Tests fetch controllers, scripts and markers through `all` and `first`, then follow
// references from there to positions, sprites and rectangles. The two helpers look in opposite
// directions: authoredActive climbs from an object to its root, while marked looks at an object
// and one level below it.
class MinimapContent : public testing_support::GamePlayScene {
protected:
  // One switched-off ancestor is enough for false, even when the object's own flag is on.
  static bool authoredActive(const hv::SceneObject& o) {
    for (const hv::SceneObject* p = &o; p; p = p->parent())
      if (!p->activeSelf()) return false;
    return true;
  }
  // A marker counts on the object itself or on a direct child; one sitting two levels down does
  // not.
  static bool marked(const hv::SceneObject& o) {
    for (int i = 0; i < o.childCount(); ++i)
      if (o.child(i)->getComponent<harvona::MapMarker>()) return true;
    return o.getComponent<harvona::MapMarker>() != nullptr;
  }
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
  // Searched from the inner map's object, not from the controller's, so a group placed elsewhere
  // under the map fails here.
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
  // Equal sizes are asserted first because the loop uses one index for both arrays.
  ASSERT_EQ(map->vehicles.size(), ui->tractorArr.size());
  for (size_t i = 0; i < map->vehicles.size(); ++i) {
    // Two empty references would compare equal below, so an unset entry has to fail here.
    ASSERT_TRUE(map->vehicles[i]) << i;
    EXPECT_EQ(map->vehicles[i].get(), ui->tractorArr[i].get()) << i;
  }
}

TEST_F(MinimapContent, EveryMarkerHasAPictureAndEachKindItsOwn) {
  auto markers = all<harvona::MapMarker>();
  ASSERT_FALSE(markers.empty());
  // The set folds repeated sprites together, so its size counts distinct pictures: ten markers
  // sharing two sprites give 2, short of the five wanted.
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
    // A std::function because the lambda calls itself by name; it captures itself by reference and
    // is used only within this loop pass.
    std::function<void(const hv::SceneObject&)> walk = [&](const hv::SceneObject& o) {
      if (o.tag() == "CheckPoint" || o.tag() == "parkingg")
        EXPECT_TRUE(marked(o)) << o.path() << " (" << o.tag() << ")";
      if (o.getComponent("Traffic")) EXPECT_TRUE(marked(o)) << o.path() << " (traffic)";
      for (int i = 0; i < o.childCount(); ++i) walk(*o.child(i));
    };
    walk(*r);
  }
  // The next checkpoint's marker hangs on the direction arrow's icon, so it is reached through
  // that reference and not by tag.
  auto* arrow = first<harvona::DirectionArrow>();
  ASSERT_TRUE(arrow && arrow->arrowIcon);
  EXPECT_TRUE(marked(*arrow->arrowIcon));
  // Counted so that the check cannot pass by finding nothing, as it would if the root were renamed
  // or its children lost their AttachTrigger.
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

// The next point of the route sits on the rim, pointing the way, for the first
// half of every leg at least, and never drops off the radar.
TEST_F(MinimapContent, EveryLegOfEveryRouteStartsOnTheRimAndStaysOnTheRadar) {
  auto* map = first<harvona::MapCanvasController>();
  auto* ui = first<harvona::UIScript>();
  auto* arrow = first<harvona::DirectionArrow>();
  ASSERT_TRUE(map && ui && arrow && ui->posParent);
  // Both distances are multiplied by the map's scale so they can be compared with leg lengths
  // measured between world positions.
  const float near = map->radarDistance * map->scale, far = map->maxRadarDistance * map->scale;
  ASSERT_GT(near, 0.0f);
  // Height is left out: points at (0, 5, 0) and (3, 0, 4) are 5 apart.
  const auto ground = [](glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); };
  for (int level = 0; level < 25; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    // Levels 0 to 14 index the off-road list directly; 15 to 24 index the city list from zero, so
    // level 15 takes entry 0 and level 24 entry 9.
    hv::SceneObject* holder = level < 15 ? arrow->finalDest_OffRoad[level].get() : arrow->finalDest_City[level - 15].get();
    ASSERT_TRUE(holder && level < ui->posParent->childCount());
    // The first leg is measured from the level's own child of posParent, each later one from the
    // point before it.
    glm::vec3 from = ui->posParent->child(level)->transform().position();
    for (int i = 0; i < holder->childCount(); ++i) {
      const glm::vec3 to = holder->child(i)->transform().position();
      const float leg = ground(from, to);
      // Twice the near distance keeps the point at least that far off until halfway: with near at
      // 30, a leg of 60 still has 30 left at its middle.
      EXPECT_GE(leg, 2.0f * near) << "leg to " << holder->child(i)->path() << " is " << leg << " m";
      if (!map->hideOutOfRadius) {
        EXPECT_LE(leg, far) << "leg to " << holder->child(i)->path();
      }
      from = to;
    }
  }
}

// Wherever the window's shape puts the controls, none lies over the radar, and
// the radar keeps its distance from the screen's edges.
TEST_F(MinimapContent, TheRadarLiesClearOfTheControlsOnEveryScreenShape) {
  hv::SceneObject* canvas = nullptr;
  hv::SceneObject* drive = nullptr;
  for (auto& r : scene->roots) {
    if (r->name() == "Canvas") canvas = r.get();
    if (r->name() == "DriveCanvas") drive = r.get();
  }
  ASSERT_TRUE(canvas && drive);
  hv::SceneObject* radar = canvas->find("HUD/Radar");
  ASSERT_TRUE(radar && radar->getComponent<harvona::MapCanvasController>());
  // What the player sees or presses while the radar shows: the HUD, the walking
  // and driving controls and the get-in button (dialogs cover everything anyway).
  std::vector<const hv::SceneObject*> controls;
  std::function<void(const hv::SceneObject&)> collect = [&](const hv::SceneObject& o) {
    // Returning here leaves out everything below the radar too, so its own parts are never
    // compared with it.
    if (&o == radar) return;
    // A prefix test: "Heart1" counts, the container "Hearts" does not, though the walk still goes
    // into it.
    const bool heart = o.name().rfind("Heart", 0) == 0 && o.name() != "Hearts";
    const bool control = heart || o.getComponent<hv::Button>() || o.getComponent<hv::Scrollbar>() ||
                         o.getComponent("TouchStick") || o.getComponent("SteeringWheel");
    if (control && o.getComponent<hv::UiRect>()) controls.push_back(&o);
    for (int i = 0; i < o.childCount(); ++i) collect(*o.child(i));
  };
  for (const char* part : {"HUD", "FarmerControls", "DoorButton"})
    if (hv::SceneObject* o = canvas->find(part)) collect(*o);
  collect(*drive);
  // A part that `find` misses above is skipped quietly; this count catches a collection that came
  // out too small.
  ASSERT_GT(controls.size(), 8u);
  // Wide, squarer and extra-wide shapes: 16:9, 4:3 and 19.5:9.
  for (glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(1280, 960), glm::vec2(1560, 720)}) {
    SCOPED_TRACE(testing::Message() << screen.x << " x " << screen.y);
    const hv::Rect r = radar->getComponent<hv::UiRect>()->screenRect(screen);
    EXPECT_GE(r.x, 32.0f);
    EXPECT_LE(r.y + r.h, screen.y - 32.0f);
    for (const hv::SceneObject* c : controls) {
      const hv::Rect o = c->getComponent<hv::UiRect>()->screenRect(screen);
      // Two rectangles are apart when one ends before the other begins on either axis; edges that
      // just touch count as apart.
      const bool apart = o.x >= r.x + r.w || o.x + o.w <= r.x || o.y >= r.y + r.h || o.y + o.h <= r.y;
      EXPECT_TRUE(apart) << c->path() << " lies over the radar";
    }
  }
}

}  // namespace
