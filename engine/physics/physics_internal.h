#pragma once
// Inside the physics layer: what each component keeps in Bullet, and the state of
// the system. Included by engine/physics sources only.
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/ref.h"
#include "engine/physics/body.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_system.h"

namespace hv::physics_detail {

// btCollisionObject::getUserIndex() tells what getUserPointer() points at.
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

struct BodySlot;

struct ColliderSlot {
  explicit ColliderSlot(Collider& c) : collider(&c) {}
  Collider* collider;
  PhysicsSystem* system = nullptr;  // set while registered
  uint64_t id = 0;                  // enable order; orders events
  bool trigger = false;             // as placed
  bool silent = false;              // its scene is unloading: pairs end without exits
  BodySlot* owner = nullptr;        // body carrying it
  std::unique_ptr<btCollisionShape> shape;
  // Static solids and all triggers are objects of their own; solids under a body
  // are children of the body's compound shape.
  std::unique_ptr<btCollisionObject> standalone;
  int group = 0;
  uint32_t version = 0;  // transform version last seen
  bool misplaced = false;  // its body went without notice: place it at the next sync
  glm::vec3 scale{0.0f};
  btTransform local = btTransform::getIdentity();  // relative to the owner body
};

struct BodySlot {
  explicit BodySlot(Body& b) : body(&b) {}
  // Made on the main thread at the first enable (scenes are built on a loader
  // thread, and Bullet's body constructor counts bodies in a plain static).
  void create();
  Body* body;
  PhysicsSystem* system = nullptr;
  int id = 0;  // Bullet user index 2 of everything it carries
  btDefaultMotionState motion;
  std::unique_ptr<btCollisionShape> shape;  // compound of the parts, or empty
  std::unique_ptr<btRigidBody> rigid;
  glm::vec3 velocity{0.0f}, angularVelocity{0.0f};  // until `rigid` exists
  std::vector<ColliderSlot*> parts;  // solid colliders, in id order
  bool inWorld = false;
  bool placedOnce = false;
  bool placedKinematic = false;
  bool needsRebuild = false;
  uint32_t version = 0;
  btVector3 preLinear{0, 0, 0}, preAngular{0, 0, 0};  // velocities before the step
};

struct JointSlot {
  explicit JointSlot(Joint& j) : joint(&j) {}
  Joint* joint;
  PhysicsSystem* system = nullptr;  // set while registered
  std::unique_ptr<btTypedConstraint> constraint;  // in the world while set
  BodySlot* a = nullptr;  // the bodies it holds, while it exists
  BodySlot* b = nullptr;
  // The joint frame in each body's space, measured between these two bodies and
  // kept while both stay in the simulation (never dereferenced; cleared when
  // either leaves).
  BodySlot* measuredA = nullptr;
  BodySlot* measuredB = nullptr;
  btTransform inA = btTransform::getIdentity();
  btTransform inB = btTransform::getIdentity();
};

// Keeps a body's own colliders from meeting each other, and jointed bodies too.
struct SameBodyFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

struct PendingExit {
  Ref<Collider> self;   // the side that stays
  Ref<Collider> other;  // the side that left
  Ref<SceneObject> selfBodyObject;
};

struct ContactInfo {
  glm::vec3 point{0.0f};
  glm::vec3 normalTowardsA{0.0f};
  float impulse = 0.0f;
};

struct PairState {
  ColliderSlot* a = nullptr;  // lower id
  ColliderSlot* b = nullptr;
  bool trigger = false;
};

using PairKey = std::pair<uint64_t, uint64_t>;

// The collider a Bullet object (and compound child) stands for; nullptr for
// objects added by packages.
ColliderSlot* colliderOfObject(const btCollisionObject* o, int child);

}  // namespace hv::physics_detail

namespace hv {

struct PhysicsSystem::Impl {
  Impl();
  ~Impl();

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  physics_detail::SameBodyFilter filter;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  std::vector<physics_detail::ColliderSlot*> colliders;  // registration order
  std::vector<physics_detail::BodySlot*> bodies;
  std::vector<physics_detail::BodySlot*> rebuilds;
  std::vector<physics_detail::JointSlot*> joints;  // registration order
  uint64_t nextColliderId = 1;
  int nextBodyId = 1;
  uint64_t steps = 0;

  std::map<physics_detail::PairKey, physics_detail::PairState> touching;
  int delivering = 0;  // inside event handlers: exits wait in `queued`
  std::vector<physics_detail::PendingExit> queued;
};

namespace physics_detail {
// After a step: new touching pairs against the last step's, events delivered.
void updateContacts(PhysicsSystem::Impl& im);
// Forgets the collider's pairs; the trigger pairs' other sides get their exits.
void endPairs(PhysicsSystem::Impl& im, ColliderSlot& gone);
// Makes the constraints of joints whose bodies are both in the world.
void attachJoints(PhysicsSystem::Impl& im);
// Takes out every constraint on `body` before it leaves the world; `leaving`
// (not just rebuilt) means the joints measure their frames anew next time.
void detachJoints(PhysicsSystem::Impl& im, BodySlot& body, bool leaving);
// Takes one joint's constraint out of the world.
void detachJoint(PhysicsSystem::Impl& im, JointSlot& joint);
}  // namespace physics_detail

}  // namespace hv
