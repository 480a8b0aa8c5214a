#pragma once
// Bullet itself, for packages that build on the physics layer (vehicles,
// joints, character sweeps). Everything else uses physics_system.h.
//
//   btDiscreteDynamicsWorld* w = PhysicsSystem::of(world).dynamicsWorld();
//   SolidOnlyVehicleRaycaster caster(w, body.rigidBody());
//   btRaycastVehicle vehicle(tuning, body.rigidBody(), &caster);
//   w->addAction(&vehicle);   // and removeAction before the body leaves
#include <btBulletDynamicsCommon.h>

#include "engine/physics/body.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision_groups.h"
#include "engine/physics/physics_system.h"

namespace hv {

// The collider a Bullet object stands for (`child`: the compound child index of
// a body, as in btManifoldPoint::m_index0/1 or a ray's triangle index); nullptr
// for objects the layer did not make.
Collider* colliderOf(const btCollisionObject* object, int child = -1);

// Where the segment from..to first enters a box shape placed at `pose`, as
// Bullet's ray test finds it but exact and without its general convex cast: the
// fraction along the segment and the world normal of the face entered. A segment
// starting inside the box, or only touching it, meets nothing, as in Bullet.
bool rayHitsBox(const btBoxShape& box, const btTransform& pose, const btVector3& from, const btVector3& to,
                btScalar& fraction, btVector3& normal);

// Wheel rays that meet solid colliders only (triggers on the ground would take
// the ground away from the wheels) and never the vehicle's own body. Boxes, the
// usual ground and roadside, get the exact test above; other shapes Bullet's.
class SolidOnlyVehicleRaycaster : public btVehicleRaycaster {
public:
  explicit SolidOnlyVehicleRaycaster(btCollisionWorld* world, const btCollisionObject* ignore = nullptr,
                                     int mask = kSolidMask)
      : world_(world), ignore_(ignore), mask_(mask) {}

  // The object hit (non-null on a hit), as btRaycastVehicle expects.
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

private:
  btCollisionWorld* world_;
  const btCollisionObject* ignore_;
  int mask_;
};

}  // namespace hv
