#pragma once
// The light and air of a scene: one sun and its shadows, a sky/ground ambient,
// distance fog and the sky behind everything. The first active, enabled RenderSettings in
// hierarchy order sets them; without one a bright farm day holds.
#include <glm/glm.hpp>

#include "engine/core/type.h"

namespace hv {

// Colours are linear multipliers (the sun may go above 1); directions need not be unit length.
struct SceneLook {
  glm::vec3 sunDirection{0.55f, -0.72f, 0.42f};  // from the sun towards the ground
  glm::vec3 sunColor{0.78f, 0.73f, 0.64f};
  glm::vec3 ambientSky{0.40f, 0.45f, 0.53f};      // light on faces turned up
  glm::vec3 ambientGround{0.30f, 0.27f, 0.22f};   // on faces turned down
  glm::vec3 fogColor{0.76f, 0.85f, 0.93f};
  float fogStart = 30.0f;                         // metres from the eye; no fog when fogEnd <= fogStart
  float fogEnd = 450.0f;
  glm::vec3 skyTop{0.27f, 0.51f, 0.86f};
  glm::vec3 skyHorizon{0.76f, 0.85f, 0.93f};
  float shadowDistance = 60.0f;                   // metres from the eye the sun's shadows reach; 0: none

  // The unit direction towards the sun; straight up for a zero direction.
  glm::vec3 towardsSun() const;
};

class RenderSettings : public Component {
  HV_TYPE(RenderSettings, Component)
public:
  glm::vec3 sunDirection = SceneLook{}.sunDirection;
  glm::vec3 sunColor = SceneLook{}.sunColor;
  glm::vec3 ambientSky = SceneLook{}.ambientSky;
  glm::vec3 ambientGround = SceneLook{}.ambientGround;
  glm::vec3 fogColor = SceneLook{}.fogColor;
  float fogStart = SceneLook{}.fogStart;
  float fogEnd = SceneLook{}.fogEnd;
  glm::vec3 skyTop = SceneLook{}.skyTop;
  glm::vec3 skyHorizon = SceneLook{}.skyHorizon;
  float shadowDistance = SceneLook{}.shadowDistance;

  SceneLook look() const;
};

// The look the world's frames are drawn with.
SceneLook sceneLook(const World& world);

}  // namespace hv
