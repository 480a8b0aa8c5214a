#include "engine/physics/bullet_access.h"

#include <algorithm>

#include "engine/physics/physics_internal.h"

namespace hv {

Collider* colliderOf(const btCollisionObject* object, int child) {
  physics_detail::ColliderSlot* s = physics_detail::colliderOfObject(object, child);
  return s ? s->collider : nullptr;
}

bool rayHitsBox(const btBoxShape& box, const btTransform& pose, const btVector3& from, const btVector3& to,
                btScalar& fraction, btVector3& normal) {
  const btVector3 half = box.getHalfExtentsWithMargin();
  const btVector3 a = pose.invXform(from), d = pose.invXform(to) - a;
  btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
  int axis = -1;
  btScalar side = 0;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == btScalar(0)) {
      if (a[i] < -half[i] || a[i] > half[i]) return false;
      continue;
    }
    btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) {
      enter = t0;
      axis = i;
      side = d[i] > 0 ? btScalar(-1) : btScalar(1);
    }
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  if (axis < 0 || enter <= btScalar(0) || enter > btScalar(1) || enter >= leave) return false;
  btVector3 local(0, 0, 0);
  local[axis] = side;
  fraction = enter;
  normal = pose.getBasis() * local;
  return true;
}

void* SolidOnlyVehicleRaycaster::castRay(const btVector3& from, const btVector3& to,
                                         btVehicleRaycasterResult& result) {
  // Walks Bullet's broadphase along the ray, closest hit first wins; each hit
  // shortens the rest of the walk.
  struct Walk : btBroadphaseRayCallback {
    Walk(const btVector3& from, const btVector3& to, const btCollisionObject* ignore, int mask)
        : from(from), to(to), ignore(ignore), mask(mask) {
      btVector3 dir = to - from;
      length = dir.length();
      if (length > 0) dir /= length;
      for (int i = 0; i < 3; ++i) {
        m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        m_signs[i] = m_rayDirectionInverse[i] < 0 ? 1 : 0;
      }
      m_lambda_max = length;
    }
    bool process(const btBroadphaseProxy* proxy) override {
      if ((proxy->m_collisionFilterGroup & mask) == 0) return true;
      auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
      if (o == ignore || !o->hasContactResponse()) return true;
      const btCollisionShape* shape = o->getCollisionShape();
      btScalar f;
      btVector3 n;
      if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        if (!rayHitsBox(*static_cast<const btBoxShape*>(shape), o->getWorldTransform(), from, to, f, n)) return true;
      } else {
        btCollisionWorld::ClosestRayResultCallback single(from, to);
        single.m_closestHitFraction = fraction;
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to), o, shape, o->getWorldTransform(),
                                        single);
        if (!single.hasHit()) return true;
        f = single.m_closestHitFraction;
        n = single.m_hitNormalWorld;
      }
      if (f >= fraction) return true;
      fraction = f;
      normal = n;
      hit = o;
      m_lambda_max = f * length;
      return true;
    }
    btVector3 from, to;
    const btCollisionObject* ignore;
    int mask;
    btScalar length = 0;
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};
    btCollisionObject* hit = nullptr;
  } walk(from, to, ignore_, mask_);
  world_->getBroadphase()->rayTest(from, to, walk);
  if (!walk.hit) return nullptr;
  result.m_hitPointInWorld.setInterpolate3(from, to, walk.fraction);
  result.m_hitNormalInWorld = walk.normal.normalized();
  result.m_distFraction = walk.fraction;
  return walk.hit;
}

}  // namespace hv
