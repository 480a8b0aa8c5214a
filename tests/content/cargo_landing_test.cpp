// A crate landing in a shipped haul counts once, on the one surface it lands
// on: the road, the rough ground and the rocky shelf stand clear of the ground
// under them, which counts cargo too.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/scene_object.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "game/level/parking.h"
#include "support/route_sweep.h"
#include "support/test_world.h"

namespace {

struct Landing {
  const char* surface;  // the object that must count it
  glm::vec3 at;         // where the crate comes down, on level 4 (road along x = 0)
};

TEST(CargoLanding, ACrateCountsOnceOnTheSurfaceItLandsOn) {
  const Landing landings[] = {
      {"Levels/Level4/Road", {0, 0, 40}},
      {"Levels/Level4/Road", {2.4f, 0, 15}},  // near its edge, still on it
      {"Levels/Level4/OffRoad", {9, 0, 30}},
      {"Levels/Level4/Mountain", {-12, 0, 109}},
      {"Ground", {-12, 0, 30}},
  };
  const char* surfaces[] = {"Levels/Level4/Road", "Levels/Level4/OffRoad", "Levels/Level4/Mountain", "Ground"};
  for (const Landing& l : landings) {
    SCOPED_TRACE(std::string(l.surface) + " at x " + std::to_string(l.at.x) + " z " + std::to_string(l.at.z));
    testing_support::TestWorld w;
    ASSERT_TRUE(testing_support::loadLevelForSweep(w.world(), 4));
    hv::SceneObject& crate = w->createObject("Crate");
    crate.setTag("TransportItem");
    crate.transform().setPosition(l.at + glm::vec3(0, 0.6f, 0));
    crate.addComponent<hv::BoxCollider>().setSize({0.8f, 0.8f, 0.8f});
    crate.addComponent<hv::Body>().setMass(20.0f);
    // Down, settled, and resting a while: a resting crate adds nothing.
    w.stepSeconds(3.0);
    EXPECT_LT(crate.transform().position().y, 0.6f) << "the crate came to rest";
    for (const char* s : surfaces) {
      hv::SceneObject* o = w->findPath(s);
      ASSERT_TRUE(o) << s;
      auto* fail = o->getComponent<harvona::LevelFail>();
      ASSERT_TRUE(fail) << s;
      EXPECT_EQ(fail->count, std::string(s) == l.surface ? 1 : 0) << s;
    }
  }
}

}  // namespace
