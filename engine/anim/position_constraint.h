#pragma once
// Keeps its object at a place seen from another object: the first active of
// `sources`, plus `offset` in that source's own axes (or the world's). Applied
// after every late update of the frame (cameras follow their targets there,
// in whatever order they were enabled); with no source active the object stays
// where it is.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/type.h"

namespace hv {

class PositionConstraint : public Component {
  HV_TYPE(PositionConstraint, Component)
public:
  std::vector<Ref<SceneObject>> sources;
  glm::vec3 offset{0.0f};
  bool offsetInSourceAxes = true;

  void onEnable() override;
  // Moves the object now.
  void apply();
};

}  // namespace hv
