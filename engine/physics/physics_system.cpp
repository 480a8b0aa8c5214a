/*
 * Mirrors scene colliders and bodies in a Bullet world and carries the simulated motion back to
 * their transforms. A change to a collider or body goes through place, which settles where a
 * collider belongs, and markRebuild, which lists bodies that flushRebuilds then takes out and
 * reinserts. Transform changes only queue a slot; syncTransforms applies them before each step and
 * each query. fixedStep then attaches joints, meets static triggers, steps Bullet, writes poses
 * back and updates contacts. Static triggers are kept outside the Bullet world, so stepping,
 * raycasts and overlap tests each ask for them separately.
 */
#include "engine/physics/physics_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/assert.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_internal.h"

namespace hv {

using namespace physics_detail;

namespace {

constexpr float kFriction = 0.6f;
// Floor for radii and half extents, so a zero size or a zero scale still gives Bullet a shape with
// some volume.
constexpr float kMinExtent = 1e-4f;

// Takes the length of each matrix column, so parent scales are included but the sign is lost: a
// mirrored axis of -2 comes out as 2.
glm::vec3 lossyScale(const Transform& t) {
  const glm::mat4& m = t.localToWorld();
  return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

bool sameScale(glm::vec3 a, glm::vec3 b) {
  // The tolerance grows with the scale but never falls below 1e-5. At scale 1000 a difference of
  // 0.005 is within 0.01 and counts as the same, which spares a new shape for mere rounding.
  glm::vec3 d = glm::abs(a - b);
  return d.x <= 1e-5f * std::max(1.0f, std::abs(a.x)) && d.y <= 1e-5f * std::max(1.0f, std::abs(a.y)) &&
         d.z <= 1e-5f * std::max(1.0f, std::abs(a.z));
}

bool samePose(const btTransform& a, const btTransform& b) {
  // Compares squared distance, so origins may differ by just under 1e-5 units. The inner abs is
  // there because a quaternion and its negative are the same rotation, with dot products of 1 and
  // -1.
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-10f &&
         std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

btTransform objectPose(const Transform& t) { return btTransform(toBullet(t.rotation()), toBullet(t.position())); }

btTransform colliderPose(const Collider& c) {
  // The centre goes through the full transform, scale included: a centre of (0, 1, 0) at scale 2
  // sits two units from the origin. The pose itself holds no scale; makeShape puts that into the
  // shape.
  const Transform& t = c.transform();
  return btTransform(toBullet(t.rotation()), toBullet(t.transformPoint(c.center())));
}

std::unique_ptr<btCollisionShape> makeShape(const ColliderShape& s, glm::vec3 scale) {
  glm::vec3 a = glm::abs(scale);
  switch (s.kind) {
    case ColliderShape::Sphere: {
      // A sphere can't stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 3) gives 1.5.
      float r = std::max(std::abs(s.radius) * std::max({a.x, a.y, a.z}), kMinExtent);
      return std::make_unique<btSphereShape>(r);
    }
    case ColliderShape::Capsule: {
      // A direction outside 0..2 falls back to the y axis.
      int axis = s.direction >= 0 && s.direction <= 2 ? s.direction : 1;
      float across = 0.0f;
      for (int i = 0; i < 3; ++i)
        if (i != axis) across = std::max(across, a[i]);
      float r = std::max(std::abs(s.radius) * across, kMinExtent);
      // The height includes both caps, while Bullet wants only the part between them. Radius 0.5
      // and height 2 along y at scale (1, 3, 2) give a radius of 1 and a cylinder of 2 * 3 - 2 =
      // 4. A height below two radii leaves 0, which is a sphere.
      float cylinder = std::max(std::abs(s.height) * a[axis] - 2.0f * r, 0.0f);
      if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
      if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
      return std::make_unique<btCapsuleShape>(r, cylinder);
    }
    case ColliderShape::Box:
    default: {
      glm::vec3 half = glm::max(glm::abs(s.size) * a * 0.5f, glm::vec3(kMinExtent));
      return std::make_unique<btBoxShape>(toBullet(half));  // keeps its margin inside thin boxes
    }
  }
}

// The nearest Body taking part in physics on the collider's object or above it.
BodySlot* findOwner(const Collider& c) {
  // The search starts at the collider's own object. A body that is not registered is passed over,
  // so addBody and removeBody must set or clear `system` before they place colliders again.
  for (const SceneObject* o = &c.object(); o; o = o->parent())
    for (auto& comp : o->components())
      if (comp->type().isA(Body::staticType())) {
        BodySlot* b = static_cast<Body*>(comp.get())->physicsSlot();
        if (b->system) return b;
      }
  return nullptr;
}

int depthOf(const SceneObject& o) {
  int d = 0;
  for (const SceneObject* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

// A field's patches come and go by the thousand: no search through all of them.
bool unlist(std::vector<ColliderSlot*>& colliders, ColliderSlot& s) {
  // The index is checked against the list because a slot that has left keeps its old one. Removing
  // B from [A, B, C] gives [A, C] with C's index set to 1, so the cost doesn't depend on the
  // list's length.
  if (s.index >= colliders.size() || colliders[s.index] != &s) return false;
  colliders[s.index] = colliders.back();
  colliders[s.index]->index = s.index;
  colliders.pop_back();
  return true;
}

template <class Slot>
void enqueue(std::vector<Slot*>& list, Slot& s) {
  // A slot already queued stays where it is, so many changes between two syncs cost one entry.
  if (s.queuedAt >= 0) return;
  s.queuedAt = static_cast<int>(list.size());
  list.push_back(&s);
}

template <class Slot>
void dequeue(std::vector<Slot*>& list, Slot& s) {
  // The entry is set to null rather than erased, as erasing would shift the others and make their
  // queuedAt wrong. takeQueued drops the nulls later.
  if (s.queuedAt >= 0 && s.queuedAt < static_cast<int>(list.size()) && list[s.queuedAt] == &s) list[s.queuedAt] = nullptr;
  s.queuedAt = -1;
}

// Takes the queued slots out of `changed` in id order (the order they were
// registered in), ready for a new round of changes.
template <class Slot>
void takeQueued(std::vector<Slot*>& changed, std::vector<Slot*>& out) {
  // Swapping keeps the storage of both vectors for reuse. Clearing queuedAt below lets a slot that
  // changes again during the sync join the next round.
  out.swap(changed);
  changed.clear();
  std::erase(out, nullptr);
  for (Slot* s : out) s->queuedAt = -1;
  std::sort(out.begin(), out.end(), [](const Slot* a, const Slot* b) { return a->id < b->id; });
}

}  // namespace

void physics_detail::wake(BodySlot& b) {
  btRigidBody& r = *b.rigid;
  if (b.body->isKinematic()) {
    // Bullet never puts an object in this state to sleep. forceActivationState is needed because
    // setActivationState would not replace DISABLE_DEACTIVATION when a body turns dynamic again.
    r.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    r.forceActivationState(ACTIVE_TAG);
    r.setDeactivationTime(0);
  }
}

void physics_detail::wakeBodiesIn(PhysicsSystem::Impl& im, const btVector3& lo, const btVector3& hi) {
  struct Wake : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
      auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
      // Touches only bodies that are dynamic and asleep. Kinematic bodies never sleep here, and
      // waking an active one would just restart its sleep timer.
      if (o->getUserIndex() == kBodyObject && !o->isStaticOrKinematicObject() && !o->isActive()) o->activate(true);
      return true;
    }
  } wake;
  im.broadphase.aabbTest(lo, hi, wake);
}

void physics_detail::wakeBodiesAround(PhysicsSystem::Impl& im, const btCollisionObject& o) {
  btVector3 lo, hi;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  // Bullet keeps contacts alive up to this distance, so a body at rest may sit slightly apart from
  // what holds it. The wider box still reaches it.
  const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  wakeBodiesIn(im, lo - margin, hi + margin);
}

void ColliderSlot::transformChanged() {
  if (system) enqueue(system->impl()->changedColliders, *this);
}

void BodySlot::transformChanged() {
  if (system) enqueue(system->impl()->changedBodies, *this);
}

bool SameBodyFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  // With a filter callback installed, Bullet skips its own group and mask test, so both directions
  // are checked here first.
  if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) || !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
    return false;
  const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
  const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
  int ia = oa->getUserIndex2();
  int ib = ob->getUserIndex2();
  // Index 0 means that no body carries the object, and many static objects share it, so only
  // positive ids can match. Body 4 and a trigger riding on it both carry 4 and never become a
  // pair.
  if (ia > 0 && ia == ib) return false;
  // Bodies held by a joint pass through each other.
  return oa->checkCollideWith(ob) && ob->checkCollideWith(oa);
}

PhysicsSystem::Impl::Impl() {
  // Set before any object is added, so there is no pair that the filter hasn't judged.
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  world.setGravity(btVector3(0, -9.81f, 0));
  // Static objects are updated when they move; the rest are awake anyway.
  world.setForceUpdateAllAabbs(false);
}

PhysicsSystem::Impl::~Impl() = default;

PhysicsSystem::PhysicsSystem() : impl_(std::make_unique<Impl>()) {}

// Components still registered (only when the world outlives its objects) are let
// go without events; their Bullet objects leave the world before it goes.
PhysicsSystem::~PhysicsSystem() {
  // Joints go first, because their constraints refer to rigid bodies that are taken out of the
  // world further down.
  for (JointSlot* j : impl_->joints) {
    detachJoint(*impl_, *j);
    j->system = nullptr;
  }
  for (ColliderSlot* s : impl_->colliders) {
    s->collider->transform().removeWatch(*s);
    s->queuedAt = -1;
    // A slot with a leaf was never added to the Bullet world, so it is removed from the static
    // triggers instead.
    if (s->leaf) {
      impl_->triggers.remove(*s);
    } else if (s->standalone) {
      impl_->triggers.forgetMover(s->standalone.get());
      impl_->world.removeCollisionObject(s->standalone.get());
    }
    s->standalone.reset();
    s->owner = nullptr;
    s->system = nullptr;
  }
  for (BodySlot* b : impl_->bodies) {
    b->body->transform().removeWatch(*b);
    b->queuedAt = -1;
    impl_->triggers.forgetMover(b->rigid.get());
    if (b->inWorld) impl_->world.removeRigidBody(b->rigid.get());
    b->inWorld = false;
    b->parts.clear();
    b->system = nullptr;
  }
}

PhysicsSystem& PhysicsSystem::of(World& world) {
  // Adds the system on the first request for a world; later calls return that same one.
  if (auto* s = world.system<PhysicsSystem>()) return *s;
  return static_cast<PhysicsSystem&>(world.addSystem(std::make_unique<PhysicsSystem>()));
}

btDiscreteDynamicsWorld* PhysicsSystem::dynamicsWorld() const { return &impl_->world; }

glm::vec3 PhysicsSystem::gravity() const { return fromBullet(impl_->world.getGravity()); }

void PhysicsSystem::setGravity(glm::vec3 g) {
  impl_->world.setGravity(toBullet(g));
  // Bullet hands a new gravity only to bodies that are awake and not flagged to ignore it, so the
  // motion settings are applied again to each registered body.
  for (BodySlot* b : impl_->bodies) b->body->applyMotionSettings();
}

uint64_t PhysicsSystem::stepCount() const { return impl_->steps; }

// ---------------------------------------------------------------- placement

namespace {

void markRebuild(PhysicsSystem::Impl& im, BodySlot* b) {
  // The flag keeps a body on the list once, however many of its colliders change before
  // flushRebuilds runs. A null or unregistered body is ignored, so callers needn't check.
  if (!b || !b->system || b->needsRebuild) return;
  b->needsRebuild = true;
  im.rebuilds.push_back(b);
}

// Takes the collider out of Bullet; its shape stays until replaced.
void unplace(PhysicsSystem::Impl& im, ColliderSlot& s) {
  if (BodySlot* b = s.owner) {
    auto it = std::find(b->parts.begin(), b->parts.end(), &s);
    if (it != b->parts.end()) {
      b->parts.erase(it);
      // Bullet fills the gap with the last child, so child order may no longer match `parts`.
      // Until the rebuild marked below, an index into `parts` must not be used on the compound.
      if (auto* compound = dynamic_cast<btCompoundShape*>(b->shape.get())) compound->removeChildShape(s.shape.get());
      markRebuild(im, b);
    }
  }
  if (s.leaf) {
    im.triggers.remove(s);
  } else if (s.standalone) {
    // Done while the object still has its shape and pose, which give the box to wake.
    wakeBodiesAround(im, *s.standalone);
    std::erase(im.carried, &s);
    im.triggers.forgetMover(s.standalone.get());
    im.world.removeCollisionObject(s.standalone.get());
  }
  s.standalone.reset();
  s.owner = nullptr;
}

void makeStandalone(PhysicsSystem::Impl& im, ColliderSlot& s) {
  btTransform pose = colliderPose(*s.collider);
  if (s.trigger) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(s.shape.get());
    // A trigger reports overlaps without pushing anything. One riding on a body is kinematic
    // because it is moved from outside; the others are static.
    o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                         (s.owner ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT));
    s.group = !s.owner ? kStaticTriggerGroup : s.collider->bodiesOnly() ? kBodiesOnlyTriggerGroup : kBodyTriggerGroup;
    s.standalone = std::move(o);
  } else {
    // Zero mass makes a static rigid body, and without a motion state its pose is set by hand
    // below.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, s.shape.get());
    info.m_friction = kFriction;
    s.standalone = std::make_unique<btRigidBody>(info);
    s.group = kStaticGroup;
  }
  btCollisionObject* o = s.standalone.get();
  o->setWorldTransform(pose);
  o->setInterpolationWorldTransform(pose);
  o->setUserPointer(&s);
  o->setUserIndex(kColliderObject);
  // Gives a carried trigger its body's id, which is how SameBodyFilter keeps it from meeting that
  // body.
  o->setUserIndex2(s.owner ? s.owner->id : 0);
  // A sleeping body would not notice what appears where it rests.
  wakeBodiesAround(im, *o);
  // Static triggers end here: they join their own structure and never enter the Bullet world.
  if (s.group == kStaticTriggerGroup) {
    o->forceActivationState(ISLAND_SLEEPING);
    im.triggers.add(s);
    return;
  }
  if (s.group == kBodyTriggerGroup) im.carried.push_back(&s);
  if (auto* rb = btRigidBody::upcast(o))
    im.world.addRigidBody(rb, s.group, collisionMaskOf(s.group));
  else
    im.world.addCollisionObject(o, s.group, collisionMaskOf(s.group));
  // Colliders without a body never move on their own; a carried trigger follows
  // its body every step.
  o->forceActivationState(s.owner ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
}

// (Re)builds the collider's shape for its current size and scale and puts it
// where it belongs: into its body's compound, or into the world on its own.
void place(PhysicsSystem::Impl& im, ColliderSlot& s) {
  const Transform& t = s.collider->transform();
  // Must come before the fields below change: it needs the old owner and standalone object to find
  // what to take out, and nothing in Bullet may still point at the shape about to be replaced.
  unplace(im, s);
  // Noting the version now lets the next sync skip a change that this placement has already taken
  // in.
  s.version = t.version();
  s.scale = lossyScale(t);
  s.shape = makeShape(s.collider->shape(), s.scale);
  s.trigger = s.collider->isTrigger();
  s.owner = findOwner(*s.collider);
  if (s.owner && !s.trigger) {
    auto& parts = s.owner->parts;
    // Sorted by id, so the compound's children come out in the same order however the colliders
    // were placed.
    parts.insert(std::upper_bound(parts.begin(), parts.end(), &s,
                                  [](const ColliderSlot* a, const ColliderSlot* b) { return a->id < b->id; }),
                 &s);
    markRebuild(im, s.owner);
  } else {
    makeStandalone(im, s);
  }
}

// Pitfall-proof (re)insertion of a body: out of the world, shape, flags and mass
// properties set for its kind, back in (so group and mask are recomputed).
void rebuild(PhysicsSystem::Impl& im, BodySlot& b) {
  b.needsRebuild = false;
  Body& body = *b.body;
  btRigidBody& r = *b.rigid;
  btVector3 linear = r.getLinearVelocity(), angular = r.getAngularVelocity();
  if (b.inWorld) {
    // Constraints must leave before the body they hold. Passing false keeps the measured joint
    // frames, so a rebuild does not shift the joint.
    detachJoints(im, b, false);
    wakeBodiesAround(im, r);
    im.triggers.forgetMover(&r);
    im.world.removeRigidBody(&r);
  }

  const Transform& t = body.transform();
  btTransform pose = objectPose(t);
  std::unique_ptr<btCollisionShape> shape;
  if (b.parts.empty()) {
    shape = std::make_unique<btEmptyShape>();
  } else {
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.parts.size()));
    btTransform inverse = pose.inverse();
    for (ColliderSlot* p : b.parts) {
      // Each part is stored relative to the body. With the body at x = 5 and the collider at x =
      // 7, both unrotated, the child sits at x = 2.
      p->local = inverse * colliderPose(*p->collider);
      compound->addChildShape(p->local, p->shape.get());
    }
    shape = std::move(compound);
  }
  // The body gets the new shape first; the next line then frees the old one, which nothing points
  // at any more.
  r.setCollisionShape(shape.get());
  b.shape = std::move(shape);

  const bool kinematic = body.isKinematic();
  int flags = r.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  r.setCollisionFlags(kinematic ? flags | btCollisionObject::CF_KINEMATIC_OBJECT : flags);
  if (kinematic) {
    r.setMassProps(0.0f, btVector3(0, 0, 0));
  } else {
    btVector3 inertia(0, 0, 0);
    if (b.parts.empty())
      inertia = btVector3(1, 1, 1) * (0.1f * body.mass());  // a half-metre ball
    else
      b.shape->calculateLocalInertia(body.mass(), inertia);
    r.setMassProps(body.mass(), inertia);
  }
  r.updateInertiaTensor();
  body.applyMotionSettings();

  r.setWorldTransform(pose);
  r.setInterpolationWorldTransform(pose);
  b.motion.setWorldTransform(pose);
  // A body that changes kind starts at rest; otherwise it keeps its motion.
  if (kinematic || (b.placedOnce && b.placedKinematic != kinematic)) linear = angular = btVector3(0, 0, 0);
  r.setLinearVelocity(linear);
  r.setAngularVelocity(angular);
  r.setInterpolationLinearVelocity(linear);
  r.setInterpolationAngularVelocity(angular);

  // A body with no solid collider still moves, but meets nothing.
  int group = b.parts.empty() ? 0 : (kinematic ? kKinematicGroup : kDynamicGroup);
  im.world.addRigidBody(&r, group, collisionMaskOf(group));
  wake(b);
  b.inWorld = true;
  b.placedOnce = true;
  b.placedKinematic = kinematic;
  b.version = t.version();
  ++im.bodyEpoch;
  // Both ends of the step's motion are set to the same pose, so nothing is left to blend across
  // the jump.
  b.fromPosition = b.toPosition = t.position();
  b.fromRotation = b.toRotation = t.rotation();
}

