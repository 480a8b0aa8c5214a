#pragma once
// The sound system of a world that plays nothing aloud (a driven run): it keeps
// the latest starts, so a program driving the game can tell what would be heard,
// and at what volume. Sources behave as without a system.
#include <cstdint>
#include <deque>
#include <string>

#include "engine/audio/audio_source.h"

namespace hv {

class SoundLog : public AudioSystem {
public:
  static constexpr size_t kKept = 512;  // older starts are forgotten

  struct Start {
    uint64_t seq = 0;  // counts every start since the log began, forgotten ones included
    uint64_t frame = 0;
    double realTime = 0.0;
    std::string clip;
    std::string path;     // of the source's object
    float volume = 0.0f;  // effective: 0 is a start nobody hears
    bool loop = false;
  };

  explicit SoundLog(World& world) : world_(world) {}

  void play(AudioSource& source) override;
  void stop(AudioSource&) override {}

  // Starts from `since` on (by seq), oldest first.
  std::deque<Start> since(uint64_t since) const;
  uint64_t nextSeq() const { return next_; }

private:
  World& world_;
  std::deque<Start> starts_;
  uint64_t next_ = 0;
};

// Adds a SoundLog to a world without a sound system; null when the world already
// has one (it plays aloud instead).
SoundLog* installSoundLog(World& world);

}  // namespace hv
