#include "packages/vehicle/trailer.h"

#include <glm/glm.hpp>

#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/body.h"
#include "engine/physics/joint.h"

namespace hv::vehicle {

namespace {
glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }
}  // namespace

// The hitch drags the axle along the trailer's own length only: the turn that
// follows is the hitch's sideways speed over the drawbar's length.
void Trailer::onFixedUpdate() {
  Body* body = object().getComponent<Body>();
  Joint* joint = object().getComponent<Joint>();
  if (!body || body->isKinematic() || !joint || !joint->connected() || !joint->connectedBody()) return;
  const glm::vec3 hitch = transform().transformPoint(joint->anchor());
  const glm::vec3 axle = transform().position();
  const float length = glm::length(flat(hitch - axle));
  const glm::vec3 forward = flat(transform().forward()), right = flat(transform().right());
  if (length < 0.1f || glm::length(forward) < 0.1f) return;
  const glm::vec3 pulled = flat(joint->connectedBody()->pointVelocity(hitch));
  const glm::vec3 along = glm::normalize(forward), across = glm::normalize(right);
  glm::vec3 spin = body->angularVelocity();
  spin.y = glm::dot(pulled, across) / length;
  body->setAngularVelocity(spin);
  glm::vec3 v = along * glm::dot(pulled, along);
  v.y = body->velocity().y;
  body->setVelocity(v);
}

const TypeInfo& Trailer::staticType() {
  static const TypeInfo info = TypeBuilder<Trailer>("Trailer").build();
  return info;
}

}  // namespace hv::vehicle
