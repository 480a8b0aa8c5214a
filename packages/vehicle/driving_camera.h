#pragma once
// The camera of a driven car, in one of three views: the chase view (behind and
// above the target along its heading, eased towards that spot each frame, looking
// at the target), the cab view (at the driver's eyes, rigidly, looking along the
// car) and the high view (far above and behind, eased, looking a little ahead).
// All from the target's pose as drawn (between physics steps). Only the object's
// transform is computed here.
//
// The target is taken each time the camera becomes active: from the world's
// target provider when it is set and gives an object, else the `target` field. The car it follows
// while active is the one the keyboard and the on-screen controls drive.
//
// The chase view can be turned about the target (`orbitBy`, a drag on the
// `CameraDragArea`); once let go it waits `orbitHold` seconds and eases back
// behind, since the steering and the route arrow read from behind the car.
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/type.h"
#include "engine/ui/pointer_events.h"

namespace hv::vehicle {

class DrivingCamera : public Component {
  HV_TYPE(DrivingCamera, Component)
public:
  enum View { Chase = 0, Cab = 1, High = 2 };
  static constexpr int kViews = 3;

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

  int view = Chase;                  // a value outside the views reads as the chase view
  std::string viewPref;              // preference key keeping `view` across runs; empty keeps none
  std::string cabPoint = "CabView";  // the target's child at the driver's eyes
  glm::vec3 cabOffset{0.0f, 2.0f, 0.0f};  // in the target's space, for a target without that child
  float cabLookDown = 8.0f;          // degrees below the target's forward
  float highDistance = 16.0f;        // m behind the target
  float highHeight = 22.0f;          // m above it
  float highLookAhead = 8.0f;        // m ahead of the target the high view looks at
  float orbit = 0.0f;                // degrees the chase view is turned about the target (+: the camera goes left)
  float orbitHold = 1.0f;            // s after a drag before it eases back
  float orbitReturn = 2.5f;          // 1/s: how fast it eases back

  // The view shown: `view`, or the chase view for a value outside the views.
  View currentView() const;
  // Switches to the next view (chase, cab, high, chase...) and keeps it in `viewPref`.
  void NextView();
  void setView(int v);
  // Turns the chase view and holds it there until `releaseOrbit`; other views ignore it.
  void orbitBy(float degrees);
  void releaseOrbit();

  // Where the camera wants to be for the target's pose as drawn now.
  glm::vec3 desiredPosition() const;
  // Puts the camera there at once.
  void snap();

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onUpdate() override;
  void onLateUpdate() override;

private:
  glm::mat4 drawnPoseOf(const SceneObject& target) const;
  glm::vec3 headingOf(const SceneObject& target) const;
  // The spot of the chase or high view before the orbit turns it.
  glm::vec3 restSpot(glm::vec3 at) const;
  glm::vec3 cabEye(const glm::mat4& pose) const;
  void place(const glm::mat4& pose);
  void easeOrbitBack(float dt);

  glm::vec3 heading_{0.0f, 0.0f, 1.0f};  // last usable heading of the target
  glm::vec3 rest_{0.0f};                 // the eased spot, before the orbit
  bool orbitHeld_ = false;
  float sinceRelease_ = 0.0f;
};

// A bare rectangle behind the driving HUD's buttons: a pointer pressed on it and
// dragged sideways turns the active driving camera's chase view about its car,
// `degreesPerScreen` for a drag across the whole screen width. One pointer at a
// time; the others pass through to nothing.
class CameraDragArea : public Component, public PointerHandler {
  HV_TYPE(CameraDragArea, Component)
public:
  float degreesPerScreen = 240.0f;

  bool dragging() const { return pointer_ >= 0; }
  void pointerDown(const PointerEvent& e) override;
  void pointerDrag(const PointerEvent& e) override;
  void pointerUp(const PointerEvent& e) override;
  void onDisable() override;

private:
  void letGo();
  int pointer_ = -1;
  float lastX_ = 0.0f;
};

}  // namespace hv::vehicle
