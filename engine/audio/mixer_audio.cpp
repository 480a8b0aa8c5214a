#include "engine/audio/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace hv {

namespace {

constexpr int kInitialChannels = 16;
constexpr int kMaxChannels = 256;  // beyond this a new sound is dropped, not the device

}  // namespace

MixerAudioSystem::MixerAudioSystem(World& world) : world_(world) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    logWarning(std::string("sound is off: no audio device (") + SDL_GetError() + ")");
    return;
  }
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    logWarning(std::string("sound is off: the audio device did not open (") + Mix_GetError() + ")");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  Mix_AllocateChannels(kInitialChannels);
  channels_.resize(kInitialChannels);
  Uint16 format = 0;
  int outChannels = 0;
  Mix_QuerySpec(&outputRate_, &format, &outChannels);
}

MixerAudioSystem::~MixerAudioSystem() {
  if (!open_) return;
  Mix_HaltChannel(-1);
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
    logWarning("an audio source has no clip");
  } else if (auto path = world_.resources.resolve(name)) {
    c = Mix_LoadWAV(path->string().c_str());
    if (!c) logWarning("sound clip '" + clip + "' does not load: " + Mix_GetError());
  } else {
    logWarning("sound clip '" + clip + "' not found (" + name + ")");
  }
  chunks_.emplace(clip, c);
  return c;
}

void MixerAudioSystem::applyVolume(int channel, const AudioSource& source) {
  float v = std::clamp(source.effectiveVolume(), 0.0f, 1.0f);
  Mix_Volume(channel, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

int MixerAudioSystem::channelOf(const AudioSource& source) const {
  for (size_t i = 0; i < channels_.size(); ++i)
    if (channels_[i].get() == &source) return static_cast<int>(i);
  return -1;
}

void MixerAudioSystem::play(AudioSource& source) {
  if (!open_) return;
  Mix_Chunk* c = chunk(source.clip);
  if (!c) return;
  // Playing again restarts rather than layering a second copy.
  if (int old = channelOf(source); old >= 0) {
    Mix_HaltChannel(old);
    channels_[old].reset();
  }
  int ch = -1;
  for (size_t i = 0; i < channels_.size() && ch < 0; ++i)
    if (!channels_[i] && !Mix_Playing(static_cast<int>(i))) ch = static_cast<int>(i);
  if (ch < 0) {
    int n = static_cast<int>(channels_.size());
    if (n >= kMaxChannels) {
      logWarning("too many sounds at once; '" + source.clip + "' is dropped");
      return;
    }
    ch = n;
    n = std::min(n * 2, kMaxChannels);
    Mix_AllocateChannels(n);
    channels_.resize(n);
  }
  // The volume is set before the first sample is mixed.
  applyVolume(ch, source);
  if (Mix_PlayChannel(ch, c, source.loop ? -1 : 0) < 0) {
    logWarning("sound clip '" + source.clip + "' does not play: " + Mix_GetError());
    return;
  }
  if (paused_) Mix_Pause(ch);
  channels_[ch] = Ref<AudioSource>(source);
}

void MixerAudioSystem::stop(AudioSource& source) {
  int ch = channelOf(source);
  if (ch < 0) return;
  Mix_HaltChannel(ch);
  channels_[ch].reset();
}

float MixerAudioSystem::clipLength(const std::string& clip) {
  if (!open_ || outputRate_ <= 0) return 0.0f;
  Mix_Chunk* c = chunk(clip);
  if (!c) return 0.0f;
  int rate = 0, outChannels = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&rate, &format, &outChannels) || outChannels <= 0) return 0.0f;
  const int bytesPerFrame = SDL_AUDIO_BITSIZE(format) / 8 * outChannels;
  return static_cast<float>(c->alen) / static_cast<float>(bytesPerFrame * rate);
}

void MixerAudioSystem::lateFrame(World& world) {
  if (!open_) return;
  if (world.listener.pause != paused_) {
    paused_ = world.listener.pause;
    if (paused_)
      Mix_Pause(-1);
    else
      Mix_Resume(-1);
  }
  for (size_t i = 0; i < channels_.size(); ++i) {
    const int ch = static_cast<int>(i);
    AudioSource* s = channels_[i].get();
    if (!s) {
      // The source was destroyed without a stop reaching us.
      if (Mix_Playing(ch)) Mix_HaltChannel(ch);
      channels_[i].reset();
      continue;
    }
    if (!s->isPlaying() || !Mix_Playing(ch)) {
      Mix_HaltChannel(ch);
      channels_[i].reset();
      continue;
    }
    applyVolume(ch, *s);
  }
}

MixerAudioSystem& installMixerAudio(World& world) {
  if (auto* s = world.system<MixerAudioSystem>()) return *s;
  return static_cast<MixerAudioSystem&>(world.addSystem(std::make_unique<MixerAudioSystem>(world)));
}

}  // namespace hv
