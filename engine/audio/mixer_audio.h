#pragma once
// Sound through SDL_mixer: each playing AudioSource holds one mixer channel.
// Clips are "sounds/<clip>.wav" from the world's resources, loaded on first use
// and kept. Each late frame the channels follow their sources: the effective
// volume (own × listener, 0 when muted), a stop or a destroyed source frees the
// channel, and the listener's pause pauses every channel until it is lifted.
//
// Without a device (none present, driver refused) the system warns once and
// stays silent; the sources behave the same, so the game runs the same.
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/ref.h"

struct Mix_Chunk;

namespace hv {

class MixerAudioSystem : public AudioSystem {
public:
  // Opens the audio device; see isOpen().
  explicit MixerAudioSystem(World& world);
  ~MixerAudioSystem() override;
  MixerAudioSystem(const MixerAudioSystem&) = delete;
  MixerAudioSystem& operator=(const MixerAudioSystem&) = delete;

  bool isOpen() const { return open_; }

  void play(AudioSource& source) override;
  void stop(AudioSource& source) override;
  float clipLength(const std::string& clip) override;
  void lateFrame(World& world) override;

  // The mixer channel the source plays on, -1 when it holds none.
  int channelOf(const AudioSource& source) const;

private:
  Mix_Chunk* chunk(const std::string& clip);
  void applyVolume(int channel, const AudioSource& source);

  World& world_;
  bool open_ = false;
  bool paused_ = false;
  int outputRate_ = 0;
  std::map<std::string, Mix_Chunk*> chunks_;  // null for a clip that failed: warned once
  std::vector<Ref<AudioSource>> channels_;    // index = mixer channel
};

// Adds a MixerAudioSystem to the world (or returns the one it has).
MixerAudioSystem& installMixerAudio(World& world);

}  // namespace hv
