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
  // How far game time has gone past the last fixed step, as a share of a step
  // (0..1). Moving bodies are drawn that share of the way from their pose of the
  // step before to the last one's: one step behind the physics, but even.
  float fixedAlpha = 0.0f;
  bool inFixedStep = false;
};

// Waits on game time compare with this slack so 12 frames of 1/60 s reach 0.2 s.
inline constexpr double kTimeEpsilon = 1e-7;

}  // namespace hv
