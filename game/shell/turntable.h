#pragma once
// A slow turn about the object's own up axis: the camera round the main menu's
// farm, the garage's floor and tractors.
#include "engine/core/type.h"

namespace harvona {

// The angle follows game time rather than adding up per frame, so every
// turntable of a scene stands at the same angle: a tractor shown later joins
// its floor where the floor already is.
class Turntable : public hv::Component {
  HV_TYPE(Turntable, hv::Component)
public:
  float degreesPerSecond = 6.0f;
  float angle = 0.0f;  // degrees turned from the authored pose, 0..360

  void onCreate() override;
  void onEnable() override;
  void onUpdate() override;

private:
  void turn();
  glm::quat authored_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace harvona
