#pragma once
// Where the scene is seen from: the object's position and rotation, looking
// along its +z. Of the active, enabled cameras the one with the highest depth
// draws (the first in hierarchy order on a tie).
#include <glm/glm.hpp>

#include "engine/core/type.h"

namespace hv {

class Camera : public Component {
  HV_TYPE(Camera, Component)
public:
  float fieldOfView = 60.0f;  // degrees, vertical
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  float depth = 0.0f;
};

// The camera that draws; null when there is none.
const Camera* drawingCamera(const World& world);

// What a frame is seen through. Left-handed: +x right, +y up, +z into the picture.
struct CameraView {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::vec3 eye{0.0f};

  glm::mat4 viewProjection() const { return projection * view; }
};

// The camera's view at `aspect` (width over height); without a camera, from
// (0, 1, -5) looking at the origin. Clip distances and field of view from
// content are brought into a range that gives a usable projection.
CameraView cameraView(const Camera* camera, float aspect);

}  // namespace hv
