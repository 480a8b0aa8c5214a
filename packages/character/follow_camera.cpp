/*
 * Moves a camera after its target. onLateUpdate() closes part of the gap each frame, snap() closes
 * all of it, and both finish with aim().
 */
#include "packages/character/follow_camera.h"

#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace hv::character {

void FollowCamera::aim() {
  if (target) transform().lookAt(target->transform().position() + glm::vec3(0.0f, lookHeight, 0.0f));
}

void FollowCamera::snap() {
  if (!target) return;
  transform().setPosition(target->transform().position() + offset);
  aim();
}

void FollowCamera::onLateUpdate() {
  if (!target) return;
  // The exponential makes the easing independent of frame rate: with smoothing 5, one step of 0.02
  // s closes about 9.5% of the gap, and two of 0.01 s close the same.
  const float k = smoothing > 0.0f ? 1.0f - std::exp(-smoothing * world().time.deltaTime) : 1.0f;
  const glm::vec3 here = transform().position();
  transform().setPosition(here + (target->transform().position() + offset - here) * k);
  // Aiming comes last because the view direction depends on the new position.
  aim();
}

const TypeInfo& FollowCamera::staticType() {
  static const TypeInfo info = TypeBuilder<FollowCamera>("FollowCamera")
                                   .field("target", &FollowCamera::target)
                                   .field("offset", &FollowCamera::offset)
                                   .field("lookHeight", &FollowCamera::lookHeight)
                                   .field("smoothing", &FollowCamera::smoothing)
                                   .build();
  return info;
}

}  // namespace hv::character
