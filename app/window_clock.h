#pragma once
// Game time per frame from the wall clock: the time since the last frame, held to
// kMaxStep so that a stall (a slow load, a dragged window) is no leap in the game.
// After the loop has stood still (minimised) it restarts, so the time away is not
// counted at all.
#include <algorithm>
#include <chrono>

namespace harvona {

class FrameClock {
public:
  using Clock = std::chrono::steady_clock;
  static constexpr float kMaxStep = 0.1f;  // seconds

  explicit FrameClock(Clock::time_point start) : last_(start) {}

  // Seconds since the last tick (or restart), within 0..kMaxStep.
  float tick(Clock::time_point now) {
    const float dt = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    return std::clamp(dt, 0.0f, kMaxStep);
  }
  void restart(Clock::time_point now) { last_ = now; }

private:
  Clock::time_point last_;
};

}  // namespace harvona
