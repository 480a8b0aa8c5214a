#pragma once
// Where the scene is seen from: the object's position and rotation, looking
// along its +z. Of the active, enabled cameras the one with the highest depth
// draws (the first in hierarchy order on a tie).
#include "engine/core/reflect.h"

namespace hv {

class Camera : public Component {
  HV_TYPE(Camera, Component)
public:
  float fieldOfView = 60.0f;  // degrees, vertical
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  float depth = 0.0f;
};

}  // namespace hv
