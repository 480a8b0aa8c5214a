#pragma once
// A rigid body: makes the colliders on its object and below it (up to another
// Body) one moving thing. Dynamic bodies are moved by Bullet and write their pose
// back into the transform each fixed step; kinematic ones follow their transform
// and push dynamic bodies aside. The centre of mass is the object's origin.
//
// Setting the transform of a dynamic body teleports it and keeps its velocity
// (set velocity to zero as well for a standing start). Switching isKinematic
// works at any moment; either way the body starts at rest.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/core/type.h"

class btRigidBody;

namespace hv {

class PhysicsSystem;
namespace physics_detail {
struct BodySlot;
}

class Body : public Component {
  HV_TYPE(Body, Component)
public:
  // Bits of `constraints`, as game content numbers them.
  enum Constraint {
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
  };
  enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

  Body();
  ~Body() override;

  // Kilograms; kept above zero.
  float mass() const { return mass_; }
  void setMass(float kg);
  bool isKinematic() const { return kinematic_; }
  void setKinematic(bool kinematic);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool use);
  // Damping per second, linear and angular.
  float drag() const { return drag_; }
  void setDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float d);
  int constraints() const { return constraints_; }
  void setConstraints(int bits);
  bool freezeRotation() const { return (constraints_ & FreezeRotation) == FreezeRotation; }
  void setFreezeRotation(bool freeze);

  // World space; angular in radians per second. Setting either does nothing to a
  // kinematic body, whose velocity comes from how its transform moves.
  glm::vec3 velocity() const;
  void setVelocity(glm::vec3 v);
  glm::vec3 angularVelocity() const;
  void setAngularVelocity(glm::vec3 w);
  // Velocity of the body's material at a world point.
  glm::vec3 pointVelocity(glm::vec3 worldPoint) const;

  // Forces act during the next fixed step only; impulses change velocity at once.
  // Both do nothing before the body is first enabled.
  void addForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(glm::vec3 force, glm::vec3 worldPoint, ForceMode mode = ForceMode::Force);
  void addTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);

  // The Bullet body, for packages that build on it (vehicles, joints): made at
  // the first onEnable, then kept as long as this component; it is in the
  // dynamics world while the component is active and enabled. nullptr before.
  btRigidBody* rigidBody() const;
  bool inSimulation() const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // The physics layer's record of this body (opaque outside it).
  physics_detail::BodySlot* physicsSlot() const { return slot_.get(); }
  // Damping, axis locks and gravity into the Bullet body.
  void applyMotionSettings();

private:
  float mass_ = 1.0f;
  bool kinematic_ = false;
  bool useGravity_ = true;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  int constraints_ = 0;
  std::unique_ptr<physics_detail::BodySlot> slot_;
};

}  // namespace hv
