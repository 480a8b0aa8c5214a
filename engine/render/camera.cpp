/*
 * Picks the camera that draws and turns it into view and projection matrices. drawingCamera's
 * result can go straight to cameraView, null included, which then uses a fixed viewpoint.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace hv {

const TypeInfo& Camera::staticType() {
  static const TypeInfo info = TypeBuilder<Camera>("Camera")
                                   .field("fieldOfView", &Camera::fieldOfView)
                                   .field("near", &Camera::nearClip)
                                   .field("far", &Camera::farClip)
                                   .field("depth", &Camera::depth)
                                   .build();
  return info;
}

const Camera* drawingCamera(const World& world) {
  const Camera* best = nullptr;
  // The strict > keeps the camera found earlier when depths are equal.
  for (const Camera* c : world.findAll<Camera>())
    if (c->isActiveAndEnabled() && (!best || c->depth > best->depth)) best = c;
  return best;
}

CameraView cameraView(const Camera* camera, float aspect) {
  CameraView v;
  // Written as a negation so that NaN becomes 1 too; aspect <= 0 would let it through.
  if (!(aspect > 0.0f)) aspect = 1.0f;
  if (!camera) {
    v.eye = {0.0f, 1.0f, -5.0f};
    v.view = glm::lookAtLH(v.eye, glm::vec3(0.0f), glm::vec3(0, 1, 0));
    v.projection = glm::perspectiveLH_NO(glm::radians(60.0f), aspect, 0.1f, 1000.0f);
    return v;
  }
  // Bad clip values from content would make a degenerate projection.
  float nearClip = std::max(camera->nearClip, 0.001f);
  // Keeps far beyond near: near 5 with far 2 gives far 5.005.
  float farClip = std::max(camera->farClip, nearClip * 1.001f);
  float fov = std::clamp(camera->fieldOfView, 1.0f, 179.0f);
  const Transform& t = camera->transform();
  v.eye = t.position();
  glm::mat4 pose = glm::translate(glm::mat4(1.0f), v.eye) * glm::mat4_cast(t.rotation());
  // The pose maps camera space to the world, and the view matrix is the opposite mapping.
  v.view = glm::inverse(pose);
  v.projection = glm::perspectiveLH_NO(glm::radians(fov), aspect, nearClip, farClip);
  return v;
}

}  // namespace hv
