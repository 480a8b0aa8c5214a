#pragma once
// Inside the physics layer: what each component keeps in Bullet, and the state of
// the system. Included by engine/physics sources only.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/physics/body.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/static_triggers.h"

namespace hv::physics_detail {

// btCollisionObject::getUserIndex() tells what getUserPointer() points at.
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

struct BodySlot;

// Queues the slot on its system's list of changed transforms, once until synced.
struct Watched : TransformWatch {
  PhysicsSystem* system = nullptr;  // set while registered
  int queuedAt = -1;                // index in the system's list while queued
};

struct ColliderSlot : Watched {
  explicit ColliderSlot(Collider& c) : collider(&c) {}
  void transformChanged() override;
  Collider* collider;
  uint64_t id = 0;                  // enable order; orders events
  size_t index = 0;                 // in the system's `colliders` while registered
  bool trigger = false;             // as placed
  bool silent = false;              // its scene is unloading: pairs end without exits
  BodySlot* owner = nullptr;        // body carrying it
  std::unique_ptr<btCollisionShape> shape;
  // Static solids and all triggers are objects of their own; solids under a body
  // are children of the body's compound shape.
  std::unique_ptr<btCollisionObject> standalone;
  btDbvtNode* leaf = nullptr;  // a static trigger's place among the others
  int group = 0;
  uint32_t version = 0;  // transform version last seen
  bool misplaced = false;  // its body went without notice: place it at the next sync
  glm::vec3 scale{0.0f};
  btTransform local = btTransform::getIdentity();  // relative to the owner body
};

struct BodySlot : Watched {
  explicit BodySlot(Body& b) : body(&b) {}
  void transformChanged() override;
  // Made on the main thread at the first enable (scenes are built on a loader
  // thread, and Bullet's body constructor counts bodies in a plain static).
  void create();
  Body* body;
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

enum class EventKind { Enter, Stay, Exit, Collide };

struct Event {
  EventKind kind;
  Ref<Collider> self;
  Ref<Collider> other;
  Ref<SceneObject> selfBodyObject;  // also told, when a body elsewhere carries `self`
  Ref<Body> otherBody;
  Collision data;  // Collide only; pointers filled at delivery
};

struct ContactInfo {
  glm::vec3 point{0.0f};
  glm::vec3 normalTowardsA{0.0f};
  float impulse = 0.0f;
};

using PairKey = std::pair<uint64_t, uint64_t>;

struct PairState {
  PairKey key;
  ColliderSlot* a = nullptr;  // lower id
  ColliderSlot* b = nullptr;
  bool trigger = false;
  bool fresh = false;  // started this step; `contact` holds its deepest point
  ContactInfo contact;
};

// One manifold point between two colliders, as gathered after a step.
struct PointSeen {
  PairKey key;
  uint32_t order = 0;  // manifold order, so sums and ties come out as before
  ColliderSlot* a = nullptr;
  ColliderSlot* b = nullptr;
  float distance = 0.0f;
  float impulse = 0.0f;
  glm::vec3 point{0.0f};
  glm::vec3 normalTowardsA{0.0f};
};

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
  physics_detail::StaticTriggers triggers{config};

  std::vector<physics_detail::ColliderSlot*> colliders;  // any order: leaving swaps the last in
  std::vector<physics_detail::BodySlot*> bodies;
  std::vector<physics_detail::BodySlot*> rebuilds;
  std::vector<physics_detail::JointSlot*> joints;  // registration order
  // Transforms changed since the last sync; removed slots leave a nullptr.
  std::vector<physics_detail::ColliderSlot*> changedColliders, syncingColliders;
  std::vector<physics_detail::BodySlot*> changedBodies, syncingBodies;
  std::vector<physics_detail::BodySlot*> moved;  // dynamic bodies written back, parents first
  std::vector<physics_detail::ColliderSlot*> carried;  // triggers on bodies that meet static triggers
  std::vector<physics_detail::Mover> movers;
  uint64_t nextColliderId = 1;
  int nextBodyId = 1;
  uint64_t steps = 0;

  // Pairs touching after the last step, by key; the rest is reused step to step.
  std::vector<physics_detail::PairState> touching, now;
  std::vector<physics_detail::PointSeen> points;
  std::vector<physics_detail::Event> events;  // a step's, kept for their storage
  int delivering = 0;  // inside event handlers: exits wait in `queued`
  std::vector<physics_detail::PendingExit> queued;
  // Components being told, stacked per nested delivery.
  std::vector<Ref<Component>> audience;
};

namespace physics_detail {
// After a step: new touching pairs against the last step's, events delivered.
void updateContacts(PhysicsSystem::Impl& im);
// Forgets the collider's pairs; the trigger pairs' other sides get their exits.
void endPairs(PhysicsSystem::Impl& im, ColliderSlot& gone);
// Awake from now on; a kinematic body is kept awake, as it follows its transform.
void wake(BodySlot& b);
// Wakes the sleeping bodies whose boxes reach into lo..hi: what rested on or
// against something that moved or went would hang in the air otherwise.
void wakeBodiesIn(PhysicsSystem::Impl& im, const btVector3& lo, const btVector3& hi);
void wakeBodiesAround(PhysicsSystem::Impl& im, const btCollisionObject& o);
// Makes the constraints of joints whose bodies are both in the world.
void attachJoints(PhysicsSystem::Impl& im);
// Takes out every constraint on `body` before it leaves the world; `leaving`
// (not just rebuilt) means the joints measure their frames anew next time.
void detachJoints(PhysicsSystem::Impl& im, BodySlot& body, bool leaving);
// Takes one joint's constraint out of the world.
void detachJoint(PhysicsSystem::Impl& im, JointSlot& joint);
}  // namespace physics_detail

}  // namespace hv