// Before the step, so the triggers are met at the poses the world meets the rest at.
void collideStaticTriggers(PhysicsSystem::Impl& im) {
  if (im.triggers.size() == 0) return;
  std::vector<Mover>& movers = im.movers;
  movers.clear();
  // Body ids and collider ids count separately, so the lowest bit keeps their keys apart: body 3
  // gets 6 and carried collider 3 gets 7. Sorting then gives an order that doesn't depend on the
  // lists.
  for (BodySlot* b : im.bodies)
    if (b->inWorld && !b->parts.empty()) movers.push_back({static_cast<uint64_t>(b->id) << 1, b->rigid.get()});
  for (ColliderSlot* c : im.carried) movers.push_back({c->id << 1 | 1, c->standalone.get()});
  std::sort(movers.begin(), movers.end(), [](const Mover& a, const Mover& b) { return a.key < b.key; });
  im.triggers.collide(movers, im.world.getDispatchInfo());
}

void flushRebuilds(PhysicsSystem::Impl& im) {
  while (!im.rebuilds.empty()) {
    // The list is moved out first, so a body marked during a rebuild lands on a fresh list and the
    // outer loop picks it up.
    auto list = std::move(im.rebuilds);
    im.rebuilds.clear();
    for (BodySlot* b : list)
      if (b->system && b->needsRebuild) rebuild(im, *b);
  }
}

}  // namespace

