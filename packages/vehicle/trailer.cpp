/*
 * Simulates a towed trailer in one of two ways, chosen at creation. With wheels listed, it builds
 * an undriven Bullet raycast vehicle that joins the physics world while the trailer is enabled,
 * and each fixed step refreshes its suspension and rolling drag. Without wheels, each fixed step
 * sets the body's velocity and spin so that the axle trails behind the hitch joint.
 */
#include "packages/vehicle/trailer.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/joint.h"
#include "packages/vehicle/guarded_vehicle.h"

namespace hv::vehicle {

namespace {
constexpr float kGravity = 9.81f;
// A wheel may carry this many times the trailer's weight before its spring gives up.
constexpr float kSpringHeadroom = 4.0f;

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }
}  // namespace

Trailer::Trailer() = default;

// Bullet holds a plain pointer to the vehicle, so it must be taken out before the member is freed.
// Removing it twice is harmless, because leaveWorld returns when it is in no world.
Trailer::~Trailer() { removeFromWorld(); }

int Trailer::wheelCount() const { return vehicle_ ? vehicle_->getNumWheels() : 0; }

bool Trailer::wheelOnGround(int wheel) const {
  // The range test also guards the pointer: with no vehicle the count is 0 and the access is never
  // reached.
  return wheel >= 0 && wheel < wheelCount() && vehicle_->getWheelInfo(wheel).m_raycastInfo.m_isInContact;
}

// Sums the suspension forces Bullet last computed for wheels touching the ground; 0 in the air or
// without a vehicle.
float Trailer::wheelLoad() const {
  float load = 0.0f;
  for (int i = 0; i < wheelCount(); ++i)
    if (wheelOnGround(i)) load += vehicle_->getWheelInfo(i).m_wheelsSuspensionForce;
  return load;
}

void Trailer::onCreate() {
  body_ = object().getComponent<Body>();
  if (!body_) logError("Trailer on '" + object().path() + "' needs a Body on the same object");
  // Without a body or wheels vehicle_ stays null, and onFixedUpdate takes that as the sign to use
  // the hung axle.
  if (body_ && !wheels.empty()) buildVehicle();
}

void Trailer::onEnable() { addToWorld(); }
void Trailer::onDisable() { removeFromWorld(); }
void Trailer::onDestroy() { removeFromWorld(); }

void Trailer::buildVehicle() {
  const Transform& self = transform();
  const glm::quat toSelf = glm::inverse(self.rotation());
  PhysicsSystem& physics = PhysicsSystem::of(world());
  // The vehicle keeps a plain pointer to this raycaster, so the raycaster has to live as long as
  // the vehicle does.
  raycaster_ = std::make_unique<SolidOnlyVehicleRaycaster>(physics.dynamicsWorld(), body_->rigidBody());
  btRaycastVehicle::btVehicleTuning tuning;
  vehicle_ = std::make_unique<GuardedVehicle>(tuning, body_->rigidBody(), raycaster_.get(), body_);
  vehicle_->setCoordinateSystem(0, 1, 2);  // x right, y up, z forward
  for (size_t i = 0; i < wheels.size(); ++i) {
    if (!wheels[i]) {
      logError("Trailer on '" + object().path() + "': wheels[" + std::to_string(i) + "] is empty");
      // Skipped entries take no Bullet index: with the middle one of three empty, the third
      // becomes wheel 1. Later code therefore counts the vehicle's wheels and not this list.
      continue;
    }
    // Only position and rotation are undone, not scale, so the mount stays in world units along
    // the chassis axes.
    const glm::vec3 mount = toSelf * (wheels[i]->transform().position() - self.position());
    vehicle_->addWheel(toBullet(mount), btVector3(0, -1, 0), btVector3(-1, 0, 0), suspensionRestLength, wheelRadius,
                       tuning, false);
  }
}

void Trailer::addToWorld() {
  if (vehicle_) vehicle_->joinWorld(world());
}

void Trailer::removeFromWorld() {
  if (vehicle_) vehicle_->leaveWorld();
}

