// Wheel rays meet boxes through an exact test of their own: it must find what
// Bullet's general ray test finds, and the vehicle caster must pick the same hit.
// Bullet's convex cast stops within a centimetre of the surface (it iterates until
// the squared distance is below 1e-4), so that is as close as the two can agree;
// ours lands on the surface itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/body.h"
#include "engine/physics/bullet_access.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "support/test_world.h"

namespace {

using testing_support::TestWorld;

constexpr btScalar kBulletTolerance = 0.01f;  // metres

struct Bullets {
  bool hit = false;
  btScalar fraction = 1;
  btVector3 normal{0, 0, 0};
};

// Bullet's own answer for one object.
Bullets bulletRay(btCollisionObject& o, const btVector3& from, const btVector3& to) {
  btCollisionWorld::ClosestRayResultCallback cb(from, to);
  btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                  btTransform(btQuaternion::getIdentity(), to), &o, o.getCollisionShape(),
                                  o.getWorldTransform(), cb);
  Bullets b;
  b.hit = cb.hasHit();
  if (b.hit) {
    b.fraction = cb.m_closestHitFraction;
    b.normal = cb.m_hitNormalWorld.normalized();
  }
  return b;
}

TEST(BoxRay, MatchesBulletsRayTestOnFacesEdgesMissesRotatedBoxesAndInsideStarts) {
  struct Case {
    const char* name;
    btVector3 half;
    btVector3 euler;  // degrees, about x, y, z
    btVector3 from, to;
    bool hits;
    bool onEdge;  // the normal may be either face's
  };
  const btVector3 unit(1, 1, 1), plank(2, 0.25f, 0.5f);
  const Case cases[] = {
      {"down onto the top", unit, {0, 0, 0}, {0.2f, 3, -0.4f}, {0.2f, -3, -0.4f}, true, false},
      {"up into the bottom", unit, {0, 0, 0}, {0, -3, 0}, {0, 3, 0}, true, false},
      {"along +x", plank, {0, 0, 0}, {-5, 0.1f, 0.2f}, {5, 0.1f, 0.2f}, true, false},
      {"along -z", plank, {0, 0, 0}, {1.5f, 0, 4}, {1.5f, 0, -4}, true, false},
      {"slanted onto a side", unit, {0, 0, 0}, {3, 2, 0.5f}, {-1, -0.5f, 0}, true, false},
      {"turned 30 degrees", plank, {0, 30, 0}, {0.5f, 3, 0.3f}, {0.5f, -3, 0.3f}, true, false},
      {"tilted and turned", unit, {20, 45, 10}, {4, 0.3f, 0.2f}, {-4, 0.3f, 0.2f}, true, false},
      {"onto an edge", unit, {0, 0, 0}, {2, 2, 0}, {0, 0, 0}, true, true},
      {"onto a turned edge", unit, {0, 45, 0}, {3, 0.5f, 0}, {-3, 0.5f, 0}, true, true},
      {"beside it", unit, {0, 0, 0}, {1.2f, 3, 0}, {1.2f, -3, 0}, false, false},
      {"past a corner", unit, {0, 0, 0}, {3, 3, 0}, {3, -3, 3}, false, false},
      {"beside a turned box", unit, {0, 45, 0}, {1.3f, 3, 0.2f}, {1.3f, -3, 0.2f}, false, false},
      {"stops short", unit, {0, 0, 0}, {0, 5, 0}, {0, 1.5f, 0}, false, false},
      {"points away", unit, {0, 0, 0}, {0, 2, 0}, {0, 6, 0}, false, false},
      {"starts inside", unit, {0, 0, 0}, {0, 0.5f, 0}, {0, -5, 0}, false, false},
      {"starts inside a turned box", plank, {10, 60, 0}, {0.5f, 0, 0}, {6, 0, 0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    btBoxShape shape(c.half);
    btCollisionObject o;
    o.setCollisionShape(&shape);
    btQuaternion q;
    q.setEulerZYX(glm::radians(c.euler.z()), glm::radians(c.euler.y()), glm::radians(c.euler.x()));
    const btTransform pose(q, btVector3(0.3f, -0.2f, 0.1f));
    o.setWorldTransform(pose);
    const btVector3 from = pose * c.from, to = pose * c.to;  // the table is in the box's frame

    const Bullets bullet = bulletRay(o, from, to);
    btScalar fraction = -1;
    btVector3 normal;
    const bool ours = hv::rayHitsBox(shape, pose, from, to, fraction, normal);
    ASSERT_EQ(bullet.hit, c.hits);  // the table says what Bullet does
    ASSERT_EQ(ours, bullet.hit);
    if (!ours) continue;
    const btScalar length = (to - from).length();
    EXPECT_NEAR(fraction * length, bullet.fraction * length, kBulletTolerance);
    // Exactly on the surface: on one face plane, within the others.
    const btVector3 at = pose.invXform(from.lerp(to, fraction));
    btScalar outmost = 0;
    for (int i = 0; i < 3; ++i) outmost = std::max(outmost, std::abs(at[i]) / c.half[i]);
    EXPECT_NEAR(outmost, 1.0f, 1e-5f);
    EXPECT_NEAR(normal.length(), 1.0f, 1e-5f);
    EXPECT_LT(normal.dot(to - from), 0.0f);  // it faces the ray
    if (!c.onEdge) {
      EXPECT_GT(normal.dot(bullet.normal), 0.99f);
    } else {
      // One of the two faces that meet there, where Bullet blends them.
      const btVector3 local = pose.getBasis().transpose() * normal;
      EXPECT_NEAR(std::abs(local.x()) + std::abs(local.y()) + std::abs(local.z()), 1.0f, 1e-5f);
      EXPECT_GT(normal.dot(bullet.normal), 0.5f);
    }
  }
}

// The vehicle caster against a world of boxes and other shapes picks the same
// object, point and normal as Bullet's world ray test with the same filter.
TEST(BoxRay, TheWheelCasterAgreesWithTheWorldsRayTest) {
  TestWorld w;
  auto add = [&](const std::string& name, glm::vec3 pos, glm::vec3 euler) -> hv::SceneObject& {
    hv::SceneObject& o = w->createObject(name);
    o.transform().setPosition(pos);
    o.transform().setEulerAngles(euler);
    return o;
  };
  add("Ground", {0, -0.5f, 0}, {0, 0, 0}).addComponent<hv::BoxCollider>().setSize({40, 1, 40});
  add("Ramp", {2, 0.2f, 0}, {0, 30, 12}).addComponent<hv::BoxCollider>().setSize({3, 0.4f, 2});
  add("Rock", {-2, 0, 1}, {0, 0, 0}).addComponent<hv::SphereCollider>().setRadius(0.7f);
  add("Log", {0, 0.3f, -3}, {0, 0, 90}).addComponent<hv::CapsuleCollider>().setRadius(0.3f);
  hv::SceneObject& zone = add("Zone", {0, 0.5f, 3}, {0, 0, 0});
  auto& z = zone.addComponent<hv::BoxCollider>();
  z.setSize({4, 1, 2});
  z.setTrigger(true);
  hv::SceneObject& car = add("Car", {0, 2, 0}, {0, 0, 0});
  car.addComponent<hv::BoxCollider>().setSize({2, 1, 4});
  auto& body = car.addComponent<hv::Body>();
  body.setKinematic(true);
  auto& physics = hv::PhysicsSystem::of(w.world());
  physics.syncTransforms();
  btCollisionWorld* world = physics.dynamicsWorld();
  hv::SolidOnlyVehicleRaycaster caster(world, body.rigidBody());

  int hits = 0;
  for (int ix = -8; ix <= 8; ++ix)
    for (int iz = -8; iz <= 8; ++iz) {
      const btVector3 from(0.45f * static_cast<float>(ix), 3.0f, 0.45f * static_cast<float>(iz));
      const btVector3 to = from + btVector3(0.05f * static_cast<float>(iz), -4.0f, 0.0f);
      SCOPED_TRACE(std::to_string(ix) + "," + std::to_string(iz));
      struct Solid : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        const btCollisionObject* ignore = nullptr;
        bool needsCollision(btBroadphaseProxy* p) const override {
          auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
          return (p->m_collisionFilterGroup & hv::kSolidMask) && o != ignore && o->hasContactResponse();
        }
      } expected(from, to);
      expected.ignore = body.rigidBody();
      world->rayTest(from, to, expected);
      btVehicleRaycaster::btVehicleRaycasterResult got;
      void* object = caster.castRay(from, to, got);
      ASSERT_EQ(object != nullptr, expected.hasHit());
      if (!object) continue;
      ++hits;
      EXPECT_EQ(object, expected.m_collisionObject);
      EXPECT_LT((got.m_hitPointInWorld - expected.m_hitPointWorld).length(), kBulletTolerance);
      EXPECT_NEAR(got.m_distFraction * (to - from).length(), expected.m_closestHitFraction * (to - from).length(), kBulletTolerance);
      EXPECT_GT(got.m_hitNormalInWorld.dot(expected.m_hitNormalWorld.normalized()), 0.98f);
    }
  EXPECT_EQ(hits, 17 * 17);  // the ground is under every one
}

}  // namespace
