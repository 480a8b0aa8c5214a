/*
 * Produces output frames by stepping through the source at the current rate, blending between
 * neighbours and wrapping or falling silent at the end.
 */
#include "engine/audio/pitch_resampler.h"

#include <cmath>
#include <cstring>

namespace hv {

// With channels below 1 the sound has no frames, so fill() writes silence and never reads samples.
PitchResampler::PitchResampler(const int16_t* samples, size_t frames, int channels, bool loop)
    : samples_(samples), frames_(channels > 0 ? frames : 0), channels_(channels > 0 ? channels : 1), loop_(loop) {}

void PitchResampler::fill(int16_t* out, size_t count) {
  const double step = rate();
  const double end = static_cast<double>(frames_);
  for (size_t f = 0; f < count; ++f) {
    if (position_ >= end) {
      if (!loop_ || frames_ == 0) {
        std::memset(out + f * channels_, 0, (count - f) * channels_ * sizeof(int16_t));
        ended_.store(true, std::memory_order_relaxed);
        return;
      }
      // Keeps the fraction: 100.5 in a 100-frame loop goes on at 0.5.
      position_ = std::fmod(position_, end);
    }
    const size_t i = static_cast<size_t>(position_);
    // The frame after the last is the first again for a loop.
    const size_t j = i + 1 < frames_ ? i + 1 : (loop_ ? 0 : i);
    // At position 2.25, neighbouring sample values 100 and 200 blend to 125.
    const float t = static_cast<float>(position_ - static_cast<double>(i));
    for (int c = 0; c < channels_; ++c) {
      const float a = samples_[i * channels_ + c], b = samples_[j * channels_ + c];
      out[f * channels_ + c] = static_cast<int16_t>(std::lround(a + (b - a) * t));
    }
    position_ += step;
  }
}

}  // namespace hv
