/*
 * Keeps a body's settings in the component and passes them to a Bullet body that is created later.
 * Until that exists, setters only store values, and velocities wait in the slot; creation then
 * copies them over. Afterwards velocities are read from and written to Bullet directly, while mass
 * and kind changes go through the physics system. Changes made here to motion settings, velocities
 * or forces also wake the body, since Bullet does not move a sleeping one.
 */
#include "engine/physics/body.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/physics/physics_internal.h"

namespace hv {

using physics_detail::BodySlot;

namespace {

constexpr float kMinMass = 1e-4f;
// Below these (m/s, rad/s) for two seconds, a body may sleep.
constexpr float kSleepLinear = 0.05f;
constexpr float kSleepAngular = 0.05f;
// Game content gives drag as the share of velocity lost per second at a 0.02 s
// step (v *= 1 - drag * dt); Bullet wants damping as (1 - d)^dt.
constexpr float kDragStep = 0.02f;

// Drag 1 keeps 0.98 per step, and 0.98^50 is about 0.364, so the damping is about 0.636. Negative
// drag counts as 0; from 50 upwards nothing is kept and the damping is 1.
float bulletDamping(float drag) {
  float keep = std::max(0.0f, 1.0f - std::max(0.0f, drag) * kDragStep);
  return 1.0f - std::pow(keep, 1.0f / kDragStep);
}

}  // namespace

namespace physics_detail {

void BodySlot::create() {
  // Created once; later calls keep the existing body and its state.
  if (rigid) return;
  // An empty shape stands in because Bullet needs one at construction. mass_ is not read here
  // either; the 1.0 is only a starting value.
  shape = std::make_unique<btEmptyShape>();
  btRigidBody::btRigidBodyConstructionInfo info(1.0f, &motion, shape.get(), btVector3(0.1f, 0.1f, 0.1f));
  info.m_friction = 0.6f;
  rigid = std::make_unique<btRigidBody>(info);
  // Asleep only when truly at rest: Bullet's own thresholds would stop a car
  // rolling at walking pace.
  rigid->setSleepingThresholds(kSleepLinear, kSleepAngular);
  // Leads from a Bullet object back to this slot; the user index marks which kind of record the
  // pointer is.
  rigid->setUserPointer(this);
  rigid->setUserIndex(kBodyObject);
  // Velocities set before the first enable take effect here.
  rigid->setLinearVelocity(toBullet(velocity));
  rigid->setAngularVelocity(toBullet(angularVelocity));
  // Must come after rigid is assigned, as it returns early without one.
  body->applyMotionSettings();
}

}  // namespace physics_detail

Body::Body() : slot_(std::make_unique<BodySlot>(*this)) {}

Body::~Body() {
  // system is null for a body that no physics system has taken in, and then there is nothing to
  // forget.
  if (slot_->system) slot_->system->forgetBody(*this);
}

void Body::setMass(float kg) {
  // Zero and negative masses become 0.0001, which keeps the inverse mass finite; infinity and
  // not-a-number become 1.
  mass_ = std::isfinite(kg) ? std::max(kg, kMinMass) : 1.0f;
  if (slot_->system) slot_->system->bodyMassChanged(*this);
}

void Body::setKinematic(bool kinematic) {
  if (kinematic_ == kinematic) return;
  kinematic_ = kinematic;
  if (slot_->system) slot_->system->bodyKindChanged(*this);
}

void Body::setUseGravity(bool use) {
  useGravity_ = use;
  applyMotionSettings();
}

void Body::setDrag(float d) {
  drag_ = d;
  applyMotionSettings();
}

void Body::setAngularDrag(float d) {
  angularDrag_ = d;
  applyMotionSettings();
}

void Body::setConstraints(int bits) {
  // Bits outside the six axis locks are dropped, so constraints() may return less than was set.
  constraints_ = bits & (FreezePosition | FreezeRotation);
  applyMotionSettings();
}

void Body::setFreezeRotation(bool freeze) {
  // Position locks are left alone: 4 becomes 116 when frozen (4 + 16 + 32 + 64) and 4 again when
  // released. Releasing also clears rotation locks that were set one by one.
  setConstraints(freeze ? constraints_ | FreezeRotation : constraints_ & ~FreezeRotation);
}

void Body::applyMotionSettings() {
  // Before the Bullet body exists the values stay in the fields; BodySlot::create calls this again
  // to apply them.
  if (!slot_->rigid) return;
  btRigidBody& r = *slot_->rigid;
  r.setDamping(bulletDamping(drag_), bulletDamping(angularDrag_));
  // A factor of 0 cancels forces and impulses along that world axis, and 1 lets them through.
  auto axis = [this](int bit) { return (constraints_ & bit) ? 0.0f : 1.0f; };
  r.setLinearFactor(btVector3(axis(FreezePositionX), axis(FreezePositionY), axis(FreezePositionZ)));
  r.setAngularFactor(btVector3(axis(FreezeRotationX), axis(FreezeRotationY), axis(FreezeRotationZ)));
  // The flag keeps Bullet from putting world gravity back when the body is re-added.
  if (useGravity_ && !kinematic_) {
    r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    // Bullet takes gravity as an acceleration here. Without a system, ordinary earth gravity along
    // -y is used.
    r.setGravity(slot_->system ? toBullet(slot_->system->gravity()) : btVector3(0, -9.81f, 0));
  } else {
    r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    r.setGravity(btVector3(0, 0, 0));
  }
  // A sleeping body would otherwise hang still after its gravity or locks change.
  r.activate(true);
}

glm::vec3 Body::velocity() const {
  return slot_->rigid ? fromBullet(slot_->rigid->getLinearVelocity()) : slot_->velocity;
}

void Body::setVelocity(glm::vec3 v) {
  // The call is dropped, not stored, so the value does not reappear when the body turns dynamic.
  if (kinematic_) return;
  if (!slot_->rigid) {
    slot_->velocity = v;
    return;
  }
  slot_->rigid->setLinearVelocity(toBullet(v));
  slot_->rigid->activate(true);
}

glm::vec3 Body::angularVelocity() const {
  return slot_->rigid ? fromBullet(slot_->rigid->getAngularVelocity()) : slot_->angularVelocity;
}

void Body::setAngularVelocity(glm::vec3 w) {
  if (kinematic_) return;
  if (!slot_->rigid) {
    slot_->angularVelocity = w;
    return;
  }
  slot_->rigid->setAngularVelocity(toBullet(w));
  slot_->rigid->activate(true);
}

glm::vec3 Body::pointVelocity(glm::vec3 worldPoint) const {
  if (!slot_->rigid) return slot_->velocity;
  const btRigidBody& r = *slot_->rigid;
  // Linear velocity plus spin times the offset from the centre of mass. That offset is in world
  // axes, despite the "local" in Bullet's name.
  return fromBullet(r.getVelocityInLocalPoint(toBullet(worldPoint) - r.getCenterOfMassPosition()));
}

// Bullet divides by mass, so the two modes that ignore mass multiply by it first. At mass 2, an
// Acceleration of 3 becomes a force of 6, and a VelocityChange of 3 an impulse of 6, which adds 3
// m/s.
void Body::addForce(glm::vec3 force, ForceMode mode) {
  if (kinematic_ || !slot_->rigid) return;
  btRigidBody& r = *slot_->rigid;
  btVector3 f = toBullet(force);
  switch (mode) {
    case ForceMode::Force: r.applyCentralForce(f); break;
    case ForceMode::Acceleration: r.applyCentralForce(f * mass_); break;
    case ForceMode::Impulse: r.applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: r.applyCentralImpulse(f * mass_); break;
  }
  r.activate(true);
}

void Body::addForceAtPosition(glm::vec3 force, glm::vec3 worldPoint, ForceMode mode) {
  if (kinematic_ || !slot_->rigid) return;
  btRigidBody& r = *slot_->rigid;
  btVector3 f = toBullet(force);
  // The offset from the centre of mass, in world axes. A force whose line misses the centre also
  // turns the body, in all four modes.
  btVector3 rel = toBullet(worldPoint) - r.getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: r.applyForce(f, rel); break;
    case ForceMode::Acceleration: r.applyForce(f * mass_, rel); break;
    case ForceMode::Impulse: r.applyImpulse(f, rel); break;
    case ForceMode::VelocityChange: r.applyImpulse(f * mass_, rel); break;
  }
  r.activate(true);
}

