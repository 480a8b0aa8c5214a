#pragma once
// The walking farmer: a kinematic capsule (a kinematic Body and a CapsuleCollider
// on the same object) moved on the ground plane by the keyboard, a gamepad's
// stick or an on-screen stick, whichever is pushed further. Moves are swept
// against the solid colliders and slide along what they meet, so the farmer never
// walks through a wall, a tree or a parked tractor; triggers see him come and go
// as usual.
//
// Directions are relative to the `camera` object's heading when one is set (up =
// away from the camera), else to the world axes (up = +z, right = +x). He turns to
// face where he walks. Height stays as placed: there is no gravity.
#include <glm/glm.hpp>

#include "engine/anim/animation_controller.h"
#include "engine/core/type.h"
#include "engine/input/input.h"
#include "engine/ui/pointer_events.h"

namespace hv::character {

// An on-screen stick: x right, y up, each -1..1, no longer than 1. The pointer
// that presses it drags it: the offset from where it went down over the stick's
// radius (half the shorter side of its rectangle). It reads 0 once let go or hidden.
class TouchStick : public Component, public PointerHandler {
  HV_TYPE(TouchStick, Component)
public:
  glm::vec2 value{0.0f};

  void SetX(float x);
  void SetY(float y);
  void set(glm::vec2 v);
  void Release();

  void onDisable() override { Release(); }

  void pointerDown(const PointerEvent& e) override;
  void pointerDrag(const PointerEvent& e) override;
  void pointerUp(const PointerEvent& e) override;

private:
  int grabbedBy_ = -1;  // pointer id, -1 when free
};

// Arrows or WASD as a stick: up/W = +y, right/D = +x, diagonals of length 1.
glm::vec2 keyboardStick(const Input& input);
// The gamepad's walking stick (MoveX, MoveY), no longer than 1.
glm::vec2 gamepadStick(const Input& input);

class ThirdPersonCharacter : public Component {
  HV_TYPE(ThirdPersonCharacter, Component)
public:
  enum class Gait { Idle, Walk, Run };

  float walkSpeed = 1.6f;     // m/s
  float runSpeed = 4.5f;      // m/s: shift held, or the stick pushed past runThreshold
  float runThreshold = 0.9f;  // of the stick's reach
  float turnSpeed = 720.0f;   // degrees per second
  float skinWidth = 0.02f;    // m kept between the capsule and what it meets
  Ref<SceneObject> camera;
  Ref<TouchStick> stick;
  Ref<AnimationController> animator;  // gets "idle", "walk", "run"

  Gait gait() const { return gait_; }
  // Moves by `delta` (its vertical part ignored) as far as the colliders allow,
  // sliding along them; returns the distance actually travelled.
  float move(glm::vec3 delta);

  void onCreate() override;
  void onFixedUpdate() override;

private:
  void setGait(Gait g);
  void turnTowards(glm::vec3 dir, float dt);

  Gait gait_ = Gait::Idle;
  bool gaitShown_ = false;
};

}  // namespace hv::character
