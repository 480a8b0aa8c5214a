#include "engine/core/transform.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"

namespace hv {

glm::quat quatFromEuler(glm::vec3 d) {
  glm::vec3 r = glm::radians(d);
  glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

static float wrapDegrees(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 359.9995f) a = 0.0f;  // keep 360 - epsilon from reading as 360
  return a;
}

glm::vec3 eulerFromQuat(const glm::quat& q) {
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto at = [&](int row, int col) { return m[col][row]; };
  float sx = -at(1, 2);
  float x, y, z;
  if (std::abs(sx) > 0.99999f) {
    x = std::copysign(glm::half_pi<float>(), sx);
    y = std::atan2(-at(2, 0), at(0, 0));
    z = 0.0f;
  } else {
    x = std::asin(sx);
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  }
  return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

void Transform::setLocalPosition(glm::vec3 p) {
  localPosition_ = p;
  markDirty();
}

void Transform::setLocalRotation(glm::quat q) {
  localRotation_ = glm::normalize(q);
  markDirty();
}

void Transform::setLocalScale(glm::vec3 s) {
  localScale_ = s;
  markDirty();
}

const glm::mat4& Transform::localToWorld() const {
  if (dirty_) {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1.0f), localScale_);
    Transform* p = parent();
    world_ = p ? p->localToWorld() * local : local;
    dirty_ = false;
  }
  return world_;
}

glm::vec3 Transform::position() const { return glm::vec3(localToWorld()[3]); }

glm::quat Transform::rotation() const {
  glm::quat q = localRotation_;
  for (Transform* p = parent(); p; p = p->parent()) q = p->localRotation_ * q;
  return q;
}

void Transform::setPosition(glm::vec3 p) {
  Transform* par = parent();
  setLocalPosition(par ? glm::vec3(par->worldToLocal() * glm::vec4(p, 1)) : p);
}

void Transform::setRotation(glm::quat q) {
  Transform* par = parent();
  setLocalRotation(par ? glm::inverse(par->rotation()) * q : q);
}

void Transform::setPositionAndRotation(glm::vec3 p, glm::quat q) {
  setPosition(p);
  setRotation(q);
}

Transform* Transform::parent() const {
  SceneObject* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
  owner_->setParent(parent ? &parent->object() : nullptr, worldPositionStays);
}

int Transform::childCount() const { return owner_->childCount(); }

Transform* Transform::child(int index) const {
  SceneObject* c = owner_->child(index);
  return c ? &c->transform() : nullptr;
}

void Transform::markDirty() {
  dirty_ = true;
  ++version_;
  for (int i = 0; i < owner_->childCount(); ++i) owner_->child(i)->transform().markDirty();
}

const TypeInfo& Transform::staticType() {
  static const TypeInfo info = TypeBuilder<Transform>("Transform")
                                   .property("position", &Transform::position, &Transform::setPosition)
                                   .property("localPosition", &Transform::localPosition, &Transform::setLocalPosition)
                                   .property("rotation", &Transform::eulerAngles, &Transform::setEulerAngles)
                                   .property("localRotation", &Transform::localEulerAngles,
                                             &Transform::setLocalEulerAngles)
                                   .property("scale", &Transform::localScale, &Transform::setLocalScale)
                                   .build();
  return info;
}

}  // namespace hv
