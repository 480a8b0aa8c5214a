/*
 * Keeps Bullet constraints in step with Joint components. Registering or changing a joint makes no
 * constraint: a change drops the old one, and attachJoints() later makes whatever is absent and
 * possible. A JointSlot holds the live constraint with its bodies, and also the joint frames
 * together with the two bodies they were measured against. Because those measurements outlive the
 * constraint, a rebuilt joint keeps its first pose unless they are cleared. Every detachment
 * passes through detachJoint().
 */
#include "engine/physics/joint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_internal.h"

namespace hv {

using physics_detail::BodySlot;
using physics_detail::JointSlot;

namespace {

// Lengths up to 1e-6, infinite or NaN give the fallback, so the division is always by a usable
// number: (0, 3, 4) becomes (0, 0.6, 0.8), and (0, 0, 0) becomes the fallback.
glm::vec3 unitOr(glm::vec3 v, glm::vec3 fallback) {
  float len = glm::length(v);
  return std::isfinite(len) && len > 1e-6f ? v / len : fallback;
}

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// The walk starts at the parent, so an object is not below itself.
bool isBelow(const SceneObject& o, const SceneObject& ancestor) {
  for (const SceneObject* p = o.parent(); p; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}

// Takes the body out of the world and puts it back as it was, so the broadphase
// finds its pairs again (a pair dropped while a joint held it stays lost otherwise).
void refreshPairs(PhysicsSystem::Impl& im, BodySlot* b) {
  if (!b || !b->inWorld) return;
  btRigidBody& r = *b->rigid;
  btBroadphaseProxy* proxy = r.getBroadphaseHandle();
  if (!proxy) return;
  // Read before the removal, which destroys the proxy; adding the body without them would put it
  // into Bullet's default groups.
  const int group = proxy->m_collisionFilterGroup, mask = proxy->m_collisionFilterMask;
  im.triggers.forgetMover(&r);
  im.world.removeRigidBody(&r);
  im.world.addRigidBody(&r, group, mask);
  wake(*b);
}

// Detaches; `refresh`: the two bodies may meet again from now on.
void release(PhysicsSystem::Impl& im, JointSlot& s, bool refresh) {
  // Kept now because detachJoint() clears s.a. Re-adding one body of the two is enough to find
  // their pair again.
  BodySlot* a = s.a;
  const bool had = s.constraint != nullptr;
  physics_detail::detachJoint(im, s);
  if (had && refresh) refreshPairs(im, a);
}

}  // namespace

namespace physics_detail {

// Leaves the measured frames alone, so attachJoints() can make the constraint again in the same
// pose.
void detachJoint(PhysicsSystem::Impl& im, JointSlot& s) {
  if (s.constraint) {
    // Must come before the reset() below: Bullet holds plain pointers to the constraint, in the
    // world and in the linked bodies.
    im.world.removeConstraint(s.constraint.get());
    // What the joint held up may fall now.
    if (s.a && s.a->rigid) wake(*s.a);
    if (s.b && s.b->rigid) wake(*s.b);
  }
  s.constraint.reset();
  s.a = s.b = nullptr;
}

void detachJoints(PhysicsSystem::Impl& im, BodySlot& body, bool leaving) {
  for (JointSlot* s : im.joints) {
    if (s->a == &body || s->b == &body) detachJoint(im, *s);
    // Tested apart from a and b, because a detached joint may still hold measurements of this
    // body. They are matched by slot address, which a later body's slot could reuse.
    if (leaving && (s->measuredA == &body || s->measuredB == &body)) s->measuredA = s->measuredB = nullptr;
  }
}

// A joint that cannot be made yet is skipped but stays in the list, so the next call tries it
// again.
void attachJoints(PhysicsSystem::Impl& im) {
  for (JointSlot* s : im.joints) {
    if (s->constraint) continue;
    Joint& j = *s->joint;
    Body* own = j.body();
    Body* other = j.connectedBody().get();
    if (!own || !other || own == other) continue;
    BodySlot* a = own->physicsSlot();
    BodySlot* b = other->physicsSlot();
    if (a->system != s->system || b->system != s->system || !a->inWorld || !b->inWorld) continue;
    // Two kinematic bodies move as their transforms say: nothing to hold. A
    // kinematic body carried under its partner rides along with it; held by a
    // joint as well, it would pin its own carrier.
    if (own->isKinematic() && other->isKinematic()) continue;
    if (own->isKinematic() && isBelow(own->object(), other->object())) continue;
    if (other->isKinematic() && isBelow(other->object(), own->object())) continue;

    // Measured once for a given pair of bodies. Measuring at every rebuild would turn any drift or
    // hinge angle of that moment into the new rest pose.
    if (s->measuredA != a || s->measuredB != b) {
      const Transform& t = j.transform();
      glm::vec3 axis = unitOr(t.rotation() * unitOr(j.localAxis(), {0, 1, 0}), {0, 1, 0});
      btVector3 z = toBullet(axis), x, y;
      btPlaneSpace1(z, x, y);
      // The matrix takes its values row by row, so x, y and z become its columns and the third one
      // is the joint's axis. For an axis of (0, 1, 0), x is (-1, 0, 0) and y is (0, 0, 1).
      btTransform frame(btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()),
                        toBullet(t.transformPoint(j.anchor())));
      // One world frame is written in each body's space, so the two coincide at the moment of
      // measuring. With unrotated bodies at x = 2 and x = 9 and the anchor at x = 5, the origins
      // are 3 and -4.
      s->inA = a->rigid->getWorldTransform().inverse() * frame;
      s->inB = b->rigid->getWorldTransform().inverse() * frame;
      s->measuredA = a;
      s->measuredB = b;
    }
    s->constraint = j.makeConstraint(*a->rigid, *b->rigid, s->inA, s->inB);
    if (!s->constraint) continue;
    im.world.addConstraint(s->constraint.get(), /*disableCollisionsBetweenLinkedBodies=*/true);
    s->a = a;
    s->b = b;
    wake(*a);
    wake(*b);
    // Contact points of a pair that touched before would linger without this.
    btBroadphaseProxy* pa = a->rigid->getBroadphaseHandle();
    btBroadphaseProxy* pb = b->rigid->getBroadphaseHandle();
    if (pa && pb) im.broadphase.getOverlappingPairCache()->removeOverlappingPair(pa, pb, &im.dispatcher);
  }
}

}  // namespace physics_detail

// ---------------------------------------------------------------- the system's side

void PhysicsSystem::addJoint(Joint& j) {
  JointSlot& s = *j.physicsSlot();
  // Keeps a second call from listing the joint twice.
  if (s.system) return;
  s.system = this;
  // A joint that was disabled and enabled again takes its pose from where the bodies stand then.
  s.measuredA = s.measuredB = nullptr;
  impl_->joints.push_back(&s);
}

void PhysicsSystem::removeJoint(Joint& j) {
  JointSlot& s = *j.physicsSlot();
  if (s.system != this) return;
  release(*impl_, s, true);
  std::erase(impl_->joints, &s);
  s.system = nullptr;
}

// The destructor's route: as removeJoint(), but the body is not re-added to find its pairs.
// Nothing here may call the joint's virtual methods, as its derived part is already gone.
void PhysicsSystem::forgetJoint(Joint& j) {
  JointSlot& s = *j.physicsSlot();
  if (s.system != this) return;
  release(*impl_, s, false);
  std::erase(impl_->joints, &s);
  s.system = nullptr;
}

// Only drops the constraint; attachJoints() makes it again with the current settings. Without
// `remeasure` the frames stay, so limits still count from the original pose.
void PhysicsSystem::jointChanged(Joint& j, bool remeasure) {
  JointSlot& s = *j.physicsSlot();
  if (s.system != this) return;
  release(*impl_, s, true);
  if (remeasure) s.measuredA = s.measuredB = nullptr;
}

// ---------------------------------------------------------------- Joint

Joint::Joint() : slot_(std::make_unique<JointSlot>(*this)) {}

Joint::~Joint() {
  if (slot_->system) slot_->system->forgetJoint(*this);
}

void Joint::setConnectedBody(Ref<Body> body) {
  connected_ = std::move(body);
  if (slot_->system) slot_->system->jointChanged(*this, true);
}

void Joint::setAnchor(glm::vec3 a) {
  // Each component is checked alone: (NaN, 2, 0) becomes (0, 2, 0). A NaN would spread through the
  // joint frame into the solver.
  anchor_ = glm::vec3(finiteOr(a.x, 0.0f), finiteOr(a.y, 0.0f), finiteOr(a.z, 0.0f));
  if (slot_->system) slot_->system->jointChanged(*this, true);
}

void Joint::settingsChanged() {
  if (slot_->system) slot_->system->jointChanged(*this, false);
}

Body* Joint::body() const { return object().getComponent<Body>(); }

bool Joint::connected() const { return slot_->constraint != nullptr; }

void Joint::onEnable() { PhysicsSystem::of(world()).addJoint(*this); }

void Joint::onDisable() {
  if (slot_->system) slot_->system->removeJoint(*this);
}

void Joint::onDestroy() {
  // removeJoint() clears the slot's system, so this does nothing after onDisable().
  if (slot_->system) slot_->system->removeJoint(*this);
}

// ---------------------------------------------------------------- HingeJoint

void HingeJoint::setAxis(glm::vec3 a) {
  axis_ = a;
  // The axis is built into the measured frames, so settingsChanged(), which keeps them, would not
  // be enough.
  if (physicsSlot()->system) physicsSlot()->system->jointChanged(*this, true);
}

void HingeJoint::setUseLimits(bool on) {
  useLimits_ = on;
  settingsChanged();
}

void HingeJoint::setMinAngle(float degrees) {
  minAngle_ = finiteOr(degrees, -90.0f);
  settingsChanged();
}

void HingeJoint::setMaxAngle(float degrees) {
  maxAngle_ = finiteOr(degrees, 90.0f);
  settingsChanged();
}

glm::vec3 HingeJoint::localAxis() const { return unitOr(axis_, {0, 1, 0}); }

std::unique_ptr<btTypedConstraint> HingeJoint::makeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& inA,
                                                              const btTransform& inB) const {
  auto hinge = std::make_unique<btHingeConstraint>(a, b, inA, inB, false);
  if (useLimits_) {
    // Ordered because Bullet takes a lower limit above the upper one as no limit at all: a minimum
    // of 30 and a maximum of -45 go in as -45 to 30.
    float lo = std::min(minAngle_, maxAngle_), hi = std::max(minAngle_, maxAngle_);
    hinge->setLimit(glm::radians(lo), glm::radians(hi));
  }
  return hinge;
}

