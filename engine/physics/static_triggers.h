#pragma once
// Triggers without a body, kept out of Bullet's world: they never move on their
// own, yet the world would visit each of them in its per-step loops over objects,
// so a field of thousands of patches would cost every step. Their boxes sit in a
// tree of their own; each step only the triggers that an awake moving object
// reaches get Bullet's narrow phase, with persistent manifolds as the world keeps
// them, so the touching pairs (and the events made from them) are the same.
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

namespace hv::physics_detail {

struct ColliderSlot;

// An object of the world that can meet static triggers; `key` orders the pairs.
struct Mover {
  uint64_t key;
  btCollisionObject* object;
};

class StaticTriggers {
public:
  explicit StaticTriggers(btCollisionConfiguration& config);
  ~StaticTriggers();
  StaticTriggers(const StaticTriggers&) = delete;
  StaticTriggers& operator=(const StaticTriggers&) = delete;

  // `s.standalone` is made and placed; it stays out of the world.
  void add(ColliderSlot& s);
  // Its world transform changed.
  void moved(ColliderSlot& s);
  void remove(ColliderSlot& s);
  // Before a mover leaves the world or is rebuilt: its pairs and manifolds go, as
  // the world drops the pairs of an object it removes.
  void forgetMover(const btCollisionObject* object);

  // Contacts of the movers (sorted by key) at their current poses; sleeping
  // movers keep their pairs untouched, as in the world.
  void collide(const std::vector<Mover>& movers, const btDispatcherInfo& info);
  // Rays against the triggers, reported to `cb` as btCollisionWorld::rayTest does;
  // `cb.needsCollision` sees a stand-in proxy of the trigger's group.
  void rayTest(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb);
  // Contacts of `probe` (not in any world) with the triggers its box reaches, as
  // btCollisionWorld::contactTest reports them; `world` lends its narrow phase.
  void contactTest(btCollisionWorld& world, btCollisionObject& probe, btCollisionWorld::ContactResultCallback& cb);

  // Holds the manifolds of the trigger pairs (never the solver's).
  btCollisionDispatcher& dispatcher() { return dispatcher_; }
  int size() const { return count_; }

private:
  struct Pair {
    uint64_t mover;
    uint64_t trigger;
    btCollisionObject* moverObject;
    ColliderSlot* slot;
    btCollisionAlgorithm* algorithm;
  };
  void release(Pair& p);

  btCollisionDispatcher dispatcher_;
  btDbvt tree_;
  btNodeStack stack_;
  std::vector<Pair> pairs_, kept_;
  std::vector<Pair> found_;
  int count_ = 0;
};

}  // namespace hv::physics_detail
