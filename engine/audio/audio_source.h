#pragma once
// A sound on an object. What is heard goes through an AudioSystem when the world
// has one; without one (headless runs, tests) the source keeps its state and
// counts its plays, and nothing is heard.
#include <string>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace hv {

class AudioSource;

class AudioSystem : public System {
public:
  virtual void play(AudioSource& source) = 0;
  virtual void stop(AudioSource& source) = 0;
  // Seconds of the clip, 0 when unknown.
  virtual float clipLength(const std::string& clip) { return 0.0f; }
};

class AudioSource : public Component {
  HV_TYPE(AudioSource, Component)
public:
  std::string clip;  // resource name under sounds/
  float volume = 1.0f;
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;

  void play();
  void stop();
  bool isPlaying() const { return playing_; }
  int playCount() const { return playCount_; }
  // What the mixer applies: own volume times the listener's, 0 when muted or paused.
  float effectiveVolume() const;

  void onEnable() override;
  void onDisable() override;

private:
  bool playing_ = false;
  int playCount_ = 0;
};

}  // namespace hv
