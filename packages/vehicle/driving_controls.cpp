/*
 * Turns on-screen buttons and a draggable wheel into one driving input and shows the steering
 * control that fits the chosen mode. Controls, gear indicators and canvases enter process-wide
 * lists when enabled and leave them when disabled or destroyed. touchDrivingInput sums what the
 * live controls of one world contribute, then clamps the sum. The controller mode is a single
 * global value: canvases apply it when they are enabled, and setMobileController pushes a change
 * to those already live.
 */
#include "packages/vehicle/driving_controls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/ui_rect.h"

namespace hv::vehicle {

namespace {

// Live controls and canvases; each leaves the list when it stops being live.
std::vector<DrivingControl*>& liveControls() {
  static std::vector<DrivingControl*> list;
  return list;
}

std::vector<DrivingCanvas*>& liveCanvases() {
  static std::vector<DrivingCanvas*> list;
  return list;
}

// In the order they were enabled.
std::vector<GearIndicator*>& liveGears() {
  static std::vector<GearIndicator*> list;
  return list;
}

// Keeps a second enable from listing an item twice, which would count a control's input double.
template <class T>
void addOnce(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

// ---------------------------------------------------------------- mode

int ControllerMode::mobileController = ControllerMode::Buttons;

void ControllerMode::setMobileController(int mode) {
  // The test relies on Buttons being the lowest mode and Joystick the highest. A value such as 4
  // is logged and the old mode stays, with no canvas touched.
  if (mode < Buttons || mode > Joystick) {
    logWarning("ControllerMode: no controller mode " + std::to_string(mode) + "; keeping " +
               std::to_string(mobileController));
    return;
  }
  mobileController = mode;
  // A copy: showing and hiding objects may enable or disable canvases.
  auto canvases = liveCanvases();
  // The pointer is looked up in the live list before it is used, so a canvas that an earlier apply
  // disabled or destroyed is skipped without being dereferenced.
  for (DrivingCanvas* c : canvases)
    if (std::find(liveCanvases().begin(), liveCanvases().end(), c) != liveCanvases().end()) c->apply(mode);
}

// ---------------------------------------------------------------- controls

void DrivingControl::onEnable() { addOnce(liveControls(), this); }

// Leaving the list stops the contribution; letGo clears the held state as well, so the control
// does not come back pressed when it is enabled again.
void DrivingControl::onDisable() {
  std::erase(liveControls(), this);
  letGo();
}

void DrivingControl::onDestroy() { std::erase(liveControls(), this); }

// The last chance to leave the list, which would otherwise keep a pointer to a dead control.
DrivingControl::~DrivingControl() { std::erase(liveControls(), this); }

DrivingInput touchDrivingInput(World& world) {
  DrivingInput sum;
  // Clamping waits until all shares are in, so opposite inputs cancel and the order of the list
  // does not matter.
  for (const DrivingControl* c : liveControls())
    if (&c->world() == &world) c->contribute(sum);
  return sum.clamped();
}

void PedalButton::contribute(DrivingInput& sum) const {
  if (!pressed) return;
  // Reverse is negative throttle, so holding it together with Throttle gives 0. Brake has its own
  // channel, and an unknown kind adds nothing.
  switch (kind) {
    case Throttle: sum.throttle += 1.0f; break;
    case Reverse: sum.throttle -= 1.0f; break;
    case Brake: sum.brake += 1.0f; break;
    default: break;
  }
}

void SteerButton::contribute(DrivingInput& sum) const {
  // Left and right held together cancel out. Any side other than Right steers left.
  if (pressed) sum.steer += side == Right ? 1.0f : -1.0f;
}

void HandbrakeButton::contribute(DrivingInput& sum) const { sum.handbrake = sum.handbrake || pressed; }

// The finite test is needed because std::clamp lets NaN through; infinities read 0 too, not full
// lock.
void SteeringWheel::SetValue(float v) { value = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

void SteeringWheel::contribute(DrivingInput& sum) const {
  // Checked again because value is a public, registered field that can be written without
  // SetValue.
  sum.steer += std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
}

// The unusable middle is a tenth of half the shorter side: on a 200 by 200 wheel, anything within
// 10 pixels of the centre gives no angle. The second limit of 1e-3 covers a rectangle of almost no
// size.
std::optional<float> SteeringWheel::angleOf(const PointerEvent& e) const {
  const UiRect* rect = object().getComponent<UiRect>();
  if (!rect) return std::nullopt;
  const Rect r = rect->screenRect(e.screen);
  const glm::vec2 d = e.position - glm::vec2(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
  // Right at the centre the angle jumps about with every pixel.
  if (glm::length(d) < 0.1f * 0.5f * std::min(r.w, r.h) || glm::length(d) < 1e-3f) return std::nullopt;
  return glm::degrees(std::atan2(d.y, d.x));
}

void SteeringWheel::pointerDown(const PointerEvent& e) {
  if (grabbedBy_ >= 0) return;  // a second finger does not take it over
  grabbedBy_ = e.pointerId;
  // The turn starts from zero wherever the rim is grabbed, since drags add up changes of angle and
  // do not use the angle itself.
  turned_ = 0.0f;
  lastAngle_ = angleOf(e).value_or(0.0f);
  SetValue(0.0f);
}

void SteeringWheel::pointerDrag(const PointerEvent& e) {
  if (e.pointerId != grabbedBy_) return;
  const std::optional<float> angle = angleOf(e);
  // lastAngle_ is left alone while the pointer crosses the middle, so the next usable angle is
  // compared with the last good one.
  if (!angle) return;
  // Screen angles grow anticlockwise (y up); turning clockwise steers right.
  const float step = std::remainder(*angle - lastAngle_, 360.0f);
  // The remainder above keeps a step short across the ±180 seam: from 170 to -170 is 20 degrees,
  // not -340. That anticlockwise step takes turned_ from 0 to -20, and with a lock of 135 the
  // value becomes about -0.15, to the left.
  lastAngle_ = *angle;
  // At least 1 degree, so the division below is sound even for a zero, negative or NaN lockAngle.
  const float lock = std::isfinite(lockAngle) && lockAngle > 1.0f ? lockAngle : 1.0f;
  turned_ = std::clamp(turned_ - step, -lock, lock);
  SetValue(turned_ / lock);
}

void SteeringWheel::pointerUp(const PointerEvent& e) {
  if (e.pointerId == grabbedBy_) letGo();
}

// The wheel centres at once, and the id -1 frees it for the next pointer.
void SteeringWheel::letGo() {
  grabbedBy_ = -1;
  turned_ = 0.0f;
  value = 0.0f;
}

// ---------------------------------------------------------------- gear

int GearIndicator::current(World& world) {
  const auto& gears = liveGears();
  // Newest first, so hiding the latest indicator hands the choice back to the one enabled before
  // it. A gear value other than Reverse reads as Drive.
  for (auto it = gears.rbegin(); it != gears.rend(); ++it)
    if (&(*it)->world() == &world) return (*it)->gear == Reverse ? Reverse : Drive;
  return Drive;
}

void GearIndicator::onEnable() {
  std::erase(liveGears(), this);  // shown again: it is the latest
  liveGears().push_back(this);
}

void GearIndicator::onDisable() { std::erase(liveGears(), this); }

void GearIndicator::onDestroy() { std::erase(liveGears(), this); }

GearIndicator::~GearIndicator() { std::erase(liveGears(), this); }

// ---------------------------------------------------------------- canvas

void DrivingCanvas::apply(int mode) {
  // Each slot may be empty. Tilt matches none of the three tests, so it hides them all.
  if (steerButtons) steerButtons->setActive(mode == ControllerMode::Buttons);
  if (steeringWheel) steeringWheel->setActive(mode == ControllerMode::Wheel);
  if (joystick) joystick->setActive(mode == ControllerMode::Joystick);
}

void DrivingCanvas::onEnable() {
  addOnce(liveCanvases(), this);
  // Catches up with a mode set while this canvas was not live, since setMobileController reaches
  // only listed canvases.
  apply(ControllerMode::mobileController);
}

void DrivingCanvas::onDisable() { std::erase(liveCanvases(), this); }

void DrivingCanvas::onDestroy() { std::erase(liveCanvases(), this); }

DrivingCanvas::~DrivingCanvas() { std::erase(liveCanvases(), this); }

// ---------------------------------------------------------------- types

const TypeInfo& DrivingControl::staticType() {
  static const TypeInfo info = TypeBuilder<DrivingControl>("DrivingControl").build();
  return info;
}

// The two methods are registered by name so that a button's press and release events can be wired
// to them.
const TypeInfo& PressedControl::staticType() {
  static const TypeInfo info = TypeBuilder<PressedControl>("PressedControl")
                                   .field("pressed", &PressedControl::pressed)
                                   .method("pointer_down", &PressedControl::pointer_down)
                                   .method("pointer_up", &PressedControl::pointer_up)
                                   .build();
  return info;
}

const TypeInfo& PedalButton::staticType() {
  static const TypeInfo info = TypeBuilder<PedalButton>("PedalButton").field("kind", &PedalButton::kind).build();
  return info;
}

const TypeInfo& SteerButton::staticType() {
  static const TypeInfo info = TypeBuilder<SteerButton>("SteerButton").field("side", &SteerButton::side).build();
  return info;
}

const TypeInfo& HandbrakeButton::staticType() {
  static const TypeInfo info = TypeBuilder<HandbrakeButton>("HandbrakeButton").build();
  return info;
}

const TypeInfo& SteeringWheel::staticType() {
  static const TypeInfo info = TypeBuilder<SteeringWheel>("SteeringWheel")
                                   .field("value", &SteeringWheel::value)
                                   .field("lockAngle", &SteeringWheel::lockAngle)
                                   .method("SetValue", &SteeringWheel::SetValue)
                                   .build();
  return info;
}

const TypeInfo& GearIndicator::staticType() {
  static const TypeInfo info = TypeBuilder<GearIndicator>("GearIndicator").field("gear", &GearIndicator::gear).build();
  return info;
}

const TypeInfo& DrivingCanvas::staticType() {
  static const TypeInfo info = TypeBuilder<DrivingCanvas>("DrivingCanvas")
                                   .field("steerButtons", &DrivingCanvas::steerButtons)
                                   .field("steeringWheel", &DrivingCanvas::steeringWheel)
                                   .field("joystick", &DrivingCanvas::joystick)
                                   .build();
  return info;
}

}  // namespace hv::vehicle
