/*
 * Adds the path and its follower to the global registry.
 */
#include "packages/splines/register.h"

#include "packages/splines/spline_path.h"

namespace hv::splines {

void registerSplinesTypes() {
  auto& r = Registry::global();
  r.add(SplinePath::staticType());
  r.add(SplineFollower::staticType());
}

}  // namespace hv::splines
