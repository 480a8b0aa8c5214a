/*
 * Reads the state of a level for the autoplay stages and keeps no results between calls. Lookups
 * go through the level's singletons, such as `UIScript` and `DirectionArrow`, or through searches
 * of the world by component or tag. What they look for may be absent, so a lookup can end in null,
 * an empty optional, false or a fallback value, and callers have to be ready for that. `tractor`
 * underlies the pose, the door, the hitch and the implement's offset, so a bad tractor index shows
 * up there as the empty or fallback answer.
 */
#include "app/autoplay/sight.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/ui/button.h"
#include "game/level/checkpoints.h"
#include "game/level/direction_arrow.h"
#include "game/level/field_work.h"
#include "game/level/parking.h"
#include "game/level/traffic.h"
#include "game/level/ui_script.h"
#include "game/level/vehicle_entry.h"
#include "packages/vehicle/car_controller.h"
#include "packages/vehicle/trailer.h"

namespace harvona::autoplay {

namespace {

// Drops the height and scales to unit length. A vector with no ground part, such as straight up,
// gives +Z instead of a division by zero.
glm::vec3 flat(glm::vec3 v) {
  v.y = 0.0f;
  const float n = glm::length(v);
  return n > 1e-6f ? v / n : glm::vec3(0.0f, 0.0f, 1.0f);
}

bool shown(const hv::SceneObject* o) { return o && o->activeInHierarchy(); }

hv::SceneObject* get(const hv::Ref<hv::SceneObject>& r) { return r.get(); }

}  // namespace

// Facing +Z the right is +X, so a target at (1, 0, 1) gives atan2(1, 1), about 0.785. `to` needs
// no unit length, since scaling both arguments leaves the angle alone, and a zero `to` gives 0.
float bearing(glm::vec3 forward, glm::vec3 to) {
  const glm::vec3 f = flat(forward);
  const glm::vec3 right(f.z, 0.0f, -f.x);
  to.y = 0.0f;
  return std::atan2(glm::dot(to, right), glm::dot(to, f));
}

// The index is checked against the level's list on every call, and an empty entry gives null as
// well, so callers need one test for all these cases.
hv::SceneObject* Sight::tractor() const {
  UIScript* level = UIScript::instance();
  if (!level || tractor_ < 0 || tractor_ >= static_cast<int>(level->tractorArr.size())) return nullptr;
  return get(level->tractorArr[tractor_]);
}

hv::vehicle::CarController* Sight::car() const {
  hv::SceneObject* t = tractor();
  return t ? t->getComponent<hv::vehicle::CarController>() : nullptr;
}

// Without a tractor the result is the default pose: at the origin, facing +Z, standing still.
// Without a controller, speed and steer stay 0.
Pose Sight::tractorPose() const {
  Pose p;
  hv::SceneObject* t = tractor();
  if (!t) return p;
  p.position = t->transform().position();
  p.forward = flat(t->transform().forward());
  if (auto* c = car()) {
    p.speedKmh = c->speedKmh();
    p.steer = c->appliedSteer();
  }
  return p;
}

hv::SceneObject* Sight::farmer() const {
  UIScript* level = UIScript::instance();
  return level ? get(level->farmer) : nullptr;
}

std::optional<glm::vec3> Sight::door() const {
  hv::SceneObject* t = tractor();
  if (!t) return std::nullopt;
  // The door's trigger is the tractor's child the farmer's entry reacts to; the
  // side of the cab is the fallback.
  if (hv::SceneObject* d = t->find("DoorTrigger")) return d->transform().position();
  return t->transform().transformPoint({-1.8f, 0.0f, 0.0f});
}

glm::vec3 Sight::farmerCameraForward() const {
  TractorEntry* entry = TractorEntry::instance();
  if (entry && entry->farmerCam) return flat(entry->farmerCam->transform().forward());
  return {0.0f, 0.0f, 1.0f};
}

hv::SceneObject* Sight::doorButton() const {
  TractorEntry* entry = TractorEntry::instance();
  return entry ? get(entry->doorBtn) : nullptr;
}

hv::SceneObject* Sight::objectiveButton() const {
  UIScript* level = UIScript::instance();
  return level ? get(level->btn_okay) : nullptr;
}

bool Sight::seated() const {
  TractorEntry* entry = TractorEntry::instance();
  return entry && entry->seated();
}

bool Sight::won() const {
  UIScript* level = UIScript::instance();
  return level && shown(get(level->dia_success));
}

// The level's own failure dialog is asked first, so it gives the reason when both screens show.
std::string Sight::lost() const {
  UIScript* level = UIScript::instance();
  if (level && shown(get(level->dia_failed))) return "the level failed (cargo on the ground or an obstacle hit)";
  forReSpawn* chain = forReSpawn::instance();
  if (chain && shown(get(chain->lvlFail))) return "out of lives";
  return {};
}

std::optional<glm::vec3> Sight::nextCheckpoint() const {
  DirectionArrow* arrow = DirectionArrow::instance();
  if (!arrow || !arrow->icon) return std::nullopt;
  return arrow->icon->transform().position();
}

// Compares objects, not positions: of five children the icon has to be child 4. A missing arrow,
// target or icon, or a route without points, counts as not at the end.
bool Sight::atRouteEnd() const {
  DirectionArrow* arrow = DirectionArrow::instance();
  if (!arrow || !arrow->target || !arrow->icon) return false;
  const int n = arrow->target->childCount();
  return n > 0 && arrow->target->child(n - 1) == arrow->icon.get();
}

bool Sight::fieldLevel() const {
  Manager* field = Manager::instance();
  return field && field->object().activeInHierarchy() && !field->patches.empty();
}

// Empty when no patch is left and also when there is no field, so `fieldLevel` is needed to tell
// the two apart.
std::vector<glm::vec3> Sight::openPatches() const {
  std::vector<glm::vec3> out;
  Manager* field = Manager::instance();
  if (!field) return out;
  for (const auto& p : field->patches) {
    if (!p) continue;
    auto* box = p->getComponent<hv::BoxCollider>();
    // A worked patch's trigger is off.
    if (box && box->enabled()) out.push_back(p->transform().transformPoint(box->center()));
  }
  return out;
}

int Sight::patchesLeft() const { return static_cast<int>(openPatches().size()); }

namespace {

// Takes the first controller whose list reaches this index, active or not; the entry itself may
// still be null.
hv::SceneObject* implementOf(hv::World& world, int tractor) {
  auto all = world.findAll<BtnsController>();
  for (BtnsController* b : all)
    if (tractor >= 0 && tractor < static_cast<int>(b->machines.size())) return b->machines[tractor].get();
  return nullptr;
}

// Unlike `implementOf`, this passes over inactive controllers, because its callers ask about
// buttons on the screen.
BtnsController* implementButtons(hv::World& world) {
  for (BtnsController* b : world.findAll<BtnsController>())
    if (b->object().activeInHierarchy()) return b;
  return nullptr;
}

}  // namespace

glm::vec2 Sight::implementOffset() const {
  hv::SceneObject* t = tractor();
  hv::SceneObject* imp = implementOf(world_, tractor_);
  // Lacking either object, the implement is taken to work 2.6 behind the tractor on its centre
  // line.
  if (!t || !imp) return {0.0f, -2.6f};
  const glm::vec3 local = t->transform().inverseTransformPoint(imp->transform().position());
  return {local.x, local.z};
}

float Sight::implementWidth() const {
  hv::SceneObject* imp = implementOf(world_, tractor_);
  auto* box = imp ? imp->getComponent<hv::BoxCollider>() : nullptr;
  return box ? box->size().x * imp->transform().lossyScale().x : 2.0f;
}

hv::SceneObject* Sight::lowerImplementButton() const {
  BtnsController* b = implementButtons(world_);
  return b ? get(b->btnDown) : nullptr;
}

bool Sight::implementLowered() const {
  BtnsController* b = implementButtons(world_);
  return b && shown(get(b->btnUp));
}

// Goes from a tagged holder to its shown variant and on to that variant's attach trigger, passing
// over whatever is hidden on the way.
std::optional<glm::vec3> Sight::waitingTrolley() const {
  for (hv::SceneObject* holder : world_.findAllWithTag("static_trolly")) {
    if (!holder->activeInHierarchy()) continue;
    for (int i = 0; i < holder->childCount(); ++i) {
      hv::SceneObject* variant = holder->child(i);
      if (!shown(variant)) continue;
      if (hv::SceneObject* attach = variant->find("AttachTrigger"); shown(attach))
        return attach->transform().position();
    }
  }
  return std::nullopt;
}

std::optional<glm::vec3> Sight::hitch() const {
  hv::SceneObject* t = tractor();
  if (!t) return std::nullopt;
  auto* h = t->getComponentInChildren<TrailerAttachScr>();
  if (!h) return std::nullopt;
  return h->object().transform().position();
}

// Coupling is read off the hierarchy: a `Trailer` on or below the tractor means it is done.
bool Sight::trolleyCoupled() const {
  hv::SceneObject* t = tractor();
  return t && t->getComponentInChildren<hv::vehicle::Trailer>() != nullptr;
}

bool Sight::trafficInTheWay(const Pose& pose) const {
  constexpr float kReach = 9.0f;     // m of the way looked along
  constexpr float kClearance = 3.2f; // m from a car's middle to the way's middle
  // Backing turns the way round; the margin of 0.5 km/h keeps a slight roll backwards from doing
  // so.
  const glm::vec3 way = pose.speedKmh < -0.5f ? -pose.forward : pose.forward;
  for (Traffic* t : world_.findAll<Traffic>()) {
    if (!t->object().activeInHierarchy()) continue;
    glm::vec3 to = t->object().transform().position() - pose.position;
    to.y = 0.0f;
    // Splits the offset into a part along the way and a part beside it. A car 5 m ahead and 2 m
    // aside is in the way; one 4 m aside or 10 m ahead is not.
    const float along = glm::dot(to, way);
    if (along < -1.0f || along > kReach) continue;
    if (glm::length(to - way * along) < kClearance) return true;
  }
  return false;
}

// Answers for the first active `Parking`. The box's centre is local and has to be transformed;
// without a box the object's own origin serves.
std::optional<glm::vec3> Sight::bay() const {
  for (Parking* p : world_.findAll<Parking>()) {
    if (!p->isActiveAndEnabled()) continue;
    auto* box = p->object().getComponent<hv::BoxCollider>();
    return p->object().transform().transformPoint(box ? box->center() : glm::vec3(0.0f));
  }
  return std::nullopt;
}

// Looks no further than the first active `Parking`, even when its bar is absent or hidden.
bool Sight::parkingShown() const {
  for (Parking* p : world_.findAll<Parking>())
    if (p->isActiveAndEnabled()) return p->parkingBar && shown(p->parkingBar->parent());
  return false;
}

}  // namespace harvona::autoplay