void Trailer::onFixedUpdate() {
  if (!vehicle_) {
    trailHungAxle();
    return;
  }
  const float dt = world().time.fixedDeltaTime;
  const float mass = body_ ? body_->mass() : 0.0f;
  for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
    // Copied every step so that fields changed at run time take effect. Bullet wants the travel in
    // centimetres, so a rest length of 0.3 m becomes 30.
    btWheelInfo& w = vehicle_->getWheelInfo(i);
    w.m_wheelsRadius = wheelRadius;
    w.m_suspensionRestLength1 = suspensionRestLength;
    w.m_maxSuspensionTravelCm = suspensionRestLength * 100.0f;
    w.m_suspensionStiffness = suspensionStiffness;
    w.m_wheelsDampingRelaxation = suspensionDamping;
    w.m_wheelsDampingCompression = suspensionCompression;
    w.m_frictionSlip = wheelFriction;
    w.m_rollInfluence = 0.0f;  // a trolley's high load must not tip it in a turn
    // For a 500 kg trailer this is 4 * 500 * 9.81 = 19620 N per wheel.
    w.m_maxSuspensionForce = kSpringHeadroom * mass * kGravity;
    vehicle_->setSteeringValue(0.0f, i);
    vehicle_->applyEngineForce(0.0f, i);
    // Bullet takes the brake as the largest impulse per step: the last step's load sets it.
    const float load = w.m_raycastInfo.m_isInContact ? std::max(w.m_wheelsSuspensionForce, 0.0f) : 0.0f;
    // Force times step time gives the impulse: resistance 0.02, load 2000 N and a 0.02 s step give
    // 0.8 N s. A wheel in the air has no load and so no drag.
    vehicle_->setBrake(std::max(rollingResistance, 0.0f) * load * dt, i);
  }
}

// The hitch drags the axle along the trailer's own length only: the turn that
// follows is the hitch's sideways speed over the drawbar's length.
void Trailer::trailHungAxle() {
  Body* body = body_.get();
  Joint* joint = object().getComponent<Joint>();
  // Velocities can be set only on a body that is not kinematic, and there must be a connected body
  // to follow.
  if (!body || body->isKinematic() || !joint || !joint->connected() || !joint->connectedBody()) return;
  const glm::vec3 hitch = transform().transformPoint(joint->anchor());
  const glm::vec3 axle = transform().position();
  const float length = glm::length(flat(hitch - axle));
  const glm::vec3 forward = flat(transform().forward()), right = flat(transform().right());
  // A hitch almost above the axle would make the division below blow up, and a trailer standing on
  // end has no level forward to normalize.
  if (length < 0.1f || glm::length(forward) < 0.1f) return;
  const glm::vec3 pulled = flat(joint->connectedBody()->pointVelocity(hitch));
  const glm::vec3 along = glm::normalize(forward), across = glm::normalize(right);
  glm::vec3 spin = body->angularVelocity();
  // A hitch moving sideways at 1 m/s on a 2 m drawbar turns the trailer at 0.5 rad/s. Pitch and
  // roll rates are kept.
  spin.y = glm::dot(pulled, across) / length;
  body->setAngularVelocity(spin);
  // Only the part of the pull along the trailer is kept, so the axle does not slide sideways. The
  // vertical speed stays the body's own, which leaves falling and bumps to the physics.
  glm::vec3 v = along * glm::dot(pulled, along);
  v.y = body->velocity().y;
  body->setVelocity(v);
}

const TypeInfo& Trailer::staticType() {
  static const TypeInfo info = TypeBuilder<Trailer>("Trailer")
                                   .field("wheels", &Trailer::wheels)
                                   .field("wheelRadius", &Trailer::wheelRadius)
                                   .field("suspensionRestLength", &Trailer::suspensionRestLength)
                                   .field("suspensionStiffness", &Trailer::suspensionStiffness)
                                   .field("suspensionDamping", &Trailer::suspensionDamping)
                                   .field("suspensionCompression", &Trailer::suspensionCompression)
                                   .field("wheelFriction", &Trailer::wheelFriction)
                                   .field("rollingResistance", &Trailer::rollingResistance)
                                   .build();
  return info;
}

}  // namespace hv::vehicle
