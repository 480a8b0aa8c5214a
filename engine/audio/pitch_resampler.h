#pragma once
// Reads interleaved 16-bit sound at a rate that may change while it plays (2 = an
// octave up, twice as fast), blending neighbouring frames. The mixer runs one per
// pitched channel on the audio thread; the rate may be set from any thread.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace hv {

class PitchResampler {
public:
  // `samples` (frames × channels) must outlive the resampler.
  PitchResampler(const int16_t* samples, size_t frames, int channels, bool loop);

  void setRate(float rate) { rate_.store(rate, std::memory_order_relaxed); }
  float rate() const { return rate_.load(std::memory_order_relaxed); }
  // A sound that does not loop has ended once read past its last frame.
  bool ended() const { return ended_.load(std::memory_order_relaxed); }
  int channels() const { return channels_; }

  // Writes `frames` frames into `out`, silence after the end of a sound that does not loop.
  void fill(int16_t* out, size_t frames);

private:
  const int16_t* samples_;
  size_t frames_;
  int channels_;
  bool loop_;
  double position_ = 0.0;  // in frames; only the reading thread touches it
  std::atomic<float> rate_{1.0f};
  std::atomic<bool> ended_{false};
};

}  // namespace hv
