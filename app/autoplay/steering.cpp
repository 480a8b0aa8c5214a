#include "app/autoplay/steering.h"

#include <algorithm>
#include <cmath>

namespace harvona::autoplay {

namespace {

constexpr float kFullLockAt = 0.45f;  // radians off the aim that ask for full lock
constexpr float kSteerBand = 0.06f;   // close enough to the wanted steer
constexpr float kStuckKmh = 0.8f;
constexpr float kStuckAfter = 2.5f;   // seconds of no progress
constexpr float kBackOffFor = 1.5f;
constexpr float kLongestWait = 4.0f;  // s giving way
constexpr float kSameSpell = 15.0f;   // s between two stucks that count as one spell
constexpr int kMostTries = 3;

}  // namespace

float cornerSpeed(float cruiseKmh, float angle, float slowestKmh) {
  const float share = std::clamp(1.0f - std::abs(angle) / 1.2f, 0.0f, 1.0f);
  return std::max(slowestKmh, cruiseKmh * share);
}

void Steering::steerKeys(Hands& hands, const Pose& pose, float wanted) {
  wanted = std::clamp(wanted, -1.0f, 1.0f);
  const float gap = wanted - pose.steer;
  bool right = false, left = false;
  if (gap > kSteerBand) right = true;
  else if (gap < -kSteerBand) left = true;
  // Within the band: off lets the wheels ease back to centre, so keep the key
  // down while they stand short of a wanted lock.
  else if (wanted > kSteerBand && pose.steer < wanted) right = true;
  else if (wanted < -kSteerBand && pose.steer > wanted) left = true;
  hands.hold(hv::Key::D, right);
  hands.hold(hv::Key::A, left);
}

void Steering::speedKeys(Hands& hands, const Pose& pose, float kmh) {
  const float v = pose.speedKmh;
  bool up = false, down = false;
  // A pedal key against the motion brakes first, so rolling the wrong way takes
  // the key of the way wanted.
  if (kmh > 0.0f) {
    up = v < kmh - 0.3f;
    down = v > kmh + 3.0f;
  } else if (kmh < 0.0f) {
    down = v > kmh + 0.3f;
    up = v < kmh - 3.0f;
  } else {
    down = v > 1.2f;
    up = v < -1.2f;
  }
  hands.hold(hv::Key::W, up);
  hands.hold(hv::Key::S, down);
}

void Steering::drive(Hands& hands, const Pose& pose, glm::vec3 aim, float kmh, float dt, bool blocked) {
  // A car that waits for the tractor waits for ever: after a while go first.
  if (goFirst_ > 0.0f) goFirst_ -= dt;
  if (blocked && goFirst_ <= 0.0f) waited_ += dt;
  if (!blocked) waited_ = 0.0f;
  if (waited_ > kLongestWait) {
    waited_ = 0.0f;
    goFirst_ = kLongestWait;
  }
  if (blocked && goFirst_ <= 0.0f) {
    // Giving way is no reason to back off.
    stuckFor_ = 0.0f;
    steerKeys(hands, pose, 0.0f);
    speedKeys(hands, pose, 0.0f);
    return;
  }
  const bool backward = kmh < 0.0f;
  // Backing up, the aim is taken from the tail and the wheels turn the other way.
  const float angle = bearing(backward ? -pose.forward : pose.forward, aim - pose.position);
  float steer = std::clamp(angle / kFullLockAt, -1.0f, 1.0f);
  if (backward) steer = -steer;

  clock_ += dt;
  if (backingOff_ > 0.0f) {
    backingOff_ -= dt;
    // The wheels turned against the aim swing the nose round for the next try.
    steerKeys(hands, pose, backOffSteer_);
    speedKeys(hands, pose, backward ? 4.0f : -4.0f);
    return;
  }
  if (std::abs(pose.speedKmh) < kStuckKmh && std::abs(kmh) > kStuckKmh) {
    stuckFor_ += dt;
    if (stuckFor_ > kStuckAfter) {
      stuckFor_ = 0.0f;
      // Stuck again soon after: back off further each time.
      tries_ = clock_ - lastStuck_ < kSameSpell ? std::min(tries_ + 1, kMostTries) : 1;
      lastStuck_ = clock_;
      backingOff_ = kBackOffFor * static_cast<float>(tries_);
      backOffSteer_ = tries_ > 1 ? (steer >= 0.0f ? -1.0f : 1.0f) : -steer;
    }
  } else {
    stuckFor_ = 0.0f;
  }
  steerKeys(hands, pose, steer);
  speedKeys(hands, pose, kmh);
}

void Steering::stop(Hands& hands, const Pose& pose) {
  stuckFor_ = backingOff_ = 0.0f;
  steerKeys(hands, pose, 0.0f);
  speedKeys(hands, pose, 0.0f);
}

}  // namespace harvona::autoplay
