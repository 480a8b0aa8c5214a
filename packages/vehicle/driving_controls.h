#pragma once
// The on-screen driving controls and the global controller mode. Each control
// holds its own state while it is active and enabled; together they make the
// touch source of the driven car (CarController::driven). A control that goes
// inactive lets go, since no release would reach it.
//
// Buttons wire their press and release events to "pointer_down" / "pointer_up";
// the steering wheel takes the pointer itself.
#include <optional>
#include <vector>

#include "engine/core/type.h"
#include "engine/ui/pointer_events.h"
#include "packages/vehicle/car_controller.h"

namespace hv::vehicle {

// The package's steering input setting, one for the whole process.
class ControllerMode {
public:
  enum Mode { Buttons = 0, Tilt = 1, Wheel = 2, Joystick = 3 };
  static int mobileController;
  // Values outside 0..3 are refused (logged). Canvases showing controls follow at once.
  static void setMobileController(int mode);
};

// Base of every control that feeds the touch source.
class DrivingControl : public Component {
  HV_TYPE(DrivingControl, Component)
public:
  ~DrivingControl() override;
  // Adds this control's share (sums are clamped afterwards).
  virtual void contribute(DrivingInput& sum) const {}

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

protected:
  // Called when the control stops being active: drop any held state.
  virtual void letGo() {}
};

// The combined touch input of the live controls of `world`.
DrivingInput touchDrivingInput(World& world);

// A button held down while a pointer presses it; letting go releases it.
class PressedControl : public DrivingControl {
  HV_TYPE(PressedControl, DrivingControl)
public:
  bool pressed = false;

  void pointer_down() { pressed = true; }
  void pointer_up() { pressed = false; }

protected:
  void letGo() override { pressed = false; }
};

class PedalButton : public PressedControl {
  HV_TYPE(PedalButton, PressedControl)
public:
  enum Kind { Throttle = 0, Brake = 1, Reverse = 2 };
  int kind = Throttle;

  void contribute(DrivingInput& sum) const override;
};

class SteerButton : public PressedControl {
  HV_TYPE(SteerButton, PressedControl)
public:
  enum Side { Left = 0, Right = 1 };
  int side = Left;

  void contribute(DrivingInput& sum) const override;
};

class HandbrakeButton : public PressedControl {
  HV_TYPE(HandbrakeButton, PressedControl)
public:
  void contribute(DrivingInput& sum) const override;
};

// A wheel turned by dragging: -1 full left .. 1 full right. The pointer that
// grabs it turns it about the centre of its rectangle, clockwise to the right,
// reaching full lock after lockAngle degrees; letting go centres it. Turning on
// past the lock and back responds at once: the turn is held at the lock.
class SteeringWheel : public DrivingControl, public PointerHandler {
  HV_TYPE(SteeringWheel, DrivingControl)
public:
  float value = 0.0f;
  float lockAngle = 135.0f;  // degrees of turn for full lock

  // Held within -1..1; not a number reads 0.
  void SetValue(float v);
  void contribute(DrivingInput& sum) const override;

  void pointerDown(const PointerEvent& e) override;
  void pointerDrag(const PointerEvent& e) override;
  void pointerUp(const PointerEvent& e) override;

protected:
  void letGo() override;

private:
  // The pointer's angle about the centre in degrees; nullopt too near the centre to tell.
  std::optional<float> angleOf(const PointerEvent& e) const;

  int grabbedBy_ = -1;  // pointer id, -1 when free
  float lastAngle_ = 0.0f;
  float turned_ = 0.0f;  // degrees, clockwise positive
};

// A gear indicator on the HUD. While active and enabled it sets the direction in
// which the player's throttle (keys, pad, pedals) drives the car the player drives:
// in reverse, forward inputs back the car up and reverse inputs drive it forward.
// The one enabled last wins; with none live the car drives forward. The automation
// fields keep their own signs.
class GearIndicator : public Component {
  HV_TYPE(GearIndicator, Component)
public:
  enum Gear { Drive = 0, Reverse = 1 };
  int gear = Drive;

  // The gear of `world`'s live indicator enabled last; Drive when there is none.
  static int current(World& world);

  ~GearIndicator() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
};

// On the driving controls canvas: shows the steering input of the current mode
// (buttons in mode 0, the wheel in mode 2, the joystick in mode 3; tilt needs none).
class DrivingCanvas : public Component {
  HV_TYPE(DrivingCanvas, Component)
public:
  ~DrivingCanvas() override;
  Ref<SceneObject> steerButtons;
  Ref<SceneObject> steeringWheel;
  Ref<SceneObject> joystick;

  void apply(int mode);

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
};

}  // namespace hv::vehicle
