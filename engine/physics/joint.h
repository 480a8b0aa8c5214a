#pragma once
// Joints: hold the Body on this object to `connectedBody` (a trolley to its
// tractor). `anchor` is in this object's local space; the matching point on the
// connected body is taken from where the two stand when the joint is first made,
// so author them in their coupled pose.
//
// The constraint exists while the joint and both bodies take part and at least
// one body is dynamic (against a kinematic body the other hangs on it). It leaves
// Bullet before either body does and comes back by itself after a body is
// rebuilt (kinematic switch, colliders added or removed), keeping the pose it
// was first made in. The two connected bodies never collide with each other.
#include <glm/glm.hpp>
#include <memory>

#include "engine/core/type.h"

class btRigidBody;
class btTransform;
class btTypedConstraint;

namespace hv {

class Body;
namespace physics_detail {
struct JointSlot;
}

class Joint : public Component {
  HV_TYPE(Joint, Component)
public:
  Joint();
  ~Joint() override;

  Ref<Body> connectedBody() const { return connected_; }
  // A new partner (or none) takes effect at the next fixed step, measured afresh.
  void setConnectedBody(Ref<Body> body);
  glm::vec3 anchor() const { return anchor_; }
  void setAnchor(glm::vec3 a);

  // The Body on this object, or null.
  Body* body() const;
  // The constraint is in the simulation now.
  bool connected() const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // For the physics layer: the Bullet constraint between `a` (this body) and `b`,
  // given the joint frame in each body's space (z is the joint's axis).
  virtual std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& inA,
                                                            const btTransform& inB) const = 0;
  // The joint's axis in this object's local space.
  virtual glm::vec3 localAxis() const { return {0.0f, 0.0f, 1.0f}; }

  // The physics layer's record of this joint (opaque outside it).
  physics_detail::JointSlot* physicsSlot() const { return slot_.get(); }

protected:
  // A setting changed: the constraint is made again, in the same pose.
  void settingsChanged();

private:
  Ref<Body> connected_;
  glm::vec3 anchor_{0.0f};
  std::unique_ptr<physics_detail::JointSlot> slot_;
};

// Turns about one axis through the anchor only; a tow hitch about the vertical.
class HingeJoint : public Joint {
  HV_TYPE(HingeJoint, Joint)
public:
  // Local to this object; (0, 1, 0) by default. A zero axis reads as y.
  glm::vec3 axis() const { return axis_; }
  void setAxis(glm::vec3 a);
  // Degrees either side of the pose the joint was made in.
  bool useLimits() const { return useLimits_; }
  void setUseLimits(bool on);
  float minAngle() const { return minAngle_; }
  void setMinAngle(float degrees);
  float maxAngle() const { return maxAngle_; }
  void setMaxAngle(float degrees);

  glm::vec3 localAxis() const override;
  std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& inA,
                                                    const btTransform& inB) const override;

private:
  glm::vec3 axis_{0.0f, 1.0f, 0.0f};
  bool useLimits_ = false;
  float minAngle_ = -90.0f;
  float maxAngle_ = 90.0f;
};

// Keeps the anchor points together and lets the bodies turn freely about it.
class BallJoint : public Joint {
  HV_TYPE(BallJoint, Joint)
public:
  std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& inA,
                                                    const btTransform& inB) const override;
};

}  // namespace hv
