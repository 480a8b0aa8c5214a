#pragma once
// The settings beside the volume bars: the sun's shadows, the resolution the 3D
// scene is drawn at and the steering input. Kept in the preferences, applied at
// once and when the app starts.
#include <array>
#include <string>

#include "engine/core/type.h"
#include "engine/ui/graphic.h"

namespace harvona {

// The resolution scales offered, in percent of the frame's width and height, in
// the order a press moves through them: from the sharpest down.
inline constexpr std::array<int, 3> kResolutionScales{100, 75, 50};

// At start-up, before the first scene: what the preferences hold. A value no
// choice stands for is one warning line, and the default holds.
void applyStoredSettings(hv::World& world);
// Whether the player has chosen shadows; until then the machine's default stands.
bool shadowsChosen(hv::World& world);

// Each applies at once and saves.
void chooseShadows(hv::World& world, bool on);
void chooseResolutionScale(hv::World& world, int percent);
// 0 arrow buttons, 1 steering wheel; a level's driving controls follow at once.
void chooseSteeringInput(hv::World& world, int controlType);

// The offered scale nearest to `percent`.
int nearestResolutionScale(int percent);
// The scale in force, in percent.
int resolutionScale(const hv::World& world);

// The settings panel's rows: one button each, whose label shows the choice in
// force; a press moves to the next choice.
class PlayerSettings : public hv::Component {
  HV_TYPE(PlayerSettings, hv::Component)
public:
  hv::Ref<hv::Text> shadowsValue;     // "On" / "Off"
  hv::Ref<hv::Text> resolutionValue;  // "75%"
  hv::Ref<hv::Text> steeringValue;    // "Arrows" / "Wheel"

  void ToggleShadows();
  void NextResolution();
  void ToggleSteering();

  // Each time the panel opens: the choices may have changed on the other screen.
  void onEnable() override { show(); }

private:
  void show();
};

}  // namespace harvona
