#pragma once
// The farmer's camera: keeps its object at the target's position plus a fixed
// world-space offset, eased towards that spot each frame, looking at the target.
// The view does not swing with the farmer's turns, so the directions he is
// steered by (relative to this camera) stay put while he walks.
#include <glm/glm.hpp>

#include "engine/core/type.h"

namespace hv::character {

class FollowCamera : public Component {
  HV_TYPE(FollowCamera, Component)
public:
  Ref<SceneObject> target;
  glm::vec3 offset{0.0f, 3.5f, -5.0f};  // world space, from the target
  float lookHeight = 1.2f;              // m above the target's origin it looks at
  float smoothing = 5.0f;               // 1/s: how fast it closes the gap; 0 or less follows rigidly

  // Puts the camera where it wants to be at once.
  void snap();

  void onEnable() override { snap(); }
  void onLateUpdate() override;

private:
  void aim();
};

}  // namespace hv::character
