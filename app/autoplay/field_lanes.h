#pragma once
// Planning the field's lanes: the patches' columns grouped into the lanes the
// implement covers in one pass, driven to and fro, and single passes over
// patches still left.
#include <vector>

#include <glm/glm.hpp>

namespace harvona::autoplay {

struct Implement {
  float back = 2.6f;   // metres behind the tractor's middle
  float side = 0.0f;   // metres to the right
  float width = 2.4f;
};

// Lanes over the columns of the open patches as the tractor's points, from where
// the tractor stands: run-in, lane, the turn to the next; every other lane first so
// each turn has room. The first lane is driven towards the far end of the patches
// from the tractor. Empty without patches.
std::vector<glm::vec3> planLanes(const std::vector<glm::vec3>& patches, glm::vec3 tractor, const Implement& implement,
                                 float runIn);

// Patch spacing of a grid (the smallest gap between distinct columns), 2 m when unknown.
float patchSpacing(const std::vector<glm::vec3>& patches);

}  // namespace harvona::autoplay
