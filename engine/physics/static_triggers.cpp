/*
 * Pairs moving objects with bodiless triggers through a tree of bounding boxes and runs Bullet's
 * narrow phase on those pairs. Each leaf points at its ColliderSlot; collide sorts the leaves that
 * awake movers reach and merges them with the last step's pairs, so a lasting pair keeps its
 * algorithm and contacts. Pairs hold plain pointers to slots and mover objects, so remove and
 * forgetMover must run before either goes away. Ray and contact queries walk the same tree but
 * leave the pairs alone.
 */
#include "engine/physics/static_triggers.h"

#include <algorithm>

#include "engine/physics/collision_groups.h"
#include "engine/physics/physics_internal.h"

namespace hv::physics_detail {

namespace {

// As the world widens the boxes it pairs, so no pair starts later than there.
btDbvtVolume boxOf(const btCollisionObject& o) {
  btVector3 lo, hi;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  // Both sides of a pair are widened: with a threshold of 0.01, boxes up to 0.02 apart already
  // pair.
  const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  return btDbvtVolume::FromMM(lo - margin, hi + margin);
}

// Mover first, then trigger: (1, 9) comes before (2, 3).
bool before(const uint64_t am, const uint64_t at, const uint64_t bm, const uint64_t bt) {
  return am != bm ? am < bm : at < bt;
}

}  // namespace

StaticTriggers::StaticTriggers(btCollisionConfiguration& config) : dispatcher_(&config) {}

StaticTriggers::~StaticTriggers() {
  // Runs before the members are destroyed, so dispatcher_ can still take the algorithms back.
  for (Pair& p : pairs_) release(p);
}

void StaticTriggers::add(ColliderSlot& s) {
  // The leaf keeps the slot's address, so the slot must stay where it is until remove.
  s.leaf = tree_.insert(boxOf(*s.standalone), &s);
  ++count_;
}

void StaticTriggers::moved(ColliderSlot& s) {
  if (!s.leaf) return;
  btDbvtVolume box = boxOf(*s.standalone);
  tree_.update(s.leaf, box);
}

void StaticTriggers::remove(ColliderSlot& s) {
  if (!s.leaf) return;
  // Erasing keeps the remaining pairs in order, which the merge in collide relies on.
  std::erase_if(pairs_, [&](Pair& p) {
    if (p.slot != &s) return false;
    release(p);
    return true;
  });
  tree_.remove(s.leaf);
  // A null leaf marks a slot outside the tree, so a second remove does nothing and count_ stays
  // right.
  s.leaf = nullptr;
  --count_;
}

void StaticTriggers::forgetMover(const btCollisionObject* object) {
  std::erase_if(pairs_, [&](Pair& p) {
    if (p.moverObject != object) return false;
    release(p);
    return true;
  });
}

void StaticTriggers::release(Pair& p) {
  if (!p.algorithm) return;
  // The memory came from the dispatcher, so the algorithm is destroyed in place and its block
  // handed back instead of deleted.
  p.algorithm->~btCollisionAlgorithm();
  dispatcher_.freeCollisionAlgorithm(p.algorithm);
  p.algorithm = nullptr;
}

void StaticTriggers::collide(const std::vector<Mover>& movers, const btDispatcherInfo& info) {
  if (!tree_.m_root && pairs_.empty()) return;
  // The triggers each awake mover's box reaches, in pair order.
  found_.clear();
  struct Collect : btDbvt::ICollide {
    std::vector<Pair>* out;
    const Mover* mover;
    void Process(const btDbvtNode* leaf) override {
      auto* slot = static_cast<ColliderSlot*>(leaf->data);
      out->push_back({mover->key, slot->id, mover->object, slot, nullptr});
    }
  } collect;
  collect.out = &found_;
  for (const Mover& m : movers) {
    if (!m.object->isActive() || !tree_.m_root) continue;
    const size_t first = found_.size();
    collect.mover = &m;
    tree_.collideTVNoStackAlloc(tree_.m_root, boxOf(*m.object), stack_, collect);
    // The tree yields leaves in no useful order. Sorting just this mover's tail is enough, since
    // the movers already come sorted by key.
    std::sort(found_.begin() + static_cast<std::ptrdiff_t>(first), found_.end(),
              [](const Pair& a, const Pair& b) { return a.trigger < b.trigger; });
  }

  // Merged with last step's pairs: those of awake movers that no longer reach
  // their trigger go, sleeping movers keep theirs, new ones start.
  auto asleep = [&](uint64_t key) {
    // A key that is no longer among the movers counts as awake, so its pairs are released.
    auto it = std::lower_bound(movers.begin(), movers.end(), key,
                               [](const Mover& m, uint64_t k) { return m.key < k; });
    return it != movers.end() && it->key == key && !it->object->isActive();
  };
  kept_.clear();
  size_t i = 0, j = 0;
  // With mover 1 awake, old pairs (1,4), (1,7) and found pairs (1,7), (2,3): (1,4) is released,
  // (1,7) stays, (2,3) is added.
  while (i < pairs_.size() || j < found_.size()) {
    const bool takeOld = j == found_.size() ||
                         (i < pairs_.size() && before(pairs_[i].mover, pairs_[i].trigger, found_[j].mover, found_[j].trigger));
    const bool same = i < pairs_.size() && j < found_.size() && pairs_[i].mover == found_[j].mover &&
                      pairs_[i].trigger == found_[j].trigger;
    if (same) {
      // The old entry wins because it carries the algorithm; the found one has none yet.
      kept_.push_back(pairs_[i++]);
      ++j;
    } else if (takeOld) {
      Pair& p = pairs_[i++];
      if (asleep(p.mover))
        kept_.push_back(p);
      else
        release(p);
    } else {
      kept_.push_back(found_[j++]);
    }
  }
  pairs_.swap(kept_);

  for (Pair& p : pairs_) {
    btCollisionObject* trigger = p.slot->standalone.get();
    btCollisionObject* mover = p.moverObject;
    if (!dispatcher_.needsCollision(trigger, mover)) continue;
    btCollisionObjectWrapper w0(nullptr, trigger->getCollisionShape(), trigger, trigger->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper w1(nullptr, mover->getCollisionShape(), mover, mover->getWorldTransform(), -1, -1);
    // Made once and reused, so contact points last across steps. The trigger goes first each time,
    // because the algorithm was chosen for the shapes in that order.
    if (!p.algorithm) p.algorithm = dispatcher_.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (!p.algorithm) continue;
    btManifoldResult result(&w0, &w1);
    p.algorithm->processCollision(&w0, &w1, info, &result);
  }
}

void StaticTriggers::rayTest(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb) {
  if (!tree_.m_root) return;
  struct Hits : btDbvt::ICollide {
    btCollisionWorld::RayResultCallback* cb;
    btTransform from, to;
    void Process(const btDbvtNode* leaf) override {
      auto* slot = static_cast<ColliderSlot*>(leaf->data);
      btCollisionObject* o = slot->standalone.get();
      // A trigger outside the world has no broadphase proxy, and the callback filters by one, so a
      // temporary is filled in here.
      btBroadphaseProxy proxy;
      proxy.m_clientObject = o;
      proxy.m_collisionFilterGroup = kStaticTriggerGroup;
      proxy.m_collisionFilterMask = collisionMaskOf(kStaticTriggerGroup);
      if (!cb->needsCollision(&proxy)) return;
      btCollisionWorld::rayTestSingle(from, to, o, o->getCollisionShape(), o->getWorldTransform(), *cb);
    }
  } hits;
  hits.cb = &cb;
  hits.from = btTransform(btQuaternion::getIdentity(), from);
  hits.to = btTransform(btQuaternion::getIdentity(), to);
  // Leaves are visited in tree order, not by distance, so choosing the nearest hit is up to the
  // callback.
  btDbvt::rayTest(tree_.m_root, from, to, hits);
}

void StaticTriggers::contactTest(btCollisionWorld& world, btCollisionObject& probe,
                                 btCollisionWorld::ContactResultCallback& cb) {
  if (!tree_.m_root) return;
  struct Touches : btDbvt::ICollide {
    btCollisionWorld* world;
    btCollisionObject* probe;
    btCollisionWorld::ContactResultCallback* cb;
    void Process(const btDbvtNode* leaf) override {
      btCollisionObject* o = static_cast<ColliderSlot*>(leaf->data)->standalone.get();
      btBroadphaseProxy proxy;
      proxy.m_clientObject = o;
      proxy.m_collisionFilterGroup = kStaticTriggerGroup;
      proxy.m_collisionFilterMask = collisionMaskOf(kStaticTriggerGroup);
      if (cb->needsCollision(&proxy)) world->contactPairTest(probe, o, *cb);
    }
  } touches;
  touches.world = &world;
  touches.probe = &probe;
  touches.cb = &cb;
  btVector3 lo, hi;
  // The probe's box is not widened, but those in the tree are; contactPairTest then decides on the
  // real shapes.
  probe.getCollisionShape()->getAabb(probe.getWorldTransform(), lo, hi);
  tree_.collideTV(tree_.m_root, btDbvtVolume::FromMM(lo, hi), touches);
}

}  // namespace hv::physics_detail
