#pragma once
#include <cstdint>

namespace hv {

// Frame clock. Game time advances by dt * timeScale, real time by dt; a headless
// run steps a fixed dt, so it is deterministic.
struct Time {
  float timeScale = 1.0f;
  float deltaTime = 0.0f;          // scaled
  float unscaledDeltaTime = 0.0f;
  double time = 0.0;               // game time since start
  double unscaledTime = 0.0;       // real time since start
  uint64_t frameCount = 0;
  float fixedDeltaTime = 0.02f;    // game time per physics step
  float maximumDeltaTime = 1.0f / 3.0f;  // bounds the physics catch-up per frame
  double fixedTime = 0.0;
  bool inFixedStep = false;
};

// Waits on game time compare with this slack so 12 frames of 1/60 s reach 0.2 s.
inline constexpr double kTimeEpsilon = 1e-7;

}  // namespace hv
