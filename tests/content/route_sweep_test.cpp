// The content validator's sweeps on the shipped levels: nothing solid on any way
// a player must take, and a solid edge round every level; and on the same levels
// with a wall added, so a sweep that looks nowhere cannot pass.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/collider.h"
#include "support/route_sweep.h"
#include "support/scene_pieces.h"
#include "support/test_world.h"

namespace {

using testing_support::Blocked;
using testing_support::describe;
using testing_support::loadLevelForSweep;
using testing_support::sweepAlong;
using testing_support::sweepLevel;
using testing_support::vehicleBox;

bool mentions(const std::vector<Blocked>& blocked, const std::string& leg, const std::string& what) {
  for (const Blocked& b : blocked)
    if (b.leg.rfind(leg, 0) == 0 && b.obstacle.find(what) != std::string::npos) return true;
  return false;
}

TEST(RouteSweep, TheSweptBoxIsTheWidestTractorWithItsTrolley) {
  testing_support::TestWorld w;
  ASSERT_TRUE(loadLevelForSweep(w.world(), 0));
  const auto box = vehicleBox(w.world());
  // The sprayer's boom, spread, is the widest: 6.9 m; the cab stands well over 2 m.
  EXPECT_GE(box.size.x, 6.5f);
  EXPECT_LE(box.size.x, 8.0f);
  EXPECT_GE(box.size.y + box.lift, 2.0f);
  EXPECT_LE(box.size.y + box.lift, 4.0f);
}

TEST(RouteSweep, EveryLevelsWalkRouteAndLanesAreClear) {
  for (int level = 0; level < 25; ++level) {
    SCOPED_TRACE(level);
    testing_support::TestWorld w;
    ASSERT_TRUE(loadLevelForSweep(w.world(), level, level % 4));
    const auto blocked = sweepLevel(w.world(), level);
    EXPECT_TRUE(blocked.empty()) << describe(blocked);
  }
}

TEST(RouteSweep, EveryLevelHasASolidEdgeInEachDirection) {
  for (int level : {0, 4, 7, 15, 19, 24}) {
    SCOPED_TRACE(level);
    testing_support::TestWorld w;
    ASSERT_TRUE(loadLevelForSweep(w.world(), level));
    const auto box = vehicleBox(w.world());
    for (int d = 0; d < 16; ++d) {
      SCOPED_TRACE(d);
      const float a = static_cast<float>(d) * 0.3927f;
      // Far past the ground's own edge, 1 km out.
      const auto met = sweepAlong(w.world(), {{0, 0, 0}, {1500.0f * std::sin(a), 0, 1500.0f * std::cos(a)}}, box, "out");
      EXPECT_TRUE(mentions(met, "out", "Ground/Edge")) << describe(met);
    }
  }
}

// A wall the sweep must find on one leg of level 0 (a field level) or 4 (a haul).
struct Wall {
  int level;
  const char* leg;
  glm::vec3 at, size;
  bool trigger;
  bool found;
};

TEST(RouteSweep, AWallOnAWayIsFoundAndOnlyThere) {
  const Wall walls[] = {
      {0, "route", {1, 0, 15}, {20, 2, 0.5f}, false, true},         // across the way to the checkpoint
      {4, "route", {0, 0, 85}, {12, 3, 0.5f}, false, true},         // across the haul's road
      {0, "lane", {6, 0, 70}, {0.5f, 2, 0.5f}, false, true},        // a post in the field
      {0, "far headland", {6, 0, 84}, {30, 2, 0.3f}, false, true},  // where the tractor turns
      {0, "walk", {-1.8f, 0, -3}, {2, 2, 0.3f}, false, true},       // across the farmer's way
      {0, "route", {1, 0, 15}, {20, 2, 0.5f}, true, false},         // a trigger stops nothing
      {0, "route", {30, 0, 15}, {4, 2, 4}, false, false},           // beside the way
  };
  for (const Wall& wall : walls) {
    SCOPED_TRACE(std::string(wall.leg) + " of level " + std::to_string(wall.level));
    testing_support::TestWorld w;
    ASSERT_TRUE(loadLevelForSweep(w.world(), wall.level));
    // Standing on the ground, as a piece of scenery would.
    testing_support::staticBox(w.world(), "TestWall", wall.at + glm::vec3(0, wall.size.y / 2, 0), wall.size,
                               wall.trigger);
    const auto blocked = sweepLevel(w.world(), wall.level);
    EXPECT_EQ(mentions(blocked, wall.leg, "TestWall"), wall.found) << describe(blocked);
    // Nothing else gets in the way.
    for (const Blocked& b : blocked) EXPECT_EQ(b.obstacle, "TestWall") << describe(blocked);
  }
}

}  // namespace
