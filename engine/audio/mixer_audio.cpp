/*
 * Plays sources through SDL_mixer. play() finds the clip's chunk, takes a free channel, fits a
 * resampler if the pitch needs one and records the source in the slot with the channel's index.
 * lateFrame() then brings each channel in line with its source and releases those that are done.
 * Slots and chunks belong to the game thread, while the mixer's audio thread reads samples and
 * resamplers, so a channel is halted before what it reads is freed.
 */
#include "engine/audio/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/pitch_resampler.h"
#include "engine/core/log.h"

namespace hv {

namespace {

constexpr int kInitialChannels = 16;
constexpr int kMaxChannels = 256;  // beyond this a new sound is dropped, not the device

}  // namespace

// The channel itself plays the chunk endlessly; this effect replaces what it
// mixes with the chunk read at the source's pitch, so the channel's own length
// no longer matters.
struct MixerAudioSystem::Resampler : PitchResampler {
  using PitchResampler::PitchResampler;
  // len is in bytes: 4096 bytes of stereo 16-bit sound are 4096 / 4 = 1024 frames.
  static void effect(int, void* stream, int len, void* self) {
    auto* r = static_cast<Resampler*>(self);
    r->fill(static_cast<int16_t*>(stream), static_cast<size_t>(len) / (sizeof(int16_t) * r->channels()));
  }
};

// Defined here because the header only declares Resampler, and unique_ptr needs the whole type to
// delete it.
MixerAudioSystem::Slot::Slot() = default;
MixerAudioSystem::Slot::Slot(Slot&&) noexcept = default;
MixerAudioSystem::Slot& MixerAudioSystem::Slot::operator=(Slot&&) noexcept = default;
MixerAudioSystem::Slot::~Slot() = default;

MixerAudioSystem::MixerAudioSystem(World& world) : world_(world) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    logWarning(Module::Audio, std::string("sound is off: no audio device (") + SDL_GetError() + ")");
    return;
  }
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    logWarning(Module::Audio, std::string("sound is off: the audio device did not open (") + Mix_GetError() + ")");
    // The destructor does nothing while open_ is false, so the subsystem is given back here.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  Mix_AllocateChannels(kInitialChannels);
  channels_.resize(kInitialChannels);
  Uint16 format = 0;
  Mix_QuerySpec(&outputRate_, &format, &outputChannels_);
  // The resampler reads and writes int16_t in the machine's byte order, so any other format plays
  // without it.
  canResample_ = format == AUDIO_S16SYS && outputChannels_ > 0;
  if (!canResample_) logWarning(Module::Audio, "sound pitch is off: the audio device does not take 16-bit samples");
}

