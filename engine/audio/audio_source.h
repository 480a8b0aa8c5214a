#pragma once
// A sound on an object. What is heard goes through an AudioSystem when the world
// has one; without one (headless runs, tests) the source keeps its state and
// counts its plays, and nothing is heard. A back end that hears a non-looping
// sound end tells the source (finished), which then no longer plays.
#include <string>

#include "engine/core/type.h"
#include "engine/core/world.h"

namespace hv {

class AudioSource;

class AudioSystem : public System {
public:
  virtual void play(AudioSource& source) = 0;
  virtual void stop(AudioSource& source) = 0;
  // Seconds of the clip, 0 when unknown.
  virtual float clipLength(const std::string& clip) { return 0.0f; }
  // Holds every sound where it is (the window is minimised) until lifted; apart
  // from the listener's pause, which the game sets.
  virtual void setSuspended(bool suspended) {}
};

class AudioSource : public Component {
  HV_TYPE(AudioSource, Component)
public:
  std::string clip;  // resource name under sounds/
  float volume = 1.0f;
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;
  float pitch = 1.0f;  // playback rate: 2 is an octave up and twice as fast
  // Heard through the listener's pause (a dialog's own sounds, played as it stops
  // the game); the listener's volume and a suspension still hold it.
  bool ignoreListenerPause = false;

  void play();
  void stop();
  bool isPlaying() const { return playing_; }
  int playCount() const { return playCount_; }
  // What the mixer applies: own volume times the listener's, 0 when muted or paused
  // (unless the source plays through the pause).
  float effectiveVolume() const;
  // The playback rate a back end applies: within kMinPitch..kMaxPitch, 1 when not a number.
  float effectivePitch() const;
  static constexpr float kMinPitch = 0.25f;
  static constexpr float kMaxPitch = 4.0f;
  // The back end's word that a non-looping play has ended.
  void finished() { playing_ = false; }

  void onEnable() override;
  void onDisable() override;

private:
  bool playing_ = false;
  int playCount_ = 0;
};

}  // namespace hv