void Body::addTorque(glm::vec3 torque, ForceMode mode) {
  if (kinematic_ || !slot_->rigid) return;
  btRigidBody& r = *slot_->rigid;
  btVector3 t = toBullet(torque);
  const btMatrix3x3& invInertia = r.getInvInertiaTensorWorld();
  // A zero inverse inertia, as on a body that cannot be turned, has no inverse. The Acceleration
  // mode then does nothing.
  bool canInvert = std::abs(invInertia.determinant()) > 1e-12f;
  switch (mode) {
    case ForceMode::Force: r.applyTorque(t); break;
    case ForceMode::Impulse: r.applyTorqueImpulse(t); break;
    case ForceMode::Acceleration:
      // Inertia plays the part of mass for rotation: torque is inertia times angular acceleration,
      // and Bullet stores only the inverse.
      if (canInvert) r.applyTorque(invInertia.inverse() * t);
      break;
    case ForceMode::VelocityChange:
      // Needs no inertia, since the velocity is written directly. The angular factor is applied by
      // hand because setAngularVelocity ignores it, unlike the torque calls; without it a locked
      // axis would start to spin.
      r.setAngularVelocity(r.getAngularVelocity() + t * r.getAngularFactor());
      break;
  }
  r.activate(true);
}

btRigidBody* Body::rigidBody() const { return slot_->rigid.get(); }

bool Body::inSimulation() const { return slot_->inWorld; }

void Body::onEnable() { PhysicsSystem::of(world()).addBody(*this); }

void Body::onDisable() {
  if (slot_->system) slot_->system->removeBody(*this);
}

void Body::onDestroy() {
  if (slot_->system) slot_->system->removeBody(*this);
}

// Built once, on the first call. Values set by name pass through the same setters as code, so the
// limits on mass and constraints hold. A velocity assigned after isKinematic has been set to true
// is dropped, so the order of assignment matters.
const TypeInfo& Body::staticType() {
  static const TypeInfo info = TypeBuilder<Body>("Body")
                                   .property("mass", &Body::mass, &Body::setMass)
                                   .property("isKinematic", &Body::isKinematic, &Body::setKinematic)
                                   .property("useGravity", &Body::useGravity, &Body::setUseGravity)
                                   .property("drag", &Body::drag, &Body::setDrag)
                                   .property("angularDrag", &Body::angularDrag, &Body::setAngularDrag)
                                   .property("constraints", &Body::constraints, &Body::setConstraints)
                                   .property("freezeRotation", &Body::freezeRotation, &Body::setFreezeRotation)
                                   .property("velocity", &Body::velocity, &Body::setVelocity)
                                   .property("angularVelocity", &Body::angularVelocity, &Body::setAngularVelocity)
                                   .build();
  return info;
}

}  // namespace hv
