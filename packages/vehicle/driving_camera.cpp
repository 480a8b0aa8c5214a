#include "packages/vehicle/driving_camera.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace hv::vehicle {

namespace {

std::vector<DrivingCamera*>& liveCameras() {
  static std::vector<DrivingCamera*> list;
  return list;
}

// A system only for its lifetime: the provider lives and dies with its world.
class CameraTargets : public System {
public:
  DrivingCamera::TargetProvider provider;
};

}  // namespace

void DrivingCamera::setTargetProvider(World& world, TargetProvider provider) {
  auto* targets = world.system<CameraTargets>();
  if (!targets) targets = &static_cast<CameraTargets&>(world.addSystem(std::make_unique<CameraTargets>()));
  targets->provider = std::move(provider);
}

DrivingCamera* DrivingCamera::active(World& world) {
  auto& list = liveCameras();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (&(*it)->world() == &world) return *it;
  return nullptr;
}

DrivingCamera::~DrivingCamera() { std::erase(liveCameras(), this); }

// The target's forward flattened onto the ground, so a car on a slope or a
// flipped one does not tip the camera over.
glm::vec3 DrivingCamera::headingOf(const SceneObject& t) const {
  glm::vec3 f = t.transform().forward();
  f.y = 0.0f;
  const float len = glm::length(f);
  return len > 1e-3f ? f / len : heading_;
}

glm::vec3 DrivingCamera::desiredPosition() const {
  if (!target) return transform().position();
  return target->transform().position() - headingOf(*target) * distance + glm::vec3(0.0f, height, 0.0f);
}

void DrivingCamera::aim() {
  if (target) transform().lookAt(target->transform().position() + glm::vec3(0.0f, lookHeight, 0.0f));
}

void DrivingCamera::snap() {
  if (!target) return;
  heading_ = headingOf(*target);
  transform().setPosition(desiredPosition());
  aim();
}

void DrivingCamera::onEnable() {
  if (auto* targets = world().system<CameraTargets>(); targets && targets->provider)
    if (SceneObject* given = targets->provider()) target = given;
  std::erase(liveCameras(), this);
  liveCameras().push_back(this);
  snap();
}

void DrivingCamera::onDisable() { std::erase(liveCameras(), this); }

void DrivingCamera::onDestroy() { std::erase(liveCameras(), this); }

void DrivingCamera::onLateUpdate() {
  if (!target) return;
  heading_ = headingOf(*target);
  const float dt = world().time.deltaTime;
  const float k = smoothing > 0.0f ? 1.0f - std::exp(-smoothing * dt) : 1.0f;
  const glm::vec3 here = transform().position();
  transform().setPosition(here + (desiredPosition() - here) * k);
  aim();
}

const TypeInfo& DrivingCamera::staticType() {
  static const TypeInfo info = TypeBuilder<DrivingCamera>("DrivingCamera")
                                   .field("target", &DrivingCamera::target)
                                   .field("distance", &DrivingCamera::distance)
                                   .field("height", &DrivingCamera::height)
                                   .field("lookHeight", &DrivingCamera::lookHeight)
                                   .field("smoothing", &DrivingCamera::smoothing)
                                   .build();
  return info;
}

}  // namespace hv::vehicle
