#pragma once
// Path followers: a path object carries the curve, in its own space, so moving
// the path object moves the path; any number of followers can share one.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/type.h"
#include "packages/splines/spline.h"

namespace hv::splines {

class SplinePath : public Component {
  HV_TYPE(SplinePath, Component)
public:
  // Control points in order, in the path object's space. After changing them
  // in code, call rebuild().
  std::vector<glm::vec3> points;
  bool closed = true;

  void rebuild();
  const Spline& spline() const;

  // In world space.
  glm::vec3 pointAt(float distance) const;
  glm::vec3 tangentAt(float distance) const;
  void sample(float distance, glm::vec3& point, glm::vec3& tangent) const;

  void onCreate() override { rebuild(); }

private:
  mutable Spline spline_;
  mutable bool built_ = false;
};

// Moves its object along `path` at `speed` metres a second of game time,
// facing along it, in fixed steps (so the same steps give the same run). A Body
// on the object is made kinematic: it then pushes what it meets and its
// colliders report their contacts as it goes. A closed path loops; on an open
// one the follower stops at the end.
class SplineFollower : public Component {
  HV_TYPE(SplineFollower, Component)
public:
  Ref<SplinePath> path;
  float speed = 5.0f;
  float distance = 0.0f;  // metres along the path from its first point

  bool paused() const { return paused_; }
  // At the end of an open path.
  bool arrived() const;
  // Stops for `seconds` of game time; 0 stops until resume(). A new pause
  // replaces the one running.
  void pause(float seconds);
  void resume();

  void onStart() override;
  void onFixedUpdate() override;

private:
  void place();

  bool paused_ = false;
  float pauseLeft_ = 0.0f;  // 0 while a pause waits for resume()
};

}  // namespace hv::splines
