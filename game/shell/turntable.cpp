/*
 * Sets an object's rotation afresh from the clock. onCreate() keeps the authored rotation, and
 * turn() puts the current angle on top of it, so rounding errors do not build up.
 */
#include "game/shell/turntable.h"

#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace harvona {

void Turntable::onCreate() { authored_ = transform().localRotation(); }

// Shown again, it is at once where time has brought it, not a frame late.
void Turntable::onEnable() { turn(); }

void Turntable::onUpdate() { turn(); }

void Turntable::turn() {
  // fmod keeps the sign of its input: -6 degrees per second at 10 s gives -60, which becomes 300.
  const double turned = std::fmod(static_cast<double>(degreesPerSecond) * world().time.time, 360.0);
  angle = static_cast<float>(turned < 0.0 ? turned + 360.0 : turned);
  transform().setLocalRotation(authored_ * glm::angleAxis(glm::radians(angle), glm::vec3(0.0f, 1.0f, 0.0f)));
}

const hv::TypeInfo& Turntable::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<Turntable>("Turntable")
                                       .field("degreesPerSecond", &Turntable::degreesPerSecond)
                                       .field("angle", &Turntable::angle)
                                       .build();
  return info;
}

}  // namespace harvona
