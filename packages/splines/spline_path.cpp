/*
 * Turns control points into a curve and moves objects along it. SplinePath caches a Spline in its
 * own object's space and applies the object's transform at each query, so moving the object needs
 * no rebuild, while changed points do. SplineFollower keeps a distance in metres; each fixed step
 * advances it by speed, wraps it through the shared spline and sets position and rotation from the
 * sample there.
 */
#include "packages/splines/spline_path.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/body.h"

namespace hv::splines {

// ---------------------------------------------------------------- SplinePath

void SplinePath::rebuild() {
  if (points.size() < 2)
    logError("SplinePath on " + object().name() + ": needs two control points at least, has " +
             std::to_string(points.size()));
  spline_ = Spline(points, closed);
  built_ = true;
}

const Spline& SplinePath::spline() const {
  // Queries may come before the path's own creation (a follower created first).
  if (!built_) {
    spline_ = Spline(points, closed);
    built_ = true;
  }
  return spline_;
}

glm::vec3 SplinePath::pointAt(float distance) const { return transform().transformPoint(spline().pointAt(distance)); }

glm::vec3 SplinePath::tangentAt(float distance) const {
  return glm::normalize(transform().transformDirection(spline().tangentAt(distance)));
}

void SplinePath::sample(float distance, glm::vec3& point, glm::vec3& tangent) const {
  spline().sample(distance, point, tangent);
  // Points take w = 1 and so get the translation; tangents take w = 0 and only turn and scale,
  // which the normalize then evens out.
  const glm::mat4& m = transform().localToWorld();
  point = glm::vec3(m * glm::vec4(point, 1.0f));
  tangent = glm::normalize(glm::vec3(m * glm::vec4(tangent, 0.0f)));
}

const TypeInfo& SplinePath::staticType() {
  static const TypeInfo info = TypeBuilder<SplinePath>("SplinePath")
                                   .field("points", &SplinePath::points)
                                   .field("closed", &SplinePath::closed)
                                   .method("rebuild", &SplinePath::rebuild)
                                   .build();
  return info;
}

// ---------------------------------------------------------------- SplineFollower

bool SplineFollower::arrived() const {
  if (!path || path->spline().closed() || !path->spline().valid()) return false;
  // The end depends on the direction of travel: on a 120 m path it is 120 for a speed of zero or
  // more, and 0 for a negative one.
  const float end = path->spline().length();
  return speed >= 0.0f ? distance >= end : distance <= 0.0f;
}

void SplineFollower::pause(float seconds) {
  paused_ = true;
  // A negative, infinite or NaN time becomes 0, which onFixedUpdate reads as waiting for resume().
  pauseLeft_ = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

void SplineFollower::resume() {
  paused_ = false;
  pauseLeft_ = 0.0f;
}

void SplineFollower::onStart() {
  // Moved by its transform, a dynamic body would be teleported each step and keep
  // falling; a kinematic one is swept, so it pushes and its triggers report.
  if (Body* body = object().getComponent<Body>(); body && !body->isKinematic()) body->setKinematic(true);
  if (!path) logError("SplineFollower on " + object().name() + ": no path");
  // Snaps the object onto the path before its first step.
  place();
}

void SplineFollower::onFixedUpdate() {
  if (!path || !path->spline().valid()) return;
  if (paused_) {
    if (pauseLeft_ <= 0.0f) return;
    pauseLeft_ -= world().time.fixedDeltaTime;
    // The tolerance keeps rounding from repeated subtraction from costing an extra step. The step
    // that ends the pause also moves.
    if (pauseLeft_ > 1e-6f) return;
    resume();
  }
  distance = path->spline().wrap(distance + speed * world().time.fixedDeltaTime);
  place();
}

void SplineFollower::place() {
  if (!path || !path->spline().valid()) return;
  // Wrapped here too, since onStart arrives with a distance nobody has wrapped yet.
  distance = path->spline().wrap(distance);
  glm::vec3 at, forward;
  path->sample(distance, at, forward);
  if (speed < 0.0f) forward = -forward;
  // Level roll: right across the way of travel, up from the two.
  glm::vec3 right = glm::cross(glm::vec3(0, 1, 0), forward);
  // On a vertical stretch the cross product vanishes and could not be normalized, so world x
  // stands in.
  if (glm::length(right) < 1e-4f) right = glm::vec3(1, 0, 0);
  right = glm::normalize(right);
  const glm::vec3 up = glm::cross(forward, right);
  // The columns are the images of local x, y and z, so the object's +z faces the way it travels.
  transform().setPositionAndRotation(at, glm::quat_cast(glm::mat3(right, up, forward)));
}

const TypeInfo& SplineFollower::staticType() {
  static const TypeInfo info = TypeBuilder<SplineFollower>("SplineFollower")
                                   .field("path", &SplineFollower::path)
                                   .field("speed", &SplineFollower::speed)
                                   .field("distance", &SplineFollower::distance)
                                   .method("pause", &SplineFollower::pause)
                                   .method("resume", &SplineFollower::resume)
                                   .build();
  return info;
}

}  // namespace hv::splines
