#pragma once
// Bullet's raycast vehicle divides by the chassis mass, which a kinematic body
// does not have: this one sits out every step in which its body is frozen or out
// of the world. Shared by the car and the trailer; brings in Bullet.
#include <utility>

#include "engine/physics/body.h"
#include "engine/physics/bullet_access.h"

namespace hv::vehicle {

struct GuardedVehicle : btRaycastVehicle {
  GuardedVehicle(const btVehicleTuning& tuning, btRigidBody* chassis, btVehicleRaycaster* caster, Ref<Body> b)
      : btRaycastVehicle(tuning, chassis, caster), body(std::move(b)) {}

  bool canRun() const {
    const Body* b = body.get();
    return b && b->inSimulation() && !b->isKinematic() && b->rigidBody()->getInvMass() > 0.0f;
  }
  void updateAction(btCollisionWorld*, btScalar step) override {
    if (canRun()) updateVehicle(step);
  }

  Ref<Body> body;
};

}  // namespace hv::vehicle