void PhysicsSystem::addCollider(Collider& c) {
  ColliderSlot& s = *c.physicsSlot();
  if (s.system) return;
  s.system = this;
  // Each enable takes a new id, so a collider that is switched off and on moves to the end of the
  // id order.
  s.id = impl_->nextColliderId++;
  s.silent = false;
  s.index = impl_->colliders.size();
  impl_->colliders.push_back(&s);
  c.transform().addWatch(s);
  place(*impl_, s);
  flushRebuilds(*impl_);
}

void PhysicsSystem::removeCollider(Collider& c) {
  ColliderSlot& s = *c.physicsSlot();
  if (s.system != this) return;
  unplace(*impl_, s);
  const bool listed = unlist(impl_->colliders, s);
  HV_ASSERT_MSG(listed, "a registered collider is listed once");
  c.transform().removeWatch(s);
  dequeue(impl_->changedColliders, s);
  s.system = nullptr;
  // The shape is kept until its former body has been rebuilt, and pairs end last, when the
  // collider has fully left the system.
  flushRebuilds(*impl_);
  s.shape.reset();
  endPairs(*impl_, s);
}

void PhysicsSystem::colliderShapeChanged(Collider& c) {
  ColliderSlot& s = *c.physicsSlot();
  if (s.system != this) return;
  place(*impl_, s);
  flushRebuilds(*impl_);
}

