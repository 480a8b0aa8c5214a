/*
 * Runs a linear move on game time: enabling rewinds it and places the object at the start, and
 * each update sets the position from the total elapsed time.
 */
#include "packages/tween/position_tween.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace hv::tween {

void PositionTween::onEnable() {
  elapsed_ = 0.0f;
  finished_ = false;
  transform().setLocalPosition(from);
}

void PositionTween::onUpdate() {
  if (finished_) return;
  elapsed_ += world().time.deltaTime;
  // A duration of zero or less finishes on the first update; the clamp makes a late frame land
  // exactly on `to`.
  const float t = duration > 0.0f ? std::clamp(elapsed_ / duration, 0.0f, 1.0f) : 1.0f;
  transform().setLocalPosition(glm::mix(from, to, t));
  if (t < 1.0f) return;
  // Set before the bindings run, so one that re-enables this component can restart it.
  finished_ = true;
  for (const Binding& b : onFinished)
    if (std::string error = b.call(); !error.empty()) logError("PositionTween.onFinished: " + error);
}

const TypeInfo& PositionTween::staticType() {
  static const TypeInfo info = TypeBuilder<PositionTween>("PositionTween")
                                   .field("from", &PositionTween::from)
                                   .field("to", &PositionTween::to)
                                   .field("duration", &PositionTween::duration)
                                   .field("onFinished", &PositionTween::onFinished)
                                   .build();
  return info;
}

}  // namespace hv::tween
