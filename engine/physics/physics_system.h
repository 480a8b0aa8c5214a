#pragma once
// The physics world of a World: owns Bullet's dynamics world, keeps it in step
// with the transforms, and turns contacts into component events.
//
// Each fixed step (after the components' onFixedUpdate):
//   1. transforms that changed since the last step go into Bullet: static
//      colliders and kinematic bodies move, dynamic bodies are teleported;
//   2. Bullet steps once by exactly the fixed step;
//   3. dynamic bodies write their pose into their transforms;
//   4. the touching pairs are compared with the last step's and the events go to
//      every component of both objects (and of the object of a Body carrying a
//      collider): exits, then enters, then stays, each in the order the colliders
//      were enabled.
// A pair starts touching when its contact points reach into each other (below
// zero distance; overlapping bounding boxes are not enough) and stays touching
// while Bullet keeps points less than a centimetre apart, so a body resting on
// the ground does not flicker. Trigger pairs (either collider a trigger, at least
// one carried by a body) get enter, stay and exit; solid pairs (at least one
// dynamic body) get collision enter. docs/physics.md has the whole set of rules.
//
// A collider that stops taking part (disabled, deactivated, destroyed) ends its
// pairs: the other side, if still active, gets its exit at once, or, when that
// happens inside an event handler, after the events of that step. Nothing is sent
// to the side that left, nor about pairs of a scene being unloaded.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collision.h"
#include "engine/physics/collision_groups.h"

class btDiscreteDynamicsWorld;

namespace hv {

class Body;
class Collider;
class Joint;

class PhysicsSystem : public System {
public:
  PhysicsSystem();
  ~PhysicsSystem() override;

  // The world's physics system, added on first use.
  static PhysicsSystem& of(World& world);

  void fixedStep(World& world, float dt) override;
  void sceneUnloading(World& world) override;

  // Closest hit of the segment from..to among the groups in `mask`; triggers are
  // left out unless asked for. Pending transform changes are applied first.
  bool raycast(glm::vec3 from, glm::vec3 to, RaycastHit& hit, int mask = kSolidMask);

  // The colliders among `mask` that reach into a box of `halfExtents` standing
  // at `centre`, turned by `rotation` (touching faces do not count), each once.
  std::vector<Collider*> overlapBox(glm::vec3 centre, glm::vec3 halfExtents, glm::quat rotation,
                                    int mask = kSolidMask);

  // Pushes transform changes into Bullet now (each step and raycast does it too).
  void syncTransforms();

  // Drawing between fixed steps: the world matrix of `t` as drawn this frame. A
  // dynamic body, and everything it carries, shows between its poses of the last
  // two steps by time.fixedAlpha; one placed by game code since its last step
  // shows where it was placed. The transforms themselves keep the stepped pose.
  glm::mat4 drawnMatrix(const Transform& t);

  glm::vec3 gravity() const;
  void setGravity(glm::vec3 g);
  uint64_t stepCount() const;

  // For packages that add Bullet actions and constraints (see bullet_access.h).
  btDiscreteDynamicsWorld* dynamicsWorld() const;

  // ---- called by the components ----
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void colliderShapeChanged(Collider& c);
  void colliderTriggerChanged(Collider& c);
  void addBody(Body& b);
  void removeBody(Body& b);
  void bodyKindChanged(Body& b);
  void bodyMassChanged(Body& b);
  void addJoint(Joint& j);
  void removeJoint(Joint& j);
  // Its settings or partner changed: made again at the next step (`remeasure`:
  // from the bodies' poses of that moment).
  void jointChanged(Joint& j, bool remeasure);
  // From destructors of components freed while still taking part: no events, and
  // nothing of their object is looked at.
  void forgetCollider(Collider& c);
  void forgetBody(Body& b);
  void forgetJoint(Joint& j);

  struct Impl;
  Impl* impl() const { return impl_.get(); }

private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace hv