void PhysicsSystem::colliderTriggerChanged(Collider& c) {
  if (c.physicsSlot()->system != this) return;
  // Leaving and joining again ends the pairs of the old kind, so a solid contact can't live on as
  // a trigger pair. The collider also gets a new id.
  removeCollider(c);
  addCollider(c);
}

void PhysicsSystem::addBody(Body& b) {
  BodySlot& s = *b.physicsSlot();
  if (s.system) return;
  s.system = this;
  s.id = impl_->nextBodyId++;
  s.create();
  s.rigid->setUserIndex2(s.id);
  impl_->bodies.push_back(&s);
  b.transform().addWatch(s);
  ++impl_->bodyEpoch;
  b.applyMotionSettings();
  markRebuild(*impl_, &s);
  // Colliders already in place below it now ride on it.
  for (Collider* c : b.object().getComponentsInChildren<Collider>()) {
    ColliderSlot& cs = *c->physicsSlot();
    // Since `system` is already set, findOwner can return this body. Colliders with a nearer body
    // keep it; the rest leave their old owner, which is marked too, and one flush rebuilds both.
    if (cs.system == this && findOwner(*c) != cs.owner) place(*impl_, cs);
  }
  flushRebuilds(*impl_);
}

void PhysicsSystem::removeBody(Body& b) {
  BodySlot& s = *b.physicsSlot();
  if (s.system != this) return;
  detachJoints(*impl_, s, true);
  impl_->triggers.forgetMover(s.rigid.get());
  if (s.inWorld) {
    wakeBodiesAround(*impl_, *s.rigid);
    impl_->world.removeRigidBody(s.rigid.get());
  }
  s.inWorld = false;
  s.needsRebuild = false;
  const size_t listed = std::erase(impl_->bodies, &s);
  HV_ASSERT_MSG(listed == 1, "a registered body is listed once");
  ++impl_->bodyEpoch;
  std::erase(impl_->rebuilds, &s);
  b.transform().removeWatch(s);
  dequeue(impl_->changedBodies, s);
  // Cleared before the colliders are placed again, or findOwner would hand them back to the body
  // that is leaving.
  s.system = nullptr;
  // What it carried becomes static, or rides on a body further up.
  std::vector<ColliderSlot*> carried;
  // Collected first and sorted by id, because `colliders` is in no fixed order and place changes
  // the owners being searched for.
  for (ColliderSlot* c : impl_->colliders)
    if (c->owner == &s) carried.push_back(c);
  std::sort(carried.begin(), carried.end(), [](const ColliderSlot* a, const ColliderSlot* b) { return a->id < b->id; });
  for (ColliderSlot* c : carried) place(*impl_, *c);
  s.parts.clear();
  // The rigid body outlives its registration, so it gets an empty shape instead of a pointer to
  // the freed compound.
  s.shape = std::make_unique<btEmptyShape>();
  s.rigid->setCollisionShape(s.shape.get());
  flushRebuilds(*impl_);
}

