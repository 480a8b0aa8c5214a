/*
 * Keeps the playing state of a sound source and passes starts and stops on to the world's
 * AudioSystem when there is one. Enabling may start a play and disabling ends it. The two
 * effective values combine the source's own settings with the listener or the allowed range, for a
 * back end to read whenever it needs them.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"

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
  // world() is used only while the object still has a world.
  if (object().world())
    if (auto* sys = world().system<AudioSystem>()) sys->stop(*this);
}

float AudioSource::effectiveVolume() const {
  const AudioListener& l = world().listener;
  if (mute || (l.pause && !ignoreListenerPause)) return 0.0f;
  return volume * l.volume;
}

float AudioSource::effectivePitch() const {
  // NaN would pass through clamp unchanged, so it and the infinities give 1; a pitch of 8 gives 4
  // and 0 gives 0.25.
  return std::isfinite(pitch) ? std::clamp(pitch, kMinPitch, kMaxPitch) : 1.0f;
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
                                   .field("pitch", &AudioSource::pitch)
                                   .field("ignoreListenerPause", &AudioSource::ignoreListenerPause)
                                   .method("Play", &AudioSource::play)
                                   .method("Stop", &AudioSource::stop)
                                   .build();
  return info;
}

}  // namespace hv
