#include "engine/physics/bullet_access.h"

#include <algorithm>
#include <utility>

#include "engine/physics/physics_internal.h"

namespace hv {

Collider* colliderOf(const btCollisionObject* object, int child) {
  physics_detail::ColliderSlot* s = physics_detail::colliderOfObject(object, child);
  return s ? s->collider : nullptr;
}

namespace {

// Bullet's ray against a convex shape is an iterative cast whose error grows with
// the shape: on a ground box kilometres wide it lands wheels a tenth of a metre
// off and flickers, so the car floats on half-loaded springs. A box has an exact
// answer; the fraction along from..to where the ray enters it, and the face's normal.
bool rayIntoBox(const btBoxShape& box, const btTransform& pose, const btVector3& from, const btVector3& to,
                btScalar& fraction, btVector3& normal) {
  const btTransform inv = pose.inverse();
  const btVector3 a = inv(from), d = inv(to) - a, half = box.getHalfExtentsWithMargin();
  btScalar enter = 0, leave = 1;
  int face = -1;
  btScalar faceSign = 0;
  for (int i = 0; i < 3; ++i) {
    if (btFabs(d[i]) < btScalar(1e-9)) {
      if (a[i] < -half[i] || a[i] > half[i]) return false;
      continue;
    }
    btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
    btScalar sign = -1;
    if (t0 > t1) {
      std::swap(t0, t1);
      sign = 1;
    }
    if (t0 > enter) {
      enter = t0;
      face = i;
      faceSign = sign;
    }
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  if (face < 0) return false;  // starts inside: leave it to Bullet
  btVector3 n(0, 0, 0);
  n[face] = faceSign;
  fraction = enter;
  normal = pose.getBasis() * n;
  return true;
}

// The exact entry into the hit object's box (or boxes, on a body), when it has one.
bool exactBoxHit(const btCollisionObject& o, const btVector3& from, const btVector3& to, btScalar& fraction,
                 btVector3& normal) {
  const btCollisionShape* shape = o.getCollisionShape();
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE)
    return rayIntoBox(*static_cast<const btBoxShape*>(shape), o.getWorldTransform(), from, to, fraction, normal);
  if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
  const auto* compound = static_cast<const btCompoundShape*>(shape);
  bool hit = false;
  for (int i = 0; i < compound->getNumChildShapes(); ++i) {
    const btCollisionShape* child = compound->getChildShape(i);
    if (child->getShapeType() != BOX_SHAPE_PROXYTYPE) continue;
    btScalar f;
    btVector3 n;
    if (rayIntoBox(*static_cast<const btBoxShape*>(child), o.getWorldTransform() * compound->getChildTransform(i),
                   from, to, f, n) &&
        (!hit || f < fraction)) {
      fraction = f;
      normal = n;
      hit = true;
    }
  }
  return hit;
}

}  // namespace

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
  btScalar fraction;
  btVector3 normal;
  if (exactBoxHit(*cb.m_collisionObject, from, to, fraction, normal)) {
    result.m_distFraction = fraction;
    result.m_hitPointInWorld = from.lerp(to, fraction);
    result.m_hitNormalInWorld = normal;
  }
  return const_cast<btCollisionObject*>(cb.m_collisionObject);
}

}  // namespace hv