void PhysicsSystem::forgetCollider(Collider& c) {
  ColliderSlot& s = *c.physicsSlot();
  if (s.system != this) return;
  // Set before endPairs so that it can tell this departure from a normal one. Unlike
  // removeCollider, nothing is rebuilt here, which spares repeated rebuilds while many colliders
  // leave.
  s.silent = true;
  unplace(*impl_, s);  // its body is rebuilt at the next sync
  const bool listed = unlist(impl_->colliders, s);
  HV_ASSERT_MSG(listed, "a registered collider is listed once");
  c.transform().removeWatch(s);
  dequeue(impl_->changedColliders, s);
  s.system = nullptr;
  endPairs(*impl_, s);
}

void PhysicsSystem::forgetBody(Body& b) {
  BodySlot& s = *b.physicsSlot();
  if (s.system != this) return;
  detachJoints(*impl_, s, true);
  impl_->triggers.forgetMover(s.rigid.get());
  if (s.inWorld) {
    wakeBodiesAround(*impl_, *s.rigid);
    impl_->world.removeRigidBody(s.rigid.get());
  }
  s.inWorld = false;
  const size_t listed = std::erase(impl_->bodies, &s);
  HV_ASSERT_MSG(listed == 1, "a registered body is listed once");
  ++impl_->bodyEpoch;
  std::erase(impl_->rebuilds, &s);
  b.transform().removeWatch(s);
  dequeue(impl_->changedBodies, s);
  s.system = nullptr;
  for (ColliderSlot* c : impl_->colliders)
    if (c->owner == &s) {
      if (c->standalone) {
        std::erase(impl_->carried, c);
        impl_->triggers.forgetMover(c->standalone.get());
        impl_->world.removeCollisionObject(c->standalone.get());
      }
      c->standalone.reset();
      c->owner = nullptr;
      // The transform itself has not changed, so its version would make syncTransforms skip this
      // collider. The flag forces a new placement there; until then the collider is not in the
      // Bullet world.
      c->misplaced = true;
      enqueue(impl_->changedColliders, *c);
    }
  s.parts.clear();
}

