/*
 * Moves two volume bars in steps and carries their fill to the listener, the music source and the
 * preference store. The bars are the working state: the buttons change a fill, and applyAndSave
 * spreads it on the next update. loadLevels has to come first, or the bars' initial fills would
 * overwrite the stored levels.
 */
#include "game/shell/audio_settings.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"

namespace harvona {

namespace {
// Far below a step, far above the rounding error of a few steps.
constexpr float kEndTolerance = 1e-4f;

void step(hv::Image* bar, float delta) {
  if (bar) bar->setFillAmount(stepVolume(bar->fillAmount(), delta));
}
}  // namespace

// Ends are returned as exactly 0 or 1 because the button handlers compare against those values.
// From 0.9 a step of 0.2 gives 1.1 and returns 1; a tiny remainder after stepping down returns 0,
// so the bar does not need another press to look empty.
float stepVolume(float level, float delta) {
  float next = level + delta;
  if (next < kEndTolerance) return 0.0f;
  if (next > 1.0f - kEndTolerance) return 1.0f;
  return next;
}

// ---------------------------------------------------------------- VolumeSettings

void VolumeSettings::IncSound() {
  playClickSound(world());
  // At a full bar the press still clicks, but the fill stays.
  if (soundB && soundB->fillAmount() < 1.0f) step(soundB.get(), kStep);
}

void VolumeSettings::DecSound() {
  playClickSound(world());
  if (soundB && soundB->fillAmount() > 0.0f) step(soundB.get(), -kStep);
}

void VolumeSettings::IncMusic() {
  playClickSound(world());
  if (musicB && musicB->fillAmount() < 1.0f) step(musicB.get(), kStep);
}

void VolumeSettings::DecMusic() {
  playClickSound(world());
  if (musicB && musicB->fillAmount() > 0.0f) step(musicB.get(), -kStep);
}

void VolumeSettings::loadLevels() {
  // Found by object name. If the object or its audio source is missing, music stays null and
  // applyAndSave skips it.
  hv::SceneObject* musicObject = world().find("AudioSource");
  music = musicObject ? musicObject->getComponent<hv::AudioSource>() : nullptr;
  auto& p = world().prefs();
  if (soundB) soundB->setFillAmount(p.getFloat(keys::kVolume));
  if (musicB) musicB->setFillAmount(p.getFloat(keys::kMusic));
}

void VolumeSettings::applyAndSave() {
  // A missing bar leaves both its live volume and its stored level untouched. A music bar without
  // a source still saves its level.
  if (soundB) world().listener.volume = soundB->fillAmount();
  if (music && musicB) music->volume = musicB->fillAmount();
  auto& p = world().prefs();
  if (soundB) p.setFloat(keys::kVolume, soundB->fillAmount());
  if (musicB) p.setFloat(keys::kMusic, musicB->fillAmount());
}

const hv::TypeInfo& VolumeSettings::staticType() {
  // Built once, on the first call. The strings are independent of the C++ names, so renaming a
  // member does not rename its entry.
  static const hv::TypeInfo info = hv::TypeBuilder<VolumeSettings>("VolumeSettings")
                                       .field("soundB", &VolumeSettings::soundB)
                                       .field("musicB", &VolumeSettings::musicB)
                                       .field("music", &VolumeSettings::music)
                                       .method("IncSound", &VolumeSettings::IncSound)
                                       .method("DecSound", &VolumeSettings::DecSound)
                                       .method("IncMusic", &VolumeSettings::IncMusic)
                                       .method("DecMusic", &VolumeSettings::DecMusic)
                                       .build();
  return info;
}

// ---------------------------------------------------------------- Sensitivity

void Sensitivity::onCreate() { loadLevels(); }

void Sensitivity::onUpdate() { applyAndSave(); }

const hv::TypeInfo& Sensitivity::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<Sensitivity>("Sensitivity").build();
  return info;
}

// ---------------------------------------------------------------- Sound

hv::AudioSource* Sound::source() const { return obj ? obj->getComponent<hv::AudioSource>() : nullptr; }

// The source is looked up afresh on press and on release, so a missing object or component only
// leaves the button silent.
void Sound::OnPressed() {
  if (auto* a = source()) a->play();
}

void Sound::OnReleased() {
  if (auto* a = source()) a->stop();
}

const hv::TypeInfo& Sound::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<Sound>("Sound")
                                       .field("obj", &Sound::obj)
                                       .method("OnPressed", &Sound::OnPressed)
                                       .method("OnReleased", &Sound::OnReleased)
                                       .build();
  return info;
}

}  // namespace harvona
