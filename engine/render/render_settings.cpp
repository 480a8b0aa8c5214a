/*
 * Reduces a world's RenderSettings components to one plain SceneLook for drawing a frame, and
 * describes the component's fields by name for reflection.
 */
#include "engine/render/render_settings.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace hv {

glm::vec3 SceneLook::towardsSun() const {
  float length = glm::length(sunDirection);
  // Sunlight of (3, -4, 0) has length 5 and gives (-0.6, 0.8, 0); the threshold keeps a near-zero
  // length out of the division.
  return length > 1e-6f ? -sunDirection / length : glm::vec3(0, 1, 0);
}

SceneLook RenderSettings::look() const {
  // Filled by position, so the order must match SceneLook's members; two swapped colours would
  // still compile.
  return {sunDirection, sunColor, ambientSky, ambientGround, fogColor, fogStart, fogEnd, skyTop, skyHorizon, shadowDistance};
}

SceneLook sceneLook(const World& world) {
  SceneLook look;
  bool found = false;
  world.forEachObject([&](SceneObject& o) {
    // Later objects are still visited after a match, and without this check their settings would
    // replace the first.
    if (found) return;
    for (auto* s : o.getComponents<RenderSettings>())
      if (s->isActiveAndEnabled()) {
        look = s->look();
        found = true;
        return;
      }
  }, false);
  return look;
}

const TypeInfo& RenderSettings::staticType() {
  // Built on the first call and shared afterwards.
  static const TypeInfo info = TypeBuilder<RenderSettings>("RenderSettings")
                                   .field("sunDirection", &RenderSettings::sunDirection)
                                   .field("sunColor", &RenderSettings::sunColor)
                                   .field("ambientSky", &RenderSettings::ambientSky)
                                   .field("ambientGround", &RenderSettings::ambientGround)
                                   .field("fogColor", &RenderSettings::fogColor)
                                   .field("fogStart", &RenderSettings::fogStart)
                                   .field("fogEnd", &RenderSettings::fogEnd)
                                   .field("skyTop", &RenderSettings::skyTop)
                                   .field("skyHorizon", &RenderSettings::skyHorizon)
                                   .field("shadowDistance", &RenderSettings::shadowDistance)
                                   .build();
  return info;
}

}  // namespace hv
