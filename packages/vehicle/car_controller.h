#pragma once
// A drivable car on Bullet's raycast vehicle. Sits on the car's root object next
// to its Body; the wheel objects below it mark where the suspension is mounted.
// Front wheels (ahead of the wheels' mean z) steer; all four drive.
//
// Input comes from four sources, combined per axis (the strongest wins):
// the keyboard, a gamepad and the on-screen controls, all only for the car the
// active DrivingCamera follows, and the automation fields
// throttle/brake/steer/handbrake, which always count.
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/type.h"
#include "engine/input/input.h"

class btRaycastVehicle;
class btVehicleRaycaster;

namespace hv {
class Body;
}

namespace hv::vehicle {

struct DrivingInput {
  float throttle = 0.0f;  // -1..1, negative = reverse
  float brake = 0.0f;     // 0..1
  float steer = 0.0f;     // -1..1, positive turns right (towards +x facing +z)
  bool handbrake = false;

  // Within the ranges above; anything not a number reads 0.
  DrivingInput clamped() const;
  bool operator==(const DrivingInput&) const = default;
};

// Per axis the value of larger magnitude (`a` on a tie); handbrake if either.
DrivingInput strongest(const DrivingInput& a, const DrivingInput& b);

// Arrows or WASD: up/W forward, down/S reverse, left/A and right/D steer; space
// is the handbrake.
DrivingInput keyboardDrivingInput(const Input& input);
// The gamepad's axes: the stick steers, the right trigger drives and the left one
// brakes and then reverses (as the down key), a held handbrake button.
DrivingInput gamepadDrivingInput(const Input& input);

class CarController : public Component {
  HV_TYPE(CarController, Component)
public:
  // Name of the run-time copy of `bodyTemplate`.
  static constexpr const char* kBodyCloneName = "Body(Clone)";

  // The car the active driving camera follows in `world`, if it has a controller.
  static CarController* driven(World& world);

  // ---- content ----
  std::vector<Ref<SceneObject>> wheels;       // suspension mounts, usually four
  std::vector<Ref<SceneObject>> wheelModels;  // optional, same order: follow the wheels
  Ref<SceneObject> bodyTemplate;              // child holding the chassis collider
  float wheelRadius = 0.55f;                  // m
  float suspensionRestLength = 0.35f;         // m
  float suspensionStiffness = 25.0f;          // per unit of mass: 1/s^2
  float suspensionDamping = 4.5f;             // extending
  float suspensionCompression = 3.0f;         // compressing
  float wheelFriction = 2.0f;                 // grip, as a friction coefficient
  float rollInfluence = 0.1f;                 // 0 keeps a high body from rolling over
  float motorForce = 8000.0f;                 // N, all wheels together: the grip-limited pull
  float power = 0.0f;                         // hp at the wheels' gearbox; 0: motorForce at any speed
  float brakeForce = 16000.0f;                // N, all wheels together
  float handbrakeForce = 12000.0f;            // N, rear wheels together
  float rollingResistance = 600.0f;           // N, always
  float engineBraking = 0.0f;                 // N more while neither throttle nor brake
  float implementDrag = 0.0f;                 // N more while implementLowered
  float turnScrub = 0.0f;                     // 0..1: share of the front tyres' turning force that holds back
  float maxSteerAngle = 30.0f;                // degrees
  float steerFade = 0.0f;                     // 0..1: share of the lock gone at maxSpeed
  float steerSpeed = 5.0f;                    // steer range units per second
  float maxSpeed = 35.0f;                     // km/h forward
  float maxReverseSpeed = 12.0f;              // km/h backward

  // ---- automation source, kept until changed ----
  float throttle = 0.0f;
  float brake = 0.0f;
  float steer = 0.0f;
  bool handbrake = false;

  // ---- set by the game ----
  bool implementLowered = false;  // the implement works the ground and drags

  // ---- read-out ----
  float currentSpeed = 0.0f;  // km/h along the car's forward axis

  CarController();
  ~CarController() override;

  // The input used in the last fixed step.
  const DrivingInput& input() const { return input_; }
  float speedKmh() const { return currentSpeed; }
  // The steer value the wheels have turned to (follows input at steerSpeed).
  float appliedSteer() const { return appliedSteer_; }
  // The wheels' lock at `kmh`, in degrees: maxSteerAngle fading by steerFade up to maxSpeed.
  float steerLockAt(float kmh) const;
  // The engine's pull at full throttle and `kmh`, in N: motorForce, or less where power runs out.
  float pullAt(float kmh) const;
  bool hasVehicle() const { return vehicle_ != nullptr; }
  int wheelCount() const;
  bool wheelOnGround(int wheel) const;
  bool isFrontWheel(int wheel) const;
  // World pose of a wheel's hub (steer and spin included).
  glm::vec3 wheelPosition(int wheel) const;
  glm::quat wheelRotation(int wheel) const;
  // The run-time copy of the body; empty before creation or without a template.
  SceneObject* bodyClone() const { return bodyClone_.get(); }

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onFixedUpdate() override;
  void onLateUpdate() override;

private:
  struct Guarded;
  void makeBodyClone();
  void buildVehicle();
  void addToWorld();
  void removeFromWorld();
  bool frozen() const;
  bool teleported() const;
  void stillWheels();
  void drive(const DrivingInput& in, float dt);
  float resistance(bool coasting) const;

  Ref<Body> body_;
  Ref<SceneObject> bodyClone_;
  std::unique_ptr<btVehicleRaycaster> raycaster_;
  std::unique_ptr<Guarded> vehicle_;
  DrivingInput input_;
  float appliedSteer_ = 0.0f;
};

}  // namespace hv::vehicle
