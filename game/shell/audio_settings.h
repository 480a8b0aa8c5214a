#pragma once
// The audio settings: two volume bars (master sound and music) with plus and
// minus buttons, shared by the main menu's settings panel and the level's
// settings dialog, and a button that plays a sound while held.
#include "engine/audio/audio_source.h"
#include "engine/core/type.h"
#include "engine/ui/graphic.h"

namespace harvona {

// A level moved by one step: the bar holds it in 0..1, and a level within a hair of
// an end is that end, so five steps of 0.2 in single precision land on 0 and 1.
float stepVolume(float level, float delta);

// Base of every screen with the two bars. The stored levels are read once when the
// screen is created and mirrored from the bars every frame.
class VolumeSettings : public hv::Component {
  HV_TYPE(VolumeSettings, hv::Component)
public:
  static constexpr float kStep = 0.2f;

  hv::Ref<hv::Image> soundB;        // master volume, fill 0..1
  hv::Ref<hv::Image> musicB;        // music volume, fill 0..1
  hv::Ref<hv::AudioSource> music;   // taken from the "AudioSource" object on creation

  void IncSound();
  void DecSound();
  void IncMusic();
  void DecMusic();

protected:
  // Takes the music source and sets the bars from "Volume" and "Music".
  void loadLevels();
  // Listener volume, then music volume, then both levels into the store.
  void applyAndSave();
};

// The level's settings dialog.
class Sensitivity : public VolumeSettings {
  HV_TYPE(Sensitivity, VolumeSettings)
public:
  void onCreate() override;
  void onUpdate() override;
};

// Plays `obj`'s audio source while its button is held.
class Sound : public hv::Component {
  HV_TYPE(Sound, hv::Component)
public:
  hv::Ref<hv::SceneObject> obj;

  void OnPressed();
  void OnReleased();

private:
  hv::AudioSource* source() const;
};

}  // namespace harvona
