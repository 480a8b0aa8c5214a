#pragma once
// Bullet's raycast vehicle divides by the chassis mass, which a kinematic body
// does not have: this one sits out every step in which its body is frozen or out
// of the world. Shared by the car and the trailer; brings in Bullet.
#include <utility>

#include "engine/physics/body.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_access.h"
#include "engine/physics/physics_system.h"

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

  // Into `w`'s physics once, as the owner is enabled; out as it is disabled or goes.
  void joinWorld(World& w) {
    if (inWorld) return;
    PhysicsSystem::of(w).dynamicsWorld()->addAction(this);
    inWorld = &w;
  }
  void leaveWorld() {
    if (!inWorld) return;
    // Objects go before their world's systems, so the physics is normally still there.
    if (auto* physics = inWorld->system<PhysicsSystem>()) physics->dynamicsWorld()->removeAction(this);
    inWorld = nullptr;
  }

  Ref<Body> body;
  World* inWorld = nullptr;  // the world whose physics holds the vehicle
};

}  // namespace hv::vehicle
