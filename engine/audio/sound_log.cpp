/*
 * Records each start as a numbered entry in a bounded queue instead of playing it, and lets
 * callers read from a given number on.
 */
#include "engine/audio/sound_log.h"

#include <memory>

namespace hv {

void SoundLog::play(AudioSource& source) {
  starts_.push_back({next_++, world_.time.frameCount, world_.time.unscaledTime, source.clip, source.object().path(),
                     source.effectiveVolume(), source.loop});
  // After 513 starts, seq 0 is gone and 1 is the oldest.
  if (starts_.size() > kKept) starts_.pop_front();
}

std::deque<SoundLog::Start> SoundLog::since(uint64_t since) const {
  std::deque<Start> out;
  for (const Start& s : starts_)
    if (s.seq >= since) out.push_back(s);
  return out;
}

SoundLog* installSoundLog(World& world) {
  if (auto* log = world.system<SoundLog>()) return log;
  if (world.system<AudioSystem>()) return nullptr;
  return &static_cast<SoundLog&>(world.addSystem(std::make_unique<SoundLog>(world)));
}

}  // namespace hv