void PhysicsSystem::bodyKindChanged(Body& b) {
  BodySlot& s = *b.physicsSlot();
  if (s.system != this) return;
  markRebuild(*impl_, &s);
  flushRebuilds(*impl_);
}

void PhysicsSystem::bodyMassChanged(Body& b) {
  BodySlot& s = *b.physicsSlot();
  // A kinematic body has zero mass in Bullet, and a body not yet in the world picks up its mass in
  // rebuild.
  if (s.system != this || b.isKinematic() || !s.inWorld) return;
  btVector3 inertia = btVector3(1, 1, 1) * (0.1f * b.mass());
  if (!s.parts.empty()) s.shape->calculateLocalInertia(b.mass(), inertia);
  s.rigid->setMassProps(b.mass(), inertia);
  s.rigid->updateInertiaTensor();
  b.applyMotionSettings();
}

// ---------------------------------------------------------------- stepping

void PhysicsSystem::syncTransforms() {
  Impl& im = *impl_;
  // Colliders are synced and their bodies rebuilt before the body loop. A rebuilt body has then
  // already taken its new pose and version, and the loop skips it.
  takeQueued(im.changedColliders, im.syncingColliders);
  for (ColliderSlot* queued : im.syncingColliders) {
    ColliderSlot& s = *queued;
    if (!s.system) continue;
    const Transform& t = s.collider->transform();
    if (t.version() == s.version && !s.misplaced) continue;
    s.version = t.version();
    // A new owner or a new scale needs a full placement, because the shape has the scale built in.
    // Other moves keep the shape and only change its pose.
    if (s.misplaced || findOwner(*s.collider) != s.owner || !sameScale(lossyScale(t), s.scale)) {
      s.misplaced = false;
      place(im, s);
      continue;
    }
    if (s.standalone) {
      btTransform pose = colliderPose(*s.collider);
      // Wakes what rested at the old place; the second call, after the move, wakes what is at the
      // new one.
      if (!s.owner) wakeBodiesAround(im, *s.standalone);
      s.standalone->setWorldTransform(pose);
      if (!s.owner) wakeBodiesAround(im, *s.standalone);
      if (s.leaf)
        im.triggers.moved(s);
      else
        im.world.updateSingleAabb(s.standalone.get());
    } else if (BodySlot* b = s.owner; b && !b->needsRebuild) {
      btTransform local = objectPose(b->body->transform()).inverse() * colliderPose(*s.collider);
      // When a body moves, its colliders' versions change too, but their place relative to it does
      // not. This keeps plain movement from touching the compound.
      if (samePose(local, s.local)) continue;
      s.local = local;
      auto it = std::find(b->parts.begin(), b->parts.end(), &s);
      auto* compound = dynamic_cast<btCompoundShape*>(b->shape.get());
      if (compound && it != b->parts.end()) {
        if (b->inWorld) wakeBodiesAround(im, *b->rigid);
        // rebuild adds children in the order of `parts`, so the position there is also the child
        // index.
        compound->updateChildTransform(static_cast<int>(it - b->parts.begin()), local);
        if (b->inWorld) {
          im.world.updateSingleAabb(b->rigid.get());
          wake(*b);
        }
      }
    }
  }
  im.syncingColliders.clear();
  flushRebuilds(im);

  takeQueued(im.changedBodies, im.syncingBodies);
  for (BodySlot* b : im.syncingBodies) {
    const Transform& t = b->body->transform();
    if (!b->system || !b->inWorld || t.version() == b->version) continue;
    b->version = t.version();
    btTransform pose = objectPose(t);
    btRigidBody& r = *b->rigid;
    // A kinematic body moves through its motion state, so Bullet gives it the
    // velocity of that motion; a dynamic one is teleported.
    if (!b->body->isKinematic()) wakeBodiesAround(im, r);
    b->motion.setWorldTransform(pose);
    r.setWorldTransform(pose);
    if (!b->body->isKinematic()) {
      r.setInterpolationWorldTransform(pose);
      // A teleport sets both ends to the new pose, so it isn't taken for motion during a step.
      b->fromPosition = b->toPosition = t.position();
      b->fromRotation = b->toRotation = t.rotation();
    }
    im.world.updateSingleAabb(&r);
    r.activate(true);
  }
  im.syncingBodies.clear();
}

