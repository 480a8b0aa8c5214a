/*
 * Projects the tractor onto the current leg in the ground plane and aims ahead of that foot;
 * `leg_` just moves forward, so a finished leg is not taken up again.
 */
#include "app/autoplay/path.h"

#include <algorithm>

namespace harvona::autoplay {

namespace {

glm::vec2 flat(glm::vec3 v) { return {v.x, v.z}; }

}  // namespace

glm::vec3 Path::heading() const {
  if (done()) return {0.0f, 0.0f, 1.0f};
  const glm::vec2 d = flat(points_[leg_ + 1] - points_[leg_]);
  const float n = glm::length(d);
  return n > 1e-6f ? glm::vec3(d.x / n, 0.0f, d.y / n) : glm::vec3(0.0f, 0.0f, 1.0f);
}

glm::vec3 Path::aim(glm::vec3 at, float lookahead) {
  while (!done()) {
    const glm::vec2 a = flat(points_[leg_]), b = flat(points_[leg_ + 1]);
    const glm::vec2 ab = b - a;
    const float len = glm::length(ab);
    const float along = len > 1e-6f ? glm::dot(flat(at) - a, ab) / len : 0.0f;
    // A leg counts as passed half a metre before its end: on a 10 m leg, 9.5 along moves on. A leg
    // of no length compares 0 with -0.5 and is skipped at once.
    if (along < len - 0.5f) {
      const float t = std::min(along + lookahead, len) / std::max(len, 1e-6f);
      glm::vec2 p = a + ab * std::max(t, 0.0f);
      // Short of the leg's end, the aim runs on past it so the heading holds.
      if (along + lookahead > len) p = b + (ab / std::max(len, 1e-6f)) * (along + lookahead - len);
      return {p.x, at.y, p.y};
    }
    ++leg_;
  }
  return points_.empty() ? at : points_.back();
}

}  // namespace harvona::autoplay
