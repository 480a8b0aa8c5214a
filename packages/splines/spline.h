#pragma once
// A smooth curve through control points (centripetal Catmull-Rom: no cusps or
// loops where points bunch up), measured by arc length so that a follower moves
// at a steady speed however the points are spaced. Open curves end at their
// first and last points; closed ones join the last point back to the first.
#include <vector>

#include <glm/glm.hpp>

namespace hv::splines {

class Spline {
public:
  Spline() = default;
  Spline(std::vector<glm::vec3> points, bool closed);

  // Two points at least; an invalid curve has length 0 and sits at the origin.
  bool valid() const { return points_.size() >= 2; }
  bool closed() const { return closed_; }
  const std::vector<glm::vec3>& points() const { return points_; }
  float length() const { return table_.empty() ? 0.0f : table_.back(); }

  // Distances wrap round a closed curve and stop at an open one's ends.
  float wrap(float distance) const;
  glm::vec3 pointAt(float distance) const;
  // Unit direction of travel at `distance`; +z on an invalid or degenerate curve.
  glm::vec3 tangentAt(float distance) const;
  // Both at once, for a follower's step.
  void sample(float distance, glm::vec3& point, glm::vec3& tangent) const;

private:
  int segmentCount() const;
  int sampleBefore(float distance, float& share) const;
  glm::vec3 control(int i) const;
  glm::vec3 evaluate(float s) const;  // s in segments: its whole part picks one

  std::vector<glm::vec3> points_;
  bool closed_ = false;
  // Per sample, a tenth of a metre apart at most: arc length, point and the
  // direction there. Followers read these only, never the curve itself.
  std::vector<float> table_;
  std::vector<glm::vec3> samples_;
  std::vector<glm::vec3> tangents_;
};

}  // namespace hv::splines
