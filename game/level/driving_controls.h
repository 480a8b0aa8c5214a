#pragma once
// The HUD around the vehicle package's driving controls: the switch between arrow
// buttons and the steering wheel, the two-position gear lever and the hold-to-freeze
// handbrake.
#include <string>

#include "engine/core/type.h"
#include "engine/ui/button.h"
#include "engine/ui/scrollbar.h"

namespace harvona {

// The steering input switch. Every level's HUD starts with the choice in
// `controlType`, which the app reads from the preferences at start-up; a press
// saves it there too.
class ChangeControls : public hv::Component {
  HV_TYPE(ChangeControls, hv::Component)
public:
  enum Type { Arrows = 0, Wheel = 1 };
  static int controlType;

  hv::Ref<hv::Button> controlChanger;  // its Image shows the input a press switches to
  std::string arrows;                  // sprite of the arrow-button input
  std::string steering;                // sprite of the steering-wheel input

  void onCreate() override { applyChoice(); }
  void ChangeControlsBtn();
  // Sets the package's mode and the icon for `controlType`; other values change nothing.
  void applyChoice();

private:
  void apply(int mode, const std::string& icon);
};

// A gear lever made of a scrollbar: drive at 0.25 and below, reverse at 0.75 and
// above; from the middle it snaps to an end. `once` remembers which end: set by
// drive and by the snap to drive, cleared only by the snap to reverse.
class GearSlider : public hv::Component {
  HV_TYPE(GearSlider, hv::Component)
public:
  hv::Ref<hv::Scrollbar> sb;
  hv::Ref<hv::SceneObject> D;
  hv::Ref<hv::SceneObject> R;
  hv::Ref<hv::SceneObject> P;  // only ever hidden
  bool once = false;

  // Also runs on creation: the first activation enables it.
  void onEnable() override { ValueChanged(); }
  void ValueChanged();
  void off_all();
};

// Hold to freeze the selected tractor. The button and the tractor's own handbrake
// input (Space, a pad's handbrake button) hold one brake: the tractor is frozen
// while any of them holds, and freed when the last lets go, whatever froze it.
class HANDBREAK : public hv::Component {
  HV_TYPE(HANDBREAK, hv::Component)
public:
  hv::Ref<hv::SceneObject> playerCar;

  void onCreate() override;
  void onUpdate() override;
  void onDisable() override;
  void pointer_down();
  void pointer_up();

  bool held() const { return pointerHeld_ || carHeld_; }

private:
  // The handbrake input the tractor's controller took in its last step.
  bool carHandbrake() const;
  void freeze(bool on);

  bool pointerHeld_ = false;
  bool carHeld_ = false;
};

}  // namespace harvona
