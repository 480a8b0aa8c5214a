// Triggers without a body live outside Bullet's world, in a tree of their own:
// moving, growing or switching one must show in its events and in rays exactly
// as it would in the world.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "support/probes.h"
#include "support/scene_pieces.h"
#include "support/test_world.h"

namespace {

using hv::Body;
using hv::BoxCollider;
using hv::Collider;
using hv::PhysicsSystem;
using hv::RaycastHit;
using hv::SceneObject;
using testing_support::staticBox;
using testing_support::TestWorld;
using Strings = std::vector<std::string>;

// The steps share one world and run in order, so each begins where the one before left the Zone:
// "grown to reach it" works only because "moved away" put it at x = 3, where a scale of 6 along x
// reaches back to the probe at the origin.
TEST(StaticTriggers, AMovedGrownOrSwitchedTriggerIsMetWhereItIsNow) {
  TestWorld w;
  SceneObject& zone = staticBox(w.world(), "Zone", {5, 0, 0}, {1, 1, 1}, true);
  auto& onZone = zone.addComponent<testing_support::TriggerLog>();
  // Leaving out the stay events lets each step compare bare enter and exit lines, however many
  // frames the overlap lasts.
  onZone.stays = false;
  SceneObject& probe = staticBox(w.world(), "Probe", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, false);
  // The Zone has no body, so the probe brings the one in this pair; being kinematic, it stays at
  // the origin and only the Zone's changes make or end an overlap.
  probe.addComponent<Body>().setKinematic(true);
  auto& onProbe = probe.addComponent<testing_support::TriggerLog>();
  onProbe.stays = false;
  struct Step {
    const char* name;
    std::function<void()> act;
    Strings zoneHeard, probeHeard;
  };
  // When the Zone's collider is switched off or made solid, only the probe is told of the exit;
  // the Zone's own list stays empty.
  const Step steps[] = {
      {"apart", [] {}, {}, {}},
      {"moved onto it", [&] { zone.transform().setPosition({0.2f, 0, 0}); }, {"enter:Probe"}, {"enter:Zone"}},
      {"moved away", [&] { zone.transform().setPosition({3, 0, 0}); }, {"exit:Probe"}, {"exit:Zone"}},
      {"grown to reach it", [&] { zone.transform().setLocalScale({6, 1, 1}); }, {"enter:Probe"}, {"enter:Zone"}},
      {"switched off", [&] { zone.getComponent<BoxCollider>()->setEnabled(false); }, {}, {"exit:Zone"}},
      {"switched on", [&] { zone.getComponent<BoxCollider>()->setEnabled(true); }, {"enter:Probe"}, {"enter:Zone"}},
      {"made solid", [&] { zone.getComponent<BoxCollider>()->setTrigger(false); }, {}, {"exit:Zone"}},
      {"a trigger again", [&] { zone.getComponent<BoxCollider>()->setTrigger(true); }, {"enter:Probe"},
       {"enter:Zone"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // The logs are cleared before the change and not after it, so events raised by the change
    // itself would be counted too.
    onZone.lines.clear();
    onProbe.lines.clear();
    s.act();
    w.stepFrames(4, 0.02f);
    EXPECT_EQ(onZone.lines, s.zoneHeard);
    EXPECT_EQ(onProbe.lines, s.probeHeard);
  }
}

TEST(StaticTriggers, RaysFindTheClosestOfTriggersAndSolidsAsTheMaskAsks) {
  TestWorld w;
  staticBox(w.world(), "Zone", {0, 0, 0}, {2, 2, 2}, true);
  staticBox(w.world(), "WallBefore", {-3, 0, 0}, {0.2f, 2, 2}, false);
  staticBox(w.world(), "WallBehind", {3, 0, 0}, {0.2f, 2, 2}, false);
  auto& physics = PhysicsSystem::of(w.world());
  struct Ray {
    const char* name;
    glm::vec3 from, to;
    int mask;
    const char* hits;
  };
  // The first two rows cast the same ray and differ only in the mask, as do the next two, so a
  // different answer can come only from the mask.
  const Ray rays[] = {
      {"solids only", {-1.5f, 0, 0}, {5, 0, 0}, hv::kSolidMask, "WallBehind"},
      {"the trigger before a wall", {-1.5f, 0, 0}, {5, 0, 0}, hv::kAllMask, "Zone"},
      {"a wall before the trigger", {-5, 0, 0}, {5, 0, 0}, hv::kAllMask, "WallBefore"},
      {"triggers only, past the wall", {-5, 0, 0}, {5, 0, 0}, hv::kTriggerMask, "Zone"},
      {"beside everything", {-5, 3, 0}, {5, 3, 0}, hv::kAllMask, ""},
  };
  for (const Ray& r : rays) {
    SCOPED_TRACE(r.name);
    RaycastHit hit;
    const bool got = physics.raycast(r.from, r.to, hit, r.mask);
    ASSERT_EQ(got, r.hits[0] != '\0');
    // A row that expects a miss ends here, as there is no hit object to read.
    if (got) {
      EXPECT_EQ(hit.object->name(), r.hits);
    }
  }
}

}  // namespace
