/*
 * Adds this package's component type to the global type registry.
 */
#include "packages/tween/register.h"

#include "packages/tween/position_tween.h"

namespace hv::tween {

void registerTweenTypes() {
  auto& r = Registry::global();
  r.add(PositionTween::staticType());
}

}  // namespace hv::tween
