/*
 * Makes a traffic vehicle stop and start along its spline according to what its trigger volume
 * reports, and lists a level's transport objects. Entering colliders that pass stopsFor are kept
 * in inside_ with their outermost body, and the follower is paused; an exit removes the entry and
 * resumes the follower once no other entry shares that body.
 */
#include "game/level/traffic.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/body.h"
#include "packages/splines/spline_path.h"

namespace harvona {

namespace {
const char* const kIgnoredName = "Cube";

// The outermost body above a collider's own: a tractor with the trolley it tows
// and the load on that trolley, which are bodies of their own beneath it.
hv::Body* vehicleOf(hv::Body* body) {
  hv::Body* outer = body;
  // Walks the whole parent chain and keeps the last body found: for a load on a trolley beneath a
  // tractor the result is the tractor. A null body gives null.
  for (hv::Transform* t = body ? body->transform().parent() : nullptr; t; t = t->parent())
    if (auto* b = t->object().getComponent<hv::Body>()) outer = b;
  return outer;
}
}  // namespace

// ---------------------------------------------------------------- Traffic

bool Traffic::stopsFor(hv::Collider& other) const {
  if (other.object().name() == kIgnoredName || other.isTrigger()) return false;
  const hv::Body* body = other.attachedBody();
  // A collider without a body is scenery, and the vehicle's own body must not stop it.
  return body && body != object().getComponent<hv::Body>() && body->object().name() != kIgnoredName;
}

void Traffic::onStart() {
  if (!object().getComponent<hv::splines::SplineFollower>())
    hv::logError("Traffic on " + object().name() + ": no SplineFollower to stop and start");
}

// Switched off, its volume's pairs end without exits: what it stopped for is
// forgotten, or it would stand for good once back.
void Traffic::onDisable() {
  // With nothing inside, this component has no stop to lift, so the follower is left alone.
  if (inside_.empty()) return;
  inside_.clear();
  if (auto* follower = object().getComponent<hv::splines::SplineFollower>()) follower->resume();
}

void Traffic::onTriggerEnter(hv::Collider& other) {
  if (!stopsFor(other)) return;
  // Entries whose collider has since been destroyed get no exit call, so they are dropped here.
  std::erase_if(inside_, [](const Inside& i) { return !i.collider; });
  inside_.push_back({&other, vehicleOf(other.attachedBody())});
  if (auto* follower = object().getComponent<hv::splines::SplineFollower>()) follower->pause(0.0f);
}

void Traffic::onTriggerExit(hv::Collider& other) {
  const auto it =
      std::find_if(inside_.begin(), inside_.end(), [&](const Inside& i) { return i.collider.get() == &other; });
  // Exits of things that were never counted, such as a "Cube", end here and cannot resume the
  // vehicle.
  if (it == inside_.end()) return;
  // Read before the erase, which invalidates the iterator.
  const hv::Body* body = it->body.get();
  inside_.erase(it);
  // With chassis and trolley both inside, the chassis leaving still finds the trolley's entry
  // under the same tractor, so the vehicle waits for the trolley.
  if (std::any_of(inside_.begin(), inside_.end(), [&](const Inside& i) { return i.body.get() == body; })) return;
  if (auto* follower = object().getComponent<hv::splines::SplineFollower>()) follower->resume();
}

const hv::TypeInfo& Traffic::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<Traffic>("Traffic").build();
  return info;
}

// ---------------------------------------------------------------- TransportManager

hv::Ref<TransportManager> TransportManager::instance_;

void TransportManager::onCreate() {
  instance_ = this;
  arr.clear();
  // Direct children only, in hierarchy order; clearing first keeps the count equal to the
  // children.
  for (int i = 0; i < transform().childCount(); ++i) arr.emplace_back(&transform().child(i)->object());
  totalBundles = static_cast<int>(arr.size());
}

const hv::TypeInfo& TransportManager::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<TransportManager>("TransportManager")
                                       .field("totalBundles", &TransportManager::totalBundles)
                                       .field("bundlesCollected", &TransportManager::bundlesCollected)
                                       .field("arr", &TransportManager::arr)
                                       .field("trailers", &TransportManager::trailers)
                                       .field("flag", &TransportManager::flag)
                                       .build();
  return info;
}

}  // namespace harvona