void PhysicsSystem::fixedStep(World&, float dt) {
  Impl& im = *impl_;
  syncTransforms();
  attachJoints(im);
  collideStaticTriggers(im);
  for (BodySlot* b : im.bodies) {
    // Kept because the solver changes velocities when bodies hit; after the step the speed before
    // the impact would be lost.
    b->preLinear = b->rigid->getLinearVelocity();
    b->preAngular = b->rigid->getAngularVelocity();
  }
  im.world.stepSimulation(dt, 0);  // one step of exactly dt
  ++im.steps;

  // Parents first, so a nested body's own pose is written last.
  std::vector<BodySlot*>& moved = im.moved;
  moved.clear();
  // A sleeping body has not moved.
  for (BodySlot* b : im.bodies)
    if (b->inWorld && !b->body->isKinematic() && b->rigid->isActive()) moved.push_back(b);
  // By depth, then in enable order (as a stable sort would, without its buffer).
  std::sort(moved.begin(), moved.end(), [](BodySlot* a, BodySlot* b) {
    const int da = depthOf(a->body->object()), db = depthOf(b->body->object());
    return da != db ? da < db : a->id < b->id;
  });
  for (BodySlot* b : moved) {
    const btTransform& pose = b->rigid->getWorldTransform();
    // The last step's end becomes this step's start, so the two poses always span one step.
    b->fromPosition = b->toPosition;
    b->fromRotation = b->toRotation;
    b->toPosition = fromBullet(pose.getOrigin());
    b->toRotation = fromBullet(pose.getRotation());
    b->body->transform().setPositionAndRotation(b->toPosition, b->toRotation);
  }
  // A separate loop, since moving a parent also changes its children's transforms. Versions read
  // after the last write keep the next sync from treating these poses as teleports.
  for (BodySlot* b : moved) b->version = b->body->transform().version();

  updateContacts(im);
}

