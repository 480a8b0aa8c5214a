#pragma once
// A path of straight legs followed by aiming a little way ahead along it, so the
// tractor converges onto each leg instead of chasing its end point.
#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

namespace harvona::autoplay {

class Path {
public:
  Path() = default;
  explicit Path(std::vector<glm::vec3> points) : points_(std::move(points)) {}

  bool done() const { return points_.size() < 2 || leg_ + 1 >= points_.size(); }
  size_t leg() const { return leg_; }
  // Moves on past legs whose end `at` has reached (or passed beside), and gives
  // the point `lookahead` metres beyond `at`'s foot on the current leg.
  glm::vec3 aim(glm::vec3 at, float lookahead);
  // The current leg's direction, flat.
  glm::vec3 heading() const;

private:
  std::vector<glm::vec3> points_;
  size_t leg_ = 0;
};

}  // namespace harvona::autoplay
