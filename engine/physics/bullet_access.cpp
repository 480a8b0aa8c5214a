#include "engine/physics/bullet_access.h"

#include "engine/physics/physics_internal.h"

namespace hv {

Collider* colliderOf(const btCollisionObject* object, int child) {
  physics_detail::ColliderSlot* s = physics_detail::colliderOfObject(object, child);
  return s ? s->collider : nullptr;
}

void* SolidOnlyVehicleRaycaster::castRay(const btVector3& from, const btVector3& to,
                                         btVehicleRaycasterResult& result) {
  struct Closest : btCollisionWorld::ClosestRayResultCallback {
    Closest(const btVector3& a, const btVector3& b, const btCollisionObject* ignore, int mask)
        : ClosestRayResultCallback(a, b), ignore(ignore) {
      m_collisionFilterMask = mask;
    }
    const btCollisionObject* ignore;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      if ((proxy->m_collisionFilterGroup & m_collisionFilterMask) == 0) return false;
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      return o != ignore && o->hasContactResponse();
    }
  } cb(from, to, ignore_, mask_);
  world_->rayTest(from, to, cb);
  if (!cb.hasHit()) return nullptr;
  result.m_hitPointInWorld = cb.m_hitPointWorld;
  result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
  result.m_distFraction = cb.m_closestHitFraction;
  return const_cast<btCollisionObject*>(cb.m_collisionObject);
}

}  // namespace hv