bool PhysicsSystem::raycast(glm::vec3 from, glm::vec3 to, RaycastHit& hit, int mask) {
  hit = RaycastHit{};
  // Brings in transform changes made since the last step, so the ray meets objects where the scene
  // has them now.
  syncTransforms();
  struct Closest : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    int child = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      // Only the caller's mask decides. Bullet's default would also ask whether the object's own
      // mask accepts the ray's group.
      return (proxy->m_collisionFilterGroup & m_collisionFilterMask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      // Both ray tests share this callback, so a static trigger replaces a hit from the world only
      // when it is at least as near.
      if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
      // For a compound, Bullet passes the child index in this field; -1 stands for a shape without
      // parts. It tells colliderOfObject which collider of a body was hit.
      child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
  } cb(toBullet(from), toBullet(to));
  cb.m_collisionFilterMask = mask;
  impl_->world.rayTest(toBullet(from), toBullet(to), cb);
  if (mask & kStaticTriggerGroup) impl_->triggers.rayTest(toBullet(from), toBullet(to), cb);
  if (!cb.hasHit()) return false;
  ColliderSlot* s = colliderOfObject(cb.m_collisionObject, cb.child);
  if (!s) return false;
  hit.collider = s->collider;
  hit.object = &s->collider->object();
  hit.body = s->owner ? s->owner->body : nullptr;
  hit.point = fromBullet(cb.m_hitPointWorld);
  hit.normal = fromBullet(cb.m_hitNormalWorld.normalized());
  hit.fraction = cb.m_closestHitFraction;
  // The fraction runs from 0 at `from` to 1 at `to`: 0.25 along a ray of 10 units is 2.5.
  hit.distance = cb.m_closestHitFraction * glm::length(to - from);
  return true;
}

std::vector<Collider*> PhysicsSystem::overlapBox(glm::vec3 centre, glm::vec3 halfExtents, glm::quat rotation,
                                                int mask) {
  syncTransforms();
  // A zero or negative half extent is raised to the minimum, so a flat query box still has a
  // little volume.
  btBoxShape shape(toBullet(glm::max(halfExtents, glm::vec3(kMinExtent))));
  // No margin: the query box is exactly the asked size.
  shape.setMargin(0.0f);
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(btTransform(toBullet(rotation), toBullet(centre)));
  struct Inside : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    std::vector<Collider*> found;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return (proxy->m_collisionFilterGroup & m_collisionFilterMask) != 0;
    }
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper* a, int, int indexA,
                             const btCollisionObjectWrapper* b, int, int indexB) override {
      // Bullet also reports points that are merely close. Only a negative distance means overlap,
      // so shapes that just touch don't count.
      if (p.getDistance() >= 0.0f) return 0;
      // The probe may come either side of the pair.
      const bool probeIsA = a->getCollisionObject() == probe;
      ColliderSlot* s = probeIsA ? colliderOfObject(b->getCollisionObject(), indexB)
                                 : colliderOfObject(a->getCollisionObject(), indexA);
      // One pair can give several contact points, and a body several children, so each collider is
      // listed once.
      if (s && std::find(found.begin(), found.end(), s->collider) == found.end()) found.push_back(s->collider);
      return 0;
    }
  } cb;
  cb.probe = &probe;
  // With all group bits set, the probe is not turned away for its own group; the caller's mask
  // alone selects what is found.
  cb.m_collisionFilterGroup = kAllMask;
  cb.m_collisionFilterMask = mask;
  impl_->world.contactTest(&probe, cb);
  // Static triggers live outside the world.
  impl_->triggers.contactTest(impl_->world, probe, cb);
  return cb.found;
}

}  // namespace hv
