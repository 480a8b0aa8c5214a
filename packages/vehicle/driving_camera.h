#pragma once
// The follow camera of a driven car: keeps its object behind and above the
// target (along the target's heading), eased towards that spot each frame, and
// looking at the target. Only the object's transform is computed here.
//
// The target is taken each time the camera becomes active: from the world's
// target provider when it is set and gives an object, else the `target` field. The car it follows
// while active is the one the keyboard and the on-screen controls drive.
#include <functional>

#include <glm/glm.hpp>

#include "engine/core/type.h"

namespace hv::vehicle {

class DrivingCamera : public Component {
  HV_TYPE(DrivingCamera, Component)
public:
  ~DrivingCamera() override;
  using TargetProvider = std::function<SceneObject*()>;
  // Set by the game for `world` (each world keeps its own); may give nullptr; an
  // empty one clears it.
  static void setTargetProvider(World& world, TargetProvider provider);
  // The most recently enabled live driving camera of `world`.
  static DrivingCamera* active(World& world);

  Ref<SceneObject> target;
  float distance = 7.0f;    // m behind the target
  float height = 3.0f;      // m above it
  float lookHeight = 1.2f;  // m above the target's origin the camera looks at
  float smoothing = 4.0f;   // 1/s: how fast it closes the gap; 0 or less follows rigidly

  // Where the camera wants to be for the target's pose now.
  glm::vec3 desiredPosition() const;
  // Puts the camera there at once.
  void snap();

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onLateUpdate() override;

private:
  glm::vec3 headingOf(const SceneObject& target) const;
  void aim();
  glm::vec3 heading_{0.0f, 0.0f, 1.0f};  // last usable heading of the target
};

}  // namespace hv::vehicle
