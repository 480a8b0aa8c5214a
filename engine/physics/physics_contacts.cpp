// Touching pairs and the events made from them.
#include <algorithm>
#include <limits>
#include <string>

#include "engine/core/guarded.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_internal.h"

namespace hv::physics_detail {

namespace {

// Contact points must reach into each other to start a pair; the pair lasts
// until they are this far apart, so a body resting on the ground stays touching.
constexpr float kStayDistance = 0.01f;
// Exits caused by handlers may cause more; this many rounds per pass, the rest
// wait for the next one.
constexpr int kExitRounds = 8;

bool takesPart(const Collider& c) { return c.isActiveAndEnabled() && c.object().activeInHierarchy(); }

bool isDynamic(const ColliderSlot* s) { return s->owner && !s->owner->body->isKinematic(); }

SceneObject* bodyObjectOf(const ColliderSlot* s) {
  if (!s->owner) return nullptr;
  SceneObject* o = &s->owner->body->object();
  return o == &s->collider->object() ? nullptr : o;
}

btVector3 velocityAt(const ColliderSlot* s, const btVector3& point) {
  if (!s->owner) return btVector3(0, 0, 0);
  const BodySlot& b = *s->owner;
  const btRigidBody& r = *b.rigid;
  // A kinematic body's velocity comes out of the step that moved it.
  bool kinematic = b.body->isKinematic();
  btVector3 linear = kinematic ? r.getLinearVelocity() : b.preLinear;
  btVector3 angular = kinematic ? r.getAngularVelocity() : b.preAngular;
  return linear + angular.cross(point - r.getCenterOfMassPosition());
}

const char* hookName(EventKind k) {
  switch (k) {
    case EventKind::Enter: return "onTriggerEnter";
    case EventKind::Stay: return "onTriggerStay";
    case EventKind::Exit: return "onTriggerExit";
    case EventKind::Collide: return "onCollisionEnter";
  }
  return "";
}

void call(Component& c, Event& e, Collider& other) {
  guardedCall(Module::Physics, [&] { return c.hookCallName(hookName(e.kind)); }, [&] {
    switch (e.kind) {
      case EventKind::Enter: c.onTriggerEnter(other); break;
      case EventKind::Stay: c.onTriggerStay(other); break;
      case EventKind::Exit: c.onTriggerExit(other); break;
      case EventKind::Collide: {
        Collision col = e.data;
        col.collider = &other;
        col.object = &other.object();
        col.body = e.otherBody.get();
        c.onCollisionEnter(col);
        break;
      }
    }
  });
}

// To every active component of the collider's object and of its body's object,
// for as long as the collider itself takes part; the other side is reported on
// even if a handler has just deactivated it.
void deliverOne(PhysicsSystem::Impl& im, Event& e) {
  Collider* self = e.self.get();
  Collider* other = e.other.get();
  if (!self || !other || !takesPart(*self)) return;
  Ref<SceneObject> targets[2] = {&self->object(), e.selfBodyObject};
  // Handlers may deliver more on top of this call's share of `audience`, so it is
  // walked by index and cut back to where it started.
  std::vector<Ref<Component>>& audience = im.audience;
  const size_t base = audience.size();
  struct CutBack {
    std::vector<Ref<Component>>& list;
    size_t size;
    ~CutBack() { list.resize(size); }
  } cut{audience, base};
  for (auto& target : targets) {
    SceneObject* o = target.get();
    if (!o || !o->activeInHierarchy()) continue;
    audience.resize(base);
    for (auto& c : o->components()) audience.emplace_back(c.get());
    const size_t end = audience.size();
    for (size_t i = base; i < end; ++i) {
      Component* c = audience[i].get();
      other = e.other.get();
      if (!other || !e.self || !takesPart(*e.self)) return;
      if (!c || !c->isActiveAndEnabled() || !c->object().activeInHierarchy()) continue;
      call(*c, e, *other);
    }
  }
}

Event exitEvent(const PendingExit& x) {
  return Event{EventKind::Exit, x.self, x.other, x.selfBodyObject, nullptr, {}};
}

// Runs events as one pass: exits caused inside it come after its events.
void deliver(PhysicsSystem::Impl& im, std::vector<Event>& events) {
  ++im.delivering;
  for (auto& e : events) deliverOne(im, e);
  for (int round = 0; round < kExitRounds && !im.queued.empty(); ++round) {
    auto batch = std::move(im.queued);
    im.queued.clear();
    for (auto& x : batch) {
      Event e = exitEvent(x);
      deliverOne(im, e);
    }
  }
  --im.delivering;
}

bool byKey(const PairState& s, const PairKey& k) { return s.key < k; }

const PairState* findPair(const std::vector<PairState>& pairs, const PairKey& k) {
  auto it = std::lower_bound(pairs.begin(), pairs.end(), k, byKey);
  return it != pairs.end() && it->key == k ? &*it : nullptr;
}

}  // namespace

ColliderSlot* colliderOfObject(const btCollisionObject* o, int child) {
  if (!o) return nullptr;
  switch (o->getUserIndex()) {
    case kColliderObject: return static_cast<ColliderSlot*>(o->getUserPointer());
    case kBodyObject: {
      auto* b = static_cast<BodySlot*>(o->getUserPointer());
      if (b->parts.empty()) return nullptr;
      if (child >= 0 && child < static_cast<int>(b->parts.size())) return b->parts[child];
      return b->parts.front();
    }
    default: return nullptr;
  }
}

// Every manifold point between two of our colliders, in manifold order.
void gatherPoints(PhysicsSystem::Impl& im, btDispatcher& dispatcher) {
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      ColliderSlot* c0 = colliderOfObject(m->getBody0(), p.m_index0);
      ColliderSlot* c1 = colliderOfObject(m->getBody1(), p.m_index1);
      if (!c0 || !c1 || c0 == c1 || !c0->system || !c1->system) continue;
      const bool swapped = c0->id > c1->id;
      PointSeen& seen = im.points.emplace_back();
      seen.key = swapped ? PairKey{c1->id, c0->id} : PairKey{c0->id, c1->id};
      seen.order = static_cast<uint32_t>(im.points.size());
      seen.a = swapped ? c1 : c0;
      seen.b = swapped ? c0 : c1;
      seen.distance = p.getDistance();
      seen.impulse = p.getAppliedImpulse();
      seen.point = fromBullet((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
      // Bullet's normal points from body 1 towards body 0.
      seen.normalTowardsA = fromBullet(swapped ? -p.m_normalWorldOnB : p.m_normalWorldOnB);
    }
  }
}

void updateContacts(PhysicsSystem::Impl& im) {
  im.points.clear();
  gatherPoints(im, im.dispatcher);
  gatherPoints(im, im.triggers.dispatcher());
  std::sort(im.points.begin(), im.points.end(), [](const PointSeen& x, const PointSeen& y) {
    return x.key != y.key ? x.key < y.key : x.order < y.order;
  });

  std::vector<PairState>& now = im.now;
  now.clear();
  for (size_t i = 0; i < im.points.size();) {
    const PointSeen& first = im.points[i];
    float minDistance = std::numeric_limits<float>::max();
    ContactInfo contact;
    size_t j = i;
    for (; j < im.points.size() && im.points[j].key == first.key; ++j) {
      const PointSeen& p = im.points[j];
      contact.impulse += p.impulse;
      if (p.distance < minDistance) {
        minDistance = p.distance;
        contact.point = p.point;
        contact.normalTowardsA = p.normalTowardsA;
      }
    }
    i = j;
    const bool was = findPair(im.touching, first.key) != nullptr;
    if (!(minDistance < 0.0f || (was && minDistance < kStayDistance))) continue;
    PairState st{first.key, first.a, first.b, first.a->trigger || first.b->trigger, !was, {}};
    if (!st.trigger && !isDynamic(first.a) && !isDynamic(first.b)) continue;
    if (st.fresh) st.contact = contact;
    now.push_back(st);
  }

  // Handlers could step the world again; that nested step gets storage of its own.
  std::vector<Event> events = std::move(im.events);
  events.clear();
  auto both = [&](EventKind kind, const PairState& st, const ContactInfo* contact) {
    Event ea{kind, st.a->collider, st.b->collider, bodyObjectOf(st.a), st.b->owner ? st.b->owner->body : nullptr, {}};
    Event eb{kind, st.b->collider, st.a->collider, bodyObjectOf(st.b), st.a->owner ? st.a->owner->body : nullptr, {}};
    if (contact) {
      btVector3 point = toBullet(contact->point);
      glm::vec3 relative = fromBullet(velocityAt(st.b, point) - velocityAt(st.a, point));
      ea.data.point = eb.data.point = contact->point;
      ea.data.normal = contact->normalTowardsA;
      eb.data.normal = -contact->normalTowardsA;
      ea.data.relativeVelocity = relative;
      eb.data.relativeVelocity = -relative;
      ea.data.impulse = eb.data.impulse = contact->impulse;
    }
    events.push_back(std::move(ea));
    events.push_back(std::move(eb));
  };
  for (const PairState& st : im.touching)
    if (st.trigger && !findPair(now, st.key)) both(EventKind::Exit, st, nullptr);
  for (const PairState& st : now)
    if (st.fresh) {
      if (st.trigger)
        both(EventKind::Enter, st, nullptr);
      else
        both(EventKind::Collide, st, &st.contact);
    }
  for (const PairState& st : now)
    if (st.trigger && !st.fresh) both(EventKind::Stay, st, nullptr);

  im.touching.swap(now);
  deliver(im, events);
  events.clear();
  if (im.events.capacity() < events.capacity()) im.events = std::move(events);
}

void endPairs(PhysicsSystem::Impl& im, ColliderSlot& gone) {
  std::vector<PendingExit> exits;
  std::erase_if(im.touching, [&](const PairState& st) {
    if (st.a != &gone && st.b != &gone) return false;
    ColliderSlot* stays = st.a == &gone ? st.b : st.a;
    if (st.trigger && !gone.silent && !stays->silent)
      exits.push_back({stays->collider, gone.collider, bodyObjectOf(stays)});
    return true;
  });
  if (exits.empty()) return;
  if (im.delivering > 0) {
    im.queued.insert(im.queued.end(), exits.begin(), exits.end());
    return;
  }
  std::vector<Event> events;
  for (auto& x : exits) events.push_back(exitEvent(x));
  deliver(im, events);
}

}  // namespace hv::physics_detail

namespace hv {

// Pairs of the outgoing scene end without a word: its objects are going, and
// objects kept across the load are not told about them either.
void PhysicsSystem::sceneUnloading(World& world) {
  Scene* outgoing = world.currentScene();
  if (!outgoing) return;
  for (auto* s : impl_->colliders)
    if (s->collider->object().scene() == outgoing) s->silent = true;
}

}  // namespace hv
