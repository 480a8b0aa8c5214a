// Poses for drawing between two fixed steps (PhysicsSystem::drawnMatrix).
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_internal.h"

namespace hv {

using physics_detail::BodySlot;

namespace {

glm::mat4 rigidMatrix(glm::vec3 position, glm::quat rotation) {
  return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
}

// What takes the body from its stepped pose to its pose `alpha` of the way from
// the step before.
glm::mat4 correctionOf(const BodySlot& b, float alpha) {
  const glm::vec3 at = glm::mix(b.fromPosition, b.toPosition, alpha);
  const glm::quat turned = glm::slerp(b.fromRotation, b.toRotation, alpha);
  const glm::mat4 to = rigidMatrix(b.toPosition, b.toRotation);
  return rigidMatrix(at, turned) * glm::inverse(to);
}

void refreshDrawn(PhysicsSystem::Impl& im, const World& world) {
  const float alpha = world.time.fixedAlpha;
  // Anew each frame, and whenever a body comes or goes (the list holds its slot).
  if (im.drawnFrame == world.time.frameCount && im.drawnSteps == im.steps && im.drawnAlpha == alpha &&
      im.drawnEpoch == im.bodyEpoch)
    return;
  im.drawnFrame = world.time.frameCount;
  im.drawnEpoch = im.bodyEpoch;
  im.drawnSteps = im.steps;
  im.drawnAlpha = alpha;
  im.drawn.clear();
  for (BodySlot* b : im.bodies)
    if (b->inWorld && !b->body->isKinematic())
      im.drawn.push_back({&b->body->object(), b, b->version, correctionOf(*b, alpha)});
}

}  // namespace

glm::mat4 PhysicsSystem::drawnMatrix(const Transform& t) {
  Impl& im = *impl_;
  const glm::mat4& stepped = t.localToWorld();
  const World* world = t.object().world();
  if (!world || im.bodies.empty()) return stepped;
  refreshDrawn(im, *world);
  if (im.drawn.empty()) return stepped;
  // The nearest dynamic body at or above the object carries it.
  for (const SceneObject* o = &t.object(); o; o = o->parent()) {
    for (Impl::Drawn& d : im.drawn) {
      if (d.object != o) continue;
      // Placed by game code since the step: the transform is the truth.
      if (d.slot->body->transform().version() != d.slot->version) return stepped;
      // Taken into the physics since (a ray): both poses start there.
      if (d.version != d.slot->version) {
        d.version = d.slot->version;
        d.correction = correctionOf(*d.slot, im.drawnAlpha);
      }
      return d.correction * stepped;
    }
  }
  return stepped;
}

}  // namespace hv
