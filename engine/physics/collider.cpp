/*
 * Setters store a value and then notify the PhysicsSystem named in the collider's slot, and
 * shape() packs the stored values into a ColliderShape on request. While the slot names no system,
 * setters only store, so properties can be set before onEnable() registers the collider with its
 * world's system. The ways out all test that pointer before asking the system to let go. Changes
 * of geometry go through shapeChanged(), while the two flags share a notification of their own.
 */
#include "engine/physics/collider.h"

#include "engine/core/reflect.h"
#include "engine/physics/physics_internal.h"

namespace hv {

using physics_detail::ColliderSlot;

Collider::Collider() : slot_(std::make_unique<ColliderSlot>(*this)) {}

// Normally gone already (onDisable); a collider freed some other way leaves
// quietly, since the others cannot be told about a half-destroyed object.
Collider::~Collider() {
  if (slot_->system) slot_->system->forgetCollider(*this);
}

void Collider::setCenter(glm::vec3 c) {
  center_ = c;
  shapeChanged();
}

// Setting the same value again returns early, since the notification ends the current pairs and
// would send exits for no change.
void Collider::setTrigger(bool trigger) {
  if (trigger_ == trigger) return;
  trigger_ = trigger;
  if (slot_->system) slot_->system->colliderTriggerChanged(*this);
}

void Collider::setBodiesOnly(bool on) {
  if (bodiesOnly_ == on) return;
  bodiesOnly_ = on;
  // Only a carried trigger changes group; re-placing anything else would end its pairs for nothing.
  if (trigger_ && attachedBody() && slot_->system) slot_->system->colliderTriggerChanged(*this);
}

// Answers from the slot's owner, not from a walk up the hierarchy, so it is null for a static
// collider.
Body* Collider::attachedBody() const { return slot_->owner ? slot_->owner->body : nullptr; }

void Collider::shapeChanged() {
  if (slot_->system) slot_->system->colliderShapeChanged(*this);
}

void Collider::onEnable() { PhysicsSystem::of(world()).addCollider(*this); }

void Collider::onDisable() {
  if (slot_->system) slot_->system->removeCollider(*this);
}

// Repeats onDisable(); the check lets it pass without effect once the slot names no system.
void Collider::onDestroy() {
  if (slot_->system) slot_->system->removeCollider(*this);
}

void BoxCollider::setSize(glm::vec3 s) {
  size_ = s;
  shapeChanged();
}

// Fills only what a box uses; radius, height and direction keep ColliderShape's defaults, so kind
// must be read first.
ColliderShape BoxCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Box;
  s.center = center();
  s.size = size_;
  return s;
}

void SphereCollider::setRadius(float r) {
  radius_ = r;
  shapeChanged();
}

ColliderShape SphereCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Sphere;
  s.center = center();
  s.radius = radius_;
  return s;
}

void CapsuleCollider::setRadius(float r) {
  radius_ = r;
  shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
  height_ = h;
  shapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
  // An axis outside 0 to 2 is stored as y: 3 and -1 both become 1, while 2 stays 2.
  direction_ = axis >= 0 && axis <= 2 ? axis : 1;
  shapeChanged();
}

ColliderShape CapsuleCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Capsule;
  s.center = center();
  s.radius = radius_;
  s.height = height_;
  s.direction = direction_;
  return s;
}

const TypeInfo& Collider::staticType() {
  // Built on the first call and then shared. Properties are bound to the setters, so a value
  // written through reflection reaches the physics just as one set from code.
  static const TypeInfo info = TypeBuilder<Collider>("Collider")
                                   .property("center", &Collider::center, &Collider::setCenter)
                                   .property("isTrigger", &Collider::isTrigger, &Collider::setTrigger)
                                   .property("bodiesOnly", &Collider::bodiesOnly, &Collider::setBodiesOnly)
                                   .build();
  return info;
}

const TypeInfo& BoxCollider::staticType() {
  static const TypeInfo info =
      TypeBuilder<BoxCollider>("BoxCollider").property("size", &BoxCollider::size, &BoxCollider::setSize).build();
  return info;
}

const TypeInfo& SphereCollider::staticType() {
  static const TypeInfo info = TypeBuilder<SphereCollider>("SphereCollider")
                                   .property("radius", &SphereCollider::radius, &SphereCollider::setRadius)
                                   .build();
  return info;
}

const TypeInfo& CapsuleCollider::staticType() {
  static const TypeInfo info = TypeBuilder<CapsuleCollider>("CapsuleCollider")
                                   .property("radius", &CapsuleCollider::radius, &CapsuleCollider::setRadius)
                                   .property("height", &CapsuleCollider::height, &CapsuleCollider::setHeight)
                                   .property("direction", &CapsuleCollider::direction, &CapsuleCollider::setDirection)
                                   .build();
  return info;
}

}  // namespace hv
