#include "engine/audio/audio_source.h"

namespace hv {

void AudioSource::play() {
  // A disabled source or one on an inactive object stays silent.
  if (!isActiveAndEnabled()) return;
  playing_ = true;
  ++playCount_;
  if (auto* sys = world().system<AudioSystem>()) sys->play(*this);
}

void AudioSource::stop() {
  if (!playing_) return;
  playing_ = false;
  if (object().world())
    if (auto* sys = world().system<AudioSystem>()) sys->stop(*this);
}

float AudioSource::effectiveVolume() const {
  const AudioListener& l = world().listener;
  if (mute || l.pause) return 0.0f;
  return volume * l.volume;
}

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

const TypeInfo& AudioSource::staticType() {
  static const TypeInfo info = TypeBuilder<AudioSource>("AudioSource")
                                   .field("clip", &AudioSource::clip)
                                   .field("volume", &AudioSource::volume)
                                   .field("loop", &AudioSource::loop)
                                   .field("playOnAwake", &AudioSource::playOnAwake)
                                   .field("mute", &AudioSource::mute)
                                   .method("Play", &AudioSource::play)
                                   .method("Stop", &AudioSource::stop)
                                   .build();
  return info;
}

}  // namespace hv
