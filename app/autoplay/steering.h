#pragma once
// Driving with the keys alone: steering is all or nothing per frame, so the keys
// are pulsed until the wheels stand where the aim asks; the pedal keys keep a
// wanted speed. A tractor that has not moved for a while backs off and tries again.
#include <glm/glm.hpp>

#include "app/autoplay/hands.h"
#include "app/autoplay/sight.h"

namespace harvona::autoplay {

class Steering {
public:
  // Steer towards `aim` at `kmh` (negative backs up, aiming the tail at it);
  // waits while `blocked` (a car in the way).
  void drive(Hands& hands, const Pose& pose, glm::vec3 aim, float kmh, float dt, bool blocked = false);
  // Brake to a standstill and keep still.
  void stop(Hands& hands, const Pose& pose);
  // Steer value -1..1 for the wheels and the pedal keys for the speed.
  static void steerKeys(Hands& hands, const Pose& pose, float wanted);
  static void speedKeys(Hands& hands, const Pose& pose, float kmh);

private:
  float stuckFor_ = 0.0f;
  float backingOff_ = 0.0f;
  float waited_ = 0.0f;
  float clock_ = 0.0f;
  float lastStuck_ = -1e9f;
  int tries_ = 0;
  float backOffSteer_ = 0.0f;
  float goFirst_ = 0.0f;
};

// Cruising speed for an aim `angle` radians off the heading: slower the more it turns.
float cornerSpeed(float cruiseKmh, float angle, float slowestKmh);

}  // namespace harvona::autoplay