MixerAudioSystem::~MixerAudioSystem() {
  if (!open_) return;
  // Halting comes first so the audio thread reads no chunk or resampler while they are freed; the
  // chunks go before the device closes.
  Mix_HaltChannel(-1);
  channels_.clear();
  for (auto& [name, c] : chunks_)
    if (c) Mix_FreeChunk(c);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudioSystem::chunk(const std::string& clip) {
  auto it = chunks_.find(clip);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* c = nullptr;
  const std::string name = "sounds/" + clip + ".wav";
  if (clip.empty()) {
    logWarning(Module::Audio, "an audio source has no clip");
  } else if (auto path = world_.resources.resolve(name)) {
    c = Mix_LoadWAV(path->string().c_str());
    if (!c) logWarning(Module::Audio, "sound clip '" + clip + "' does not load: " + Mix_GetError());
  } else {
    logWarning(Module::Audio, "sound clip '" + clip + "' not found (" + name + ")");
  }
  chunks_.emplace(clip, c);
  return c;
}

void MixerAudioSystem::applyVolume(int channel, const AudioSource& source) {
  float v = std::clamp(source.effectiveVolume(), 0.0f, 1.0f);
  // Half volume becomes 64 of 128.
  Mix_Volume(channel, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

int MixerAudioSystem::channelOf(const AudioSource& source) const {
  for (size_t i = 0; i < channels_.size(); ++i)
    if (channels_[i].source.get() == &source) return static_cast<int>(i);
  return -1;
}

float MixerAudioSystem::channelPitch(const AudioSource& source) const {
  int ch = channelOf(source);
  if (ch < 0) return 0.0f;
  const Resampler* r = channels_[ch].resampler.get();
  return r ? r->rate() : 1.0f;
}

void MixerAudioSystem::release(int channel) {
  Mix_HaltChannel(channel);
  channels_[channel].source.reset();
  channels_[channel].resampler.reset();
}

void MixerAudioSystem::play(AudioSource& source) {
  if (!open_) return;
  Mix_Chunk* c = chunk(source.clip);
  if (!c) return;
  // Playing again restarts rather than layering a second copy.
  if (int old = channelOf(source); old >= 0) release(old);
  int ch = -1;
  // A slot whose source was destroyed can still be sounding until lateFrame() releases it, so an
  // empty slot alone does not make a channel free.
  for (size_t i = 0; i < channels_.size() && ch < 0; ++i)
    if (!channels_[i].source && !Mix_Playing(static_cast<int>(i))) ch = static_cast<int>(i);
  if (ch < 0) {
    int n = static_cast<int>(channels_.size());
    if (n >= kMaxChannels) {
      logWarning(Module::Audio, "too many sounds at once; '" + source.clip + "' is dropped");
      return;
    }
    ch = n;
    // Doubles from 16 up to 256, and the first added channel is the one used: index 16 when the
    // first 16 are taken. Resamplers live on the heap, so resizing the slots leaves the audio
    // thread's pointers valid.
    n = std::min(n * 2, kMaxChannels);
    Mix_AllocateChannels(n);
    channels_.resize(n);
  }
  Slot& slot = channels_[ch];
  // The volume, like the resampler, is in place before the first sample is mixed.
  applyVolume(ch, source);
  const bool resample = canResample_ && (source.loop || source.effectivePitch() != 1.0f);
  if (resample) {
    // alen is in bytes: 176400 bytes at two channels are 44100 frames.
    auto r = std::make_unique<Resampler>(reinterpret_cast<const int16_t*>(c->abuf),
                                         c->alen / (sizeof(int16_t) * outputChannels_), outputChannels_, source.loop);
    r->setRate(source.effectivePitch());
    if (Mix_RegisterEffect(ch, &Resampler::effect, nullptr, r.get()) == 0) {
      logWarning(Module::Audio, "sound clip '" + source.clip + "' plays without pitch: " + Mix_GetError());
    } else {
      slot.resampler = std::move(r);
    }
  }
  // A resampled one-shot also loops the chunk: at rate 0.25 it lasts four times the chunk's
  // length, so ended() tells when it is over, not the channel.
  if (Mix_PlayChannel(ch, c, source.loop || slot.resampler ? -1 : 0) < 0) {
    logWarning(Module::Audio, "sound clip '" + source.clip + "' does not play: " + Mix_GetError());
    // The effect holds a raw pointer to the resampler, so it is removed before the resampler is
    // freed.
    Mix_UnregisterAllEffects(ch);
    slot.resampler.reset();
    return;
  }
  // A channel starts unpaused, so the hold must follow the start.
  if (held(source)) Mix_Pause(ch);
  slot.source = Ref<AudioSource>(source);
}

void MixerAudioSystem::stop(AudioSource& source) {
  int ch = channelOf(source);
  if (ch >= 0) release(ch);
}

float MixerAudioSystem::clipLength(const std::string& clip) {
  if (!open_ || outputRate_ <= 0) return 0.0f;
  Mix_Chunk* c = chunk(clip);
  if (!c) return 0.0f;
  int rate = 0, outChannels = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&rate, &format, &outChannels) || outChannels <= 0) return 0.0f;
  // Loaded chunks are in the device's format, so its spec gives the length: at 44100 Hz, 16-bit
  // stereo, 352800 bytes / (4 * 44100) = 2 seconds.
  const int bytesPerFrame = SDL_AUDIO_BITSIZE(format) / 8 * outChannels;
  return static_cast<float>(c->alen) / static_cast<float>(bytesPerFrame * rate);
}

void MixerAudioSystem::setSuspended(bool suspended) {
  suspended_ = suspended;
  // No frames run while suspended, so this cannot wait for the late frame.
  applyPause();
}

bool MixerAudioSystem::held(const AudioSource& source) const {
  return suspended_ || (world_.listener.pause && !source.ignoreListenerPause);
}

void MixerAudioSystem::applyPause() {
  if (!open_) return;
  const bool wanted = world_.listener.pause || suspended_;
  // Music is paused or resumed only when the wanted state changes, while channels are compared one
  // by one because sources may differ in ignoreListenerPause.
  if (wanted != paused_) {
    paused_ = wanted;
    if (paused_)
      Mix_PauseMusic();
    else
      Mix_ResumeMusic();
  }
  for (size_t i = 0; i < channels_.size(); ++i) {
    const AudioSource* s = channels_[i].source.get();
    if (!s) continue;
    const int ch = static_cast<int>(i);
    const bool hold = held(*s);
    if (hold && !Mix_Paused(ch))
      Mix_Pause(ch);
    else if (!hold && Mix_Paused(ch))
      Mix_Resume(ch);
  }
}

void MixerAudioSystem::lateFrame(World& world) {
  if (!open_) return;
  applyPause();
  for (size_t i = 0; i < channels_.size(); ++i) {
    const int ch = static_cast<int>(i);
    Slot& slot = channels_[i];
    AudioSource* s = slot.source.get();
    if (!s) {
      // The source was destroyed without a stop reaching us.
      if (Mix_Playing(ch) || slot.resampler) release(ch);
      continue;
    }
    // A paused channel still counts as playing, so a held sound is not taken for one that has
    // played out.
    const bool playedOut = !Mix_Playing(ch) || (slot.resampler && slot.resampler->ended());
    if (!s->isPlaying() || playedOut) {
      release(ch);
      if (playedOut) s->finished();
      continue;
    }
    applyVolume(ch, *s);
    if (slot.resampler) slot.resampler->setRate(s->effectivePitch());
  }
}

MixerAudioSystem& installMixerAudio(World& world) {
  if (auto* s = world.system<MixerAudioSystem>()) return *s;
  return static_cast<MixerAudioSystem&>(world.addSystem(std::make_unique<MixerAudioSystem>(world)));
}

}  // namespace hv
