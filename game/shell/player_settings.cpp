/*
 * Keeps three player choices in step between their live values and the preferences.
 * applyStoredSettings carries stored values to the live ones, and the choose functions write both.
 * The panel's buttons work from the live value: they pick the next choice, pass it to a choose
 * function and then refresh the labels through show.
 */
#include "game/shell/player_settings.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "game/level/driving_controls.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"

namespace harvona {

namespace {

// An exact match, used for stored values; choices made in play are rounded to the nearest scale
// instead.
bool isOffered(int percent) {
  for (int s : kResolutionScales)
    if (s == percent) return true;
  return false;
}

void applyResolutionScale(hv::World& world, int percent) {
  world.graphics.sceneScale = static_cast<float>(percent) / 100.0f;
}

}  // namespace

// Starts from 50 and moves only to a strictly nearer scale. For 70 the distance is 20 at first,
// 100 is 30 away and loses, and 75 is 5 away and wins. Values beyond the ends give 50 or 100.
int nearestResolutionScale(int percent) {
  int best = kResolutionScales.back();
  for (int s : kResolutionScales)
    if (std::abs(static_cast<long>(s) - percent) < std::abs(static_cast<long>(best) - percent)) best = s;
  return best;
}

int resolutionScale(const hv::World& world) {
  // Scales above 1 are capped before rounding, so 1.5 reads as 100, while 0.7 becomes 70 and then
  // 75. A value that is not finite reads as 100, because lround has no meaningful result for it.
  const float s = world.graphics.sceneScale;
  return std::isfinite(s) ? nearestResolutionScale(static_cast<int>(std::lround(std::min(s, 1.0f) * 100.0f))) : 100;
}

void applyStoredSettings(hv::World& world) {
  auto& p = world.prefs();
  // Without the hasKey test, a setting not yet chosen would be read as a choice and replace the
  // default.
  if (p.hasKey(keys::kShadows)) world.graphics.shadows = p.getInt(keys::kShadows) != 0;
  if (p.hasKey(keys::kResolutionScale)) {
    const int stored = p.getInt(keys::kResolutionScale);
    // A stored 80 becomes 100 here, not the nearer 75. The store is not corrected, so the warning
    // returns at the next start until the player chooses again.
    const int scale = isOffered(stored) ? stored : 100;
    if (scale != stored)
      hv::logWarning("the stored resolution scale " + std::to_string(stored) + "% is not offered; 100% is used");
    applyResolutionScale(world, scale);
  }
  if (p.hasKey(keys::kSteeringInput)) {
    const int stored = p.getInt(keys::kSteeringInput);
    if (stored == ChangeControls::Arrows || stored == ChangeControls::Wheel)
      ChangeControls::controlType = stored;
    else
      hv::logWarning("the stored steering input " + std::to_string(stored) + " is none; arrow buttons are used");
  }
}

// Tests that the key exists, not its value: shadows switched off are a choice too.
bool shadowsChosen(hv::World& world) { return world.prefs().hasKey(keys::kShadows); }

void chooseShadows(hv::World& world, bool on) {
  world.graphics.shadows = on;
  world.prefs().setInt(keys::kShadows, on ? 1 : 0);
}

void chooseResolutionScale(hv::World& world, int percent) {
  // Rounded before saving, so the stored number is one that applyStoredSettings accepts at the
  // next start.
  const int scale = nearestResolutionScale(percent);
  applyResolutionScale(world, scale);
  world.prefs().setInt(keys::kResolutionScale, scale);
}

void chooseSteeringInput(hv::World& world, int controlType) {
  // Any other number is dropped before it reaches the live value or the store.
  if (controlType != ChangeControls::Arrows && controlType != ChangeControls::Wheel) return;
  // Set before the walk over the objects, because applyChoice takes no argument and the choice has
  // to be in place by then.
  ChangeControls::controlType = controlType;
  world.prefs().setInt(keys::kSteeringInput, controlType);
  // A switch not yet created picks the choice up when it is; hidden ones too,
  // so the HUD shows it when it comes back.
  world.forEachObject([](hv::SceneObject& o) {
    // The type is tested first because static_cast checks nothing itself. The loop goes on after a
    // match, so several switches on one object are all updated.
    for (auto& c : o.components())
      if (c->type().isA(ChangeControls::staticType())) static_cast<ChangeControls*>(c.get())->applyChoice();
  }, true);
}

// ---------------------------------------------------------------- PlayerSettings

void PlayerSettings::ToggleShadows() {
  playClickSound(world());
  // Flips the live value, so the first press turns away from the machine's default even when
  // nothing is stored yet.
  chooseShadows(world(), !world().graphics.shadows);
  show();
}

void PlayerSettings::NextResolution() {
  playClickSound(world());
  const int now = resolutionScale(world());
  // resolutionScale returns an offered scale, so the loop finds a match and this start value is
  // replaced. The modulo closes the circle: 100 leads to 75, 75 to 50, and 50, at index 2, to (2 +
  // 1) % 3 = 0, which is 100.
  int next = kResolutionScales.front();
  for (size_t i = 0; i < kResolutionScales.size(); ++i)
    if (kResolutionScales[i] == now) next = kResolutionScales[(i + 1) % kResolutionScales.size()];
  chooseResolutionScale(world(), next);
  show();
}

void PlayerSettings::ToggleSteering() {
  playClickSound(world());
  chooseSteeringInput(world(),
                      ChangeControls::controlType == ChangeControls::Wheel ? ChangeControls::Arrows : ChangeControls::Wheel);
  show();
}

// Reads the live values, so the labels show what was really applied after rounding. A missing
// label is skipped.
void PlayerSettings::show() {
  if (shadowsValue) shadowsValue->text = world().graphics.shadows ? "On" : "Off";
  if (resolutionValue) resolutionValue->text = std::to_string(resolutionScale(world())) + "%";
  if (steeringValue) steeringValue->text = ChangeControls::controlType == ChangeControls::Wheel ? "Wheel" : "Arrows";
}

const hv::TypeInfo& PlayerSettings::staticType() {
  // Names the three labels and the three button handlers; show is left out, as it is called from
  // code alone.
  static const hv::TypeInfo info = hv::TypeBuilder<PlayerSettings>("PlayerSettings")
                                       .field("shadowsValue", &PlayerSettings::shadowsValue)
                                       .field("resolutionValue", &PlayerSettings::resolutionValue)
                                       .field("steeringValue", &PlayerSettings::steeringValue)
                                       .method("ToggleShadows", &PlayerSettings::ToggleShadows)
                                       .method("NextResolution", &PlayerSettings::NextResolution)
                                       .method("ToggleSteering", &PlayerSettings::ToggleSteering)
                                       .build();
  return info;
}

}  // namespace harvona
