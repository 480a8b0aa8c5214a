/*
 * Turns an arrow toward the next checkpoint every frame and keeps a marker standing there. The
 * route is the child list of one holder object, picked once at creation, and forReSpawn's
 * arrowCount is the index into it. When a checkpoint is passed, forReSpawn raises that count and
 * clears `once`, which makes the next update retire the old marker and place a new one. Where
 * content is missing, the update stops at that point and tries again next frame.
 */
#include "game/level/direction_arrow.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "game/level/checkpoints.h"
#include "game/level/level_support.h"
#include "game/level/minimap/minimap.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"

namespace harvona {

// ---------------------------------------------------------------- DirectionArrow

hv::Ref<DirectionArrow> DirectionArrow::instance_;

namespace {
// Positions closer than this (squared distance) are the same place.
constexpr float kSamePlaceSq = 1e-10f;
}  // namespace

// The caller passes the flag of its own fault, so one kind of warning does not silence another.
// Flags are not cleared again: a fault that goes away and comes back stays quiet.
void DirectionArrow::warnOnce(bool& flag, const std::string& text) {
  if (flag) return;
  flag = true;
  hv::logWarning("direction arrow: " + text);
}

void DirectionArrow::onCreate() {
  instance_ = this;
  once = false;
  const int level = General::CurrentLevel;
  if (world().prefs().getInt(keys::kEnv) != 0)
    target = element(finalDest_City, level - keys::kFirstCityLevel, "DirectionArrow.finalDest_City");
  else
    target = element(finalDest_OffRoad, level, "DirectionArrow.finalDest_OffRoad");
}

void DirectionArrow::onUpdate() {
  // The route and the chain are scene content; while either is missing the arrow
  // just stands still.
  forReSpawn* chain = forReSpawn::instance();
  if (!chain) return warnOnce(warnedNoChain_, "no checkpoint chain (forReSpawn) in the scene");
  if (!target) return warnOnce(warnedNoTarget_, "no destination holder for this level");
  const int k = chain->arrowCount;
  // With four children the valid indices are 0 to 3. Passing the fourth checkpoint makes k 4, and
  // the arrow keeps its last heading.
  hv::SceneObject* next = target->child(k);
  if (!next)
    return warnOnce(warnedRouteEnd_, "destination holder '" + target->path() + "' has no child " + std::to_string(k));

  const glm::vec3 nextPos = next->transform().position();
  transform().lookAt(nextPos, glm::vec3(0, 1, 0));
  icon = next;

  // Aiming is done above this line because it must follow the moving tractor each frame; the
  // marker work below is needed only once per checkpoint.
  if (once) return;
  // A marker the tractor passed beside stays in the world, but the radar's star
  // is for the next checkpoint alone.
  if (placed_)
    for (MapMarker* m : placed_->getComponentsInChildren<MapMarker>(true)) m->isActive = false;
  // Forgotten before the early returns below, so that frames which place nothing do not switch the
  // same marker off again.
  placed_ = nullptr;
  hv::SceneObject* parking = world().findWithTag("parkingg");
  if (!parking) return warnOnce(warnedNoParking_, "no object tagged \"parkingg\"; no marker placed");
  const glm::vec3 d = parking->transform().position() - nextPos;
  // The limit is a squared distance: 1e-10 means 0.00001 units apart. `once` stays false here, so
  // the comparison is repeated each frame until the next checkpoint.
  if (glm::dot(d, d) < kSamePlaceSq) return;  // the parking bay has its own marking
  if (!arrowIcon) return warnOnce(warnedNoTemplate_, "no marker template (arrowIcon)");
  hv::SceneObject& marker = world().instantiate(*arrowIcon);
  marker.transform().setPositionAndRotation(nextPos, next->transform().rotation());
  placed_ = &marker;
  // Set only when a marker really stands; each return above leaves it false, so an object that
  // turns up later is still used.
  once = true;
}

const hv::TypeInfo& DirectionArrow::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<DirectionArrow>("DirectionArrow")
                                       .field("target", &DirectionArrow::target)
                                       .field("finalDest_OffRoad", &DirectionArrow::finalDest_OffRoad)
                                       .field("finalDest_City", &DirectionArrow::finalDest_City)
                                       .field("icon", &DirectionArrow::icon)
                                       .field("arrowIcon", &DirectionArrow::arrowIcon)
                                       .field("once", &DirectionArrow::once)
                                       .build();
  return info;
}

// ---------------------------------------------------------------- DrawGimzo

const hv::TypeInfo& DrawGimzo::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<DrawGimzo>("DrawGimzo")
                                       .field("size", &DrawGimzo::size)
                                       .field("colors", &DrawGimzo::colors)
                                       .build();
  return info;
}

}  // namespace harvona