// ---------------------------------------------------------------- BallJoint

std::unique_ptr<btTypedConstraint> BallJoint::makeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& inA,
                                                             const btTransform& inB) const {
  // Only the origins are passed, as this constraint fixes a point and no axis.
  return std::make_unique<btPoint2PointConstraint>(a, b, inA.getOrigin(), inB.getOrigin());
}

// ---------------------------------------------------------------- types

const TypeInfo& Joint::staticType() {
  static const TypeInfo info = TypeBuilder<Joint>("Joint")
                                   .property("connectedBody", &Joint::connectedBody, &Joint::setConnectedBody)
                                   .property("anchor", &Joint::anchor, &Joint::setAnchor)
                                   .build();
  return info;
}

const TypeInfo& HingeJoint::staticType() {
  static const TypeInfo info = TypeBuilder<HingeJoint>("HingeJoint")
                                   .property("axis", &HingeJoint::axis, &HingeJoint::setAxis)
                                   .property("useLimits", &HingeJoint::useLimits, &HingeJoint::setUseLimits)
                                   .property("minAngle", &HingeJoint::minAngle, &HingeJoint::setMinAngle)
                                   .property("maxAngle", &HingeJoint::maxAngle, &HingeJoint::setMaxAngle)
                                   .build();
  return info;
}

const TypeInfo& BallJoint::staticType() {
  static const TypeInfo info = TypeBuilder<BallJoint>("BallJoint").build();
  return info;
}

}  // namespace hv
