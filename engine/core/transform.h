#pragma once
// Position, rotation and scale of a SceneObject relative to its parent.
// Conventions: y up, z forward, x right (left-handed, as most game content is
// authored); Euler angles in degrees, applied z, then x, then y.
#include <cstdint>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/ref.h"

namespace hv {

class SceneObject;

// Told when a transform (or an ancestor) changes, so a system can keep a list of
// what changed instead of looking at every transform it follows.
class TransformWatch {
public:
  virtual void transformChanged() = 0;

protected:
  ~TransformWatch() = default;

private:
  friend class Transform;
  TransformWatch* next_ = nullptr;
};

glm::quat quatFromEuler(glm::vec3 degrees);
// In [0, 360) per axis.
glm::vec3 eulerFromQuat(const glm::quat& q);

// Lives in the transform pool (engine/core/transform_pool.h), owned by its object.
class Transform final : public Object {
public:
  using Super = Object;
  static const TypeInfo& staticType();
  const TypeInfo& type() const override { return staticType(); }

  explicit Transform(SceneObject& owner) : owner_(&owner) {}
  static void* operator new(size_t size);
  static void operator delete(void* slot);

  SceneObject& object() const { return *owner_; }

  glm::vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(glm::vec3 p) {
    localPosition_ = p;
    markDirty();
  }
  glm::quat localRotation() const { return localRotation_; }
  // Stored as given when already unit to within a few float steps (as close as
  // normalising would bring it), normalised otherwise.
  void setLocalRotation(glm::quat q) {
    const float n = glm::dot(q, q);
    localRotation_ = n >= 1.0f - kUnitSlack && n <= 1.0f + kUnitSlack ? q : glm::normalize(q);
    markDirty();
  }
  glm::vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
  void setLocalEulerAngles(glm::vec3 degrees) { setLocalRotation(quatFromEuler(degrees)); }
  glm::vec3 localScale() const { return localScale_; }
  void setLocalScale(glm::vec3 s);
  // The scales of the chain multiplied per axis: exact while no rotation in the
  // chain mixes the axes of a non-uniform scale.
  glm::vec3 lossyScale() const;

  glm::vec3 position() const;
  void setPosition(glm::vec3 p);
  glm::quat rotation() const;
  void setRotation(glm::quat q);
  glm::vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
  void setEulerAngles(glm::vec3 degrees) { setRotation(quatFromEuler(degrees)); }
  void setPositionAndRotation(glm::vec3 p, glm::quat q);

  const glm::mat4& localToWorld() const;
  glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
  glm::vec3 transformPoint(glm::vec3 p) const { return glm::vec3(localToWorld() * glm::vec4(p, 1)); }
  glm::vec3 inverseTransformPoint(glm::vec3 p) const { return glm::vec3(worldToLocal() * glm::vec4(p, 1)); }
  glm::vec3 transformDirection(glm::vec3 d) const { return rotation() * d; }
  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  // Turns the world rotation so +z points at `worldPoint` and +y leans towards
  // `worldUp`. A point at the position itself leaves the rotation alone.
  void lookAt(glm::vec3 worldPoint, glm::vec3 worldUp = glm::vec3(0, 1, 0));

  Transform* parent() const;
  void setParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const;
  Transform* child(int index) const;  // nullptr when out of range

  // Grows whenever this transform or an ancestor changes; physics uses it to
  // tell a script's teleport from its own motion. Reading it computes the world
  // matrix, so the next change above reaches this transform.
  uint32_t version() const {
    if (dirty_) localToWorld();
    return version_;
  }

  // A watch must be removed before it or this transform goes.
  void addWatch(TransformWatch& w);
  void removeWatch(TransformWatch& w);

private:
  friend class SceneObject;
  friend class World;
  static constexpr float kUnitSlack = 4.8e-7f;  // a few float steps from 1
  // A dirty transform's whole subtree is dirty (a clean one has clean ancestors),
  // so the walk stops there: moving an object again costs nothing below it, and a
  // leaf that never had children touches nothing but itself.
  void markDirty() {
    ++version_;
    if (watches_) tellWatches();
    if (dirty_) return;
    dirty_ = true;
    if (hadChildren_) markChildrenDirty();
  }
  void markChildrenDirty();
  void markSubtreeDirty();
  void tellWatches();

  // What a move touches comes first, after Object's two pointers: in the pool's
  // aligned slots it shares one cache line.
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  uint32_t version_ = 0;
  mutable bool dirty_ = true;
  bool hadChildren_ = false;  // set by SceneObject when it takes a child; never cleared
  TransformWatch* watches_ = nullptr;
  SceneObject* owner_;
  glm::vec3 localScale_{1.0f};
  mutable glm::mat4 world_{1.0f};
};

}  // namespace hv
