#include "engine/core/transform.h"

#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform_pool.h"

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
  // cos(x) from the other two entries of its column: asin near +-1 loses the angle.
  float cx = std::hypot(at(0, 2), at(2, 2));
  float x = std::atan2(sx, cx), y, z;
  if (cx < 1e-4f) {
    // Straight up or down: y and z turn about the same axis; all of it goes to y.
    y = std::atan2(-at(2, 0), at(0, 0));
    z = 0.0f;
  } else {
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  }
  return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

void* Transform::operator new(size_t size) { return transform_pool::allocate(size); }
void Transform::operator delete(void* slot) { transform_pool::release(slot); }

void Transform::setLocalScale(glm::vec3 s) {
  localScale_ = s;
  markDirty();
}

// Both written out without the terms that are zero in a position, rotation and
// scale matrix: the same numbers as the full products, at a fraction of the work.
static glm::mat4 localMatrix(glm::vec3 p, const glm::quat& q, glm::vec3 s) {
  const glm::mat3 r = glm::mat3_cast(q);
  return glm::mat4(glm::vec4(r[0] * s.x, 0.0f), glm::vec4(r[1] * s.y, 0.0f), glm::vec4(r[2] * s.z, 0.0f),
                   glm::vec4(p, 1.0f));
}

static glm::mat4 affineProduct(const glm::mat4& a, const glm::mat4& b) {
  glm::mat4 m;
  for (int c = 0; c < 3; ++c) m[c] = a[0] * b[c][0] + a[1] * b[c][1] + a[2] * b[c][2];
  m[3] = a[0] * b[3][0] + a[1] * b[3][1] + a[2] * b[3][2] + a[3];
  return m;
}

const glm::mat4& Transform::localToWorld() const {
  if (dirty_) {
    glm::mat4 local = localMatrix(localPosition_, localRotation_, localScale_);
    Transform* p = parent();
    world_ = p ? affineProduct(p->localToWorld(), local) : local;
    dirty_ = false;
  }
  return world_;
}

glm::vec3 Transform::lossyScale() const {
  glm::vec3 s = localScale_;
  for (Transform* p = parent(); p; p = p->parent()) s *= p->localScale_;
  return s;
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

void Transform::lookAt(glm::vec3 worldPoint, glm::vec3 worldUp) {
  glm::vec3 to = worldPoint - position();
  if (glm::dot(to, to) < 1e-12f) return;
  glm::vec3 f = glm::normalize(to);
  // Looking straight along the up direction: keep the current up, or failing that
  // the current forward, as the reference so the roll stays defined.
  glm::vec3 r = glm::cross(worldUp, f);
  if (glm::dot(r, r) < 1e-12f) r = glm::cross(up(), f);
  if (glm::dot(r, r) < 1e-12f) r = glm::cross(forward(), f);
  r = glm::normalize(r);
  setRotation(glm::quat_cast(glm::mat3(r, glm::cross(f, r), f)));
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

void Transform::addWatch(TransformWatch& w) {
  w.next_ = watches_;
  watches_ = &w;
}

void Transform::removeWatch(TransformWatch& w) {
  for (TransformWatch** p = &watches_; *p; p = &(*p)->next_)
    if (*p == &w) {
      *p = w.next_;
      w.next_ = nullptr;
      return;
    }
}

// Each transform's version grows as it turns dirty, and a reader of the version
// sees it clean, so no change after a read goes unnoticed. Watches below were told
// when their part turned dirty; the moved transform's own are told every time.
void Transform::tellWatches() {
  for (TransformWatch* w = watches_; w; w = w->next_) w->transformChanged();
}

void Transform::markChildrenDirty() {
  for (int i = 0; i < owner_->childCount(); ++i) owner_->child(i)->transform().markSubtreeDirty();
}

void Transform::markSubtreeDirty() {
  if (dirty_) return;
  dirty_ = true;
  ++version_;
  if (watches_) tellWatches();
  if (hadChildren_) markChildrenDirty();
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
