#pragma once
// Sound through SDL_mixer: each playing AudioSource holds one mixer channel.
// Clips are "sounds/<clip>.wav" from the world's resources, loaded on first use
// and kept. Each late frame the channels follow their sources: the effective
// volume (own × listener, 0 when muted), a stop or a destroyed source frees the
// channel, a non-looping sound that has played out finishes its source, and the
// listener's pause pauses every channel but those of sources that play through it
// (ignoreListenerPause), and a suspension (setSuspended) every channel, until lifted.
//
// Pitch: a looping source (or one started at a pitch other than 1) plays through a
// resampler on its channel that follows the source's pitch every frame without a
// restart; a one-shot started at pitch 1 keeps it.
//
// Without a device (none present, driver refused) the system warns once and
// stays silent; the sources behave the same, so the game runs the same.
#include <map>
#include <memory>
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
  void setSuspended(bool suspended) override;
  void lateFrame(World& world) override;

  bool isSuspended() const { return suspended_; }
  // The rate the source's channel plays at now; 1 for a channel without a resampler, 0 when none.
  float channelPitch(const AudioSource& source) const;

  // The mixer channel the source plays on, -1 when it holds none.
  int channelOf(const AudioSource& source) const;

  struct Resampler;

private:
  struct Slot {
    Ref<AudioSource> source;
    std::unique_ptr<Resampler> resampler;  // read by the audio thread while the channel plays
    Slot();
    Slot(Slot&&) noexcept;
    Slot& operator=(Slot&&) noexcept;
    ~Slot();
  };
  Mix_Chunk* chunk(const std::string& clip);
  void applyVolume(int channel, const AudioSource& source);
  void applyPause();
  // Whether the source's channel waits now: suspended, or the listener's pause holds it.
  bool held(const AudioSource& source) const;
  // Halts the channel first, so the audio thread is done with its resampler.
  void release(int channel);

  World& world_;
  bool open_ = false;
  bool paused_ = false;
  bool suspended_ = false;
  bool canResample_ = false;  // the device takes 16-bit samples
  int outputRate_ = 0;
  int outputChannels_ = 0;
  std::map<std::string, Mix_Chunk*> chunks_;  // null for a clip that failed: warned once
  std::vector<Slot> channels_;                // index = mixer channel
};

// Adds a MixerAudioSystem to the world (or returns the one it has).
MixerAudioSystem& installMixerAudio(World& world);

}  // namespace hv
