/*
 * Three independent on-screen driving controls. ChangeControls switches between button and wheel
 * steering and stores the choice in the preferences. GearSlider snaps a slider to its drive or
 * reverse end and shows the matching indicator. HANDBREAK holds the tractor's body still while
 * either a pointer or the car's own handbrake input asks for it, and lets go when neither does.
 */
#include "game/level/driving_controls.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "game/level/level_support.h"
#include "game/level/ui_script.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"
#include "packages/vehicle/car_controller.h"
#include "packages/vehicle/driving_controls.h"

namespace harvona {

using hv::vehicle::ControllerMode;

// ---------------------------------------------------------------- ChangeControls

int ChangeControls::controlType = ChangeControls::Arrows;

// Puts the current choice into effect without saving it. The button shows the picture of the other
// scheme, the one a press would switch to: `steering` while arrows are in use, `arrows` while the
// wheel is.
void ChangeControls::applyChoice() {
  if (controlType == Arrows) apply(ControllerMode::Buttons, steering);
  if (controlType == Wheel) apply(ControllerMode::Wheel, arrows);
}

void ChangeControls::ChangeControlsBtn() {
  playClickSound(world());
  if (controlType == Arrows) {
    apply(ControllerMode::Wheel, arrows);
    controlType = Wheel;
  } else if (controlType == Wheel) {
    apply(ControllerMode::Buttons, steering);
    controlType = Arrows;
  } else {
    return;
  }
  // Reached only after a real switch; a controlType that is neither Arrows nor Wheel returns above
  // and leaves the stored value alone.
  world().prefs().setInt(keys::kSteeringInput, controlType);
}

void ChangeControls::apply(int mode, const std::string& icon) {
  // The mode is set before the button is looked up, so a missing Image costs only the picture and
  // steering still changes.
  ControllerMode::setMobileController(mode);
  hv::Image* image = controlChanger ? controlChanger->object().getComponent<hv::Image>() : nullptr;
  if (image)
    image->sprite = icon;
  else
    logContentFault("ChangeControls.controlChanger has no button with an Image");
}

const hv::TypeInfo& ChangeControls::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<ChangeControls>("ChangeControls")
                                       .field("controlChanger", &ChangeControls::controlChanger)
                                       .field("arrows", &ChangeControls::arrows)
                                       .field("steering", &ChangeControls::steering)
                                       .method("ChangeControlsBtn", &ChangeControls::ChangeControlsBtn)
                                       .build();
  return info;
}

// ---------------------------------------------------------------- GearSlider

namespace {
constexpr float kDriveEnd = 0.25f;
constexpr float kReverseStart = 0.75f;
}  // namespace

void GearSlider::ValueChanged() {
  if (!sb) {
    logContentFault("GearSlider.sb is empty");
    return;
  }
  const float v = sb->value();
  // Both limits belong to the end zones, not the gap. That is what ends the repeat: the snapped
  // value 0.25 lands here and 0.75 in the last branch, so neither is snapped again.
  if (v >= 0.0f && v <= kDriveEnd) {
    once = true;
    off_all();
    setActive(D.get(), true);
  } else if (v > kDriveEnd && v < kReverseStart) {
    // The new value fires the change event again; that call shows the indicator.
    const bool toReverse = once;
    // Flipped so that the next value in the gap goes the other way. From drive `once` is true:
    // dragging to 0.4 snaps to 0.75 and clears it, and dragging back to 0.6 then snaps to 0.25.
    once = !toReverse;
    sb->setValue(toReverse ? kReverseStart : kDriveEnd);
  } else {
    off_all();
    setActive(R.get(), true);
  }
}

void GearSlider::off_all() {
  // P is only turned off in this class, so it does not come back once a gear has been shown.
  setActive(P.get(), false);
  setActive(D.get(), false);
  setActive(R.get(), false);
}

const hv::TypeInfo& GearSlider::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<GearSlider>("GearSlider")
                                       .field("sb", &GearSlider::sb)
                                       .field("D", &GearSlider::D)
                                       .field("R", &GearSlider::R)
                                       .field("P", &GearSlider::P)
                                       .field("once", &GearSlider::once)
                                       .method("ValueChanged", &GearSlider::ValueChanged)
                                       .method("off_all", &GearSlider::off_all)
                                       .build();
  return info;
}

// ---------------------------------------------------------------- HANDBREAK

void HANDBREAK::onCreate() {
  // Read once, so UIScript must already exist and have its tractor chosen; a later change of
  // selection is not followed here.
  if (UIScript* ui = UIScript::instance())
    playerCar = ui->selectedTractor();
  else
    logContentFault("HANDBREAK needs the level controller (UIScript) for its tractor");
}

// With no tractor, or one without a CarController, the brake counts as released.
bool HANDBREAK::carHandbrake() const {
  const auto* car = playerCar ? playerCar->getComponent<hv::vehicle::CarController>() : nullptr;
  return car && car->input().handbrake;
}

void HANDBREAK::freeze(bool on) { setBodyKinematic(playerCar.get(), on); }

// Only the moments a source takes or lets go of the brake touch the body, so a
// freeze from elsewhere stands until the brake is used.
void HANDBREAK::onUpdate() {
  const bool now = carHandbrake();
  if (now == carHeld_) return;
  // Remembered even when the pointer keeps the body frozen, because pointer_up relies on it. If
  // the car's brake ends while the pointer is down, nothing moves yet; pointer_up then finds
  // carHeld_ false and unfreezes.
  carHeld_ = now;
  if (now)
    freeze(true);
  else if (!pointerHeld_)
    freeze(false);
}

void HANDBREAK::pointer_down() {
  pointerHeld_ = true;
  freeze(true);
}

void HANDBREAK::pointer_up() {
  pointerHeld_ = false;
  // The car's handbrake may still be on; in that case onUpdate unfreezes the body when that input
  // ends.
  if (!carHeld_) freeze(false);
}

// Hidden while held, no release would reach it: let go, as the package's controls do.
void HANDBREAK::onDisable() {
  // Taken before the flags are cleared, since the body is released only if this control was
  // holding it. If the car's handbrake is still on when updates resume, onUpdate sees it as a new
  // press and freezes again.
  const bool wasHeld = held();
  pointerHeld_ = carHeld_ = false;
  if (wasHeld) freeze(false);
}

const hv::TypeInfo& HANDBREAK::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<HANDBREAK>("HANDBREAK")
                                       .field("playerCar", &HANDBREAK::playerCar)
                                       .method("pointer_down", &HANDBREAK::pointer_down)
                                       .method("pointer_up", &HANDBREAK::pointer_up)
                                       .build();
  return info;
}

}  // namespace harvona
