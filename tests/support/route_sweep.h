#pragma once
// The content validator's sweeps: a box the size of the widest tractor with its
// trolley moved along every way a player must take in a level (the farmer's walk
// to the door, the route from the spawn through the checkpoints to the bay or
// the field, the field's lanes and headlands), reporting each static solid in
// the way. It reads the level as the game set it up: load "GamePlay" for the
// level first (loadLevelForSweep).
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/world.h"

namespace testing_support {

// What is swept: its width (x), height (y) and length along the way (z), and
// how far its bottom rides above the ground (clear of kerbs and road surfaces).
struct SweepBox {
  glm::vec3 size{1.0f};
  float lift = 0.0f;
};

struct Blocked {
  std::string leg;       // which way: "walk", "route 1", "lane 3", ...
  std::string obstacle;  // the path of the solid's object
  glm::vec3 at{0.0f};    // where the box first met it
};

// Each static solid collider that the box meets, moved along `points` (the
// ground's xz; y ignored) and turned to face each leg, once per leg.
std::vector<Blocked> sweepAlong(hv::World& world, const std::vector<glm::vec3>& points, const SweepBox& box,
                                const std::string& leg);

// The widest, tallest tractor of the scene with its trolley coupled, measured
// from its colliders and drawn parts (Tractors/Tractor0..3, their trolleys).
SweepBox vehicleBox(hv::World& world);

// Loads "GamePlay" for `level` with tractor `tractor`, as the game sets it up,
// then takes the tractor and the farmer out of the physics, so only the level's
// scenery stays to be swept. False when it would not load.
bool loadLevelForSweep(hv::World& world, int level, int tractor = 0);

// Every sweep of the loaded level: walk, route, lanes and headlands.
std::vector<Blocked> sweepLevel(hv::World& world, int level);

std::string describe(const std::vector<Blocked>& blocked);

}  // namespace testing_support
