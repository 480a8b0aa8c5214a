#pragma once
// Moves its object's local position from `from` to `to` over `duration` seconds
// of game time, starting each time it becomes active, then stays at `to` and
// calls its `onFinished` bindings once. Removing the component leaves the object
// where it is.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/binding.h"
#include "engine/core/type.h"

namespace hv::tween {

class PositionTween : public Component {
  HV_TYPE(PositionTween, Component)
public:
  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f};
  float duration = 0.5f;
  std::vector<Binding> onFinished;

  bool finished() const { return finished_; }

  void onEnable() override;
  void onUpdate() override;

private:
  float elapsed_ = 0.0f;
  bool finished_ = false;
};

}  // namespace hv::tween
