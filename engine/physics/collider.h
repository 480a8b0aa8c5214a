#pragma once
// Collision shapes. A collider under a Body (on the same object or an ancestor)
// moves with it; one without a Body is static. The object's world scale applies
// to the sizes. A trigger reports overlaps and pushes nothing. A disabled or
// inactive collider takes no part in contacts, events or raycasts.
#include <glm/glm.hpp>
#include <memory>

#include "engine/core/type.h"

namespace hv {

class Body;
class PhysicsSystem;
namespace physics_detail {
struct ColliderSlot;
}

// The unscaled shape a collider asks for, in its object's local space.
struct ColliderShape {
  enum Kind { Box, Sphere, Capsule };
  Kind kind = Box;
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};  // box: full edge lengths
  float radius = 0.5f;   // sphere, capsule
  float height = 2.0f;   // capsule: end to end, caps included
  int direction = 1;     // capsule axis: 0 x, 1 y, 2 z
};

class Collider : public Component {
  HV_TYPE(Collider, Component)
public:
  Collider();
  ~Collider() override;

  glm::vec3 center() const { return center_; }
  void setCenter(glm::vec3 c);
  bool isTrigger() const { return trigger_; }
  // Switching it ends the collider's current pairs (exits) and starts afresh.
  void setTrigger(bool trigger);
  // A trigger carried by a body that reports only other bodies' colliders, never
  // static ones or other triggers: a look-ahead volume moving through scenery
  // pays nothing for what it passes. No effect on solids or static triggers.
  bool bodiesOnly() const { return bodiesOnly_; }
  void setBodiesOnly(bool on);

  // The Body that carries this collider, while it takes part in physics.
  Body* attachedBody() const;

  virtual ColliderShape shape() const = 0;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // The physics layer's record of this collider (opaque outside it).
  physics_detail::ColliderSlot* physicsSlot() const { return slot_.get(); }

protected:
  // Subclasses call it when a size changes.
  void shapeChanged();

private:
  glm::vec3 center_{0.0f};
  bool trigger_ = false;
  bool bodiesOnly_ = false;
  std::unique_ptr<physics_detail::ColliderSlot> slot_;
};

class BoxCollider : public Collider {
  HV_TYPE(BoxCollider, Collider)
public:
  glm::vec3 size() const { return size_; }
  void setSize(glm::vec3 s);
  ColliderShape shape() const override;

private:
  glm::vec3 size_{1.0f};
};

class SphereCollider : public Collider {
  HV_TYPE(SphereCollider, Collider)
public:
  float radius() const { return radius_; }
  void setRadius(float r);
  ColliderShape shape() const override;

private:
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
  HV_TYPE(CapsuleCollider, Collider)
public:
  float radius() const { return radius_; }
  void setRadius(float r);
  float height() const { return height_; }
  void setHeight(float h);
  // 0 x, 1 y, 2 z; anything else reads as y.
  int direction() const { return direction_; }
  void setDirection(int axis);
  ColliderShape shape() const override;

private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace hv
