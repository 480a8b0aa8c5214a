/*
 * Moves an oriented box along straight legs in small steps and collects the static colliders it
 * overlaps, first for a single path and then for a whole level. The level is loaded first, which
 * also stores the chosen tractor in the preferences; the level sweep reads it back to pick the
 * door. Waypoints come from scene objects found by path, and the findings of each leg are joined
 * into one list that can be printed.
 */
#include "support/route_sweep.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/render/mesh_renderer.h"
#include "game/level/direction_arrow.h"
#include "game/level/field_work.h"
#include "game/shell/shell.h"
#include "game/shell/pref_keys.h"

namespace testing_support {
namespace {

constexpr float kSampleStep = 0.25f;   // well under the box's length: no gaps
constexpr float kTurnStep = 0.17f;     // radians between poses at a bend
constexpr float kHeadland = 6.0f;      // room to turn beyond a field's ends
constexpr int kTractors = 4;

// Drops the height, so that lengths and headings depend on x and z alone.
glm::vec3 flat(glm::vec3 p) { return {p.x, 0.0f, p.z}; }

// Angle about +y measured from +z: a direction along +z gives 0, along +x gives pi/2. Turning the
// box by it points its z side along the way.
float yawOf(glm::vec3 d) { return std::atan2(d.x, d.z); }

// Widens `lo`..`hi` by the corners of a unit box under `m`.
void include(const glm::mat4& m, glm::vec3 half, glm::vec3 centre, glm::vec3& lo, glm::vec3& hi) {
  // The three low bits of `i` choose the signs: 5 (binary 101) is +x, -y, +z. All eight corners
  // are needed, since a rotated `m` can make any of them the extreme.
  for (int i = 0; i < 8; ++i) {
    glm::vec3 c = centre + glm::vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
    glm::vec3 p = glm::vec3(m * glm::vec4(c, 1.0f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
}

// Grows one shared range over the object and, by recursion, its descendants. Working in the
// tractor's own space keeps the result independent of where it stands or faces.
void measure(hv::SceneObject& o, const glm::mat4& toTractor, glm::vec3& lo, glm::vec3& hi) {
  const glm::mat4 m = toTractor * o.transform().localToWorld();
  for (auto* b : o.getComponents<hv::BoxCollider>())
    if (!b->isTrigger()) include(m, b->size() * 0.5f, b->center(), lo, hi);
  // Flat planes (paint, shadows) have no height to hit anything with.
  for (auto* r : o.getComponents<hv::MeshRenderer>())
    if (r->mesh != hv::PrimitiveMesh::Plane) include(m, glm::vec3(0.5f), glm::vec3(0.0f), lo, hi);
  for (int i = 0; i < o.childCount(); ++i) measure(*o.child(i), toTractor, lo, hi);
}

}  // namespace

std::vector<Blocked> sweepAlong(hv::World& world, const std::vector<glm::vec3>& points, const SweepBox& box,
                                const std::string& leg) {
  std::vector<Blocked> out;
  auto& physics = hv::PhysicsSystem::of(world);
  const glm::vec3 half = box.size * 0.5f;
  // Raises the centre so the bottom sits at `lift`: height 1.9 and lift 0.1 put it at 1.05.
  const glm::vec3 up(0.0f, box.lift + half.y, 0.0f);
  auto probe = [&](glm::vec3 at, float yaw) {
    const glm::quat turn = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
    for (hv::Collider* c : physics.overlapBox(at + up, half, turn, hv::kStaticGroup)) {
      const std::string what = c->object().path();
      // Compared by path, so an object met at many poses, or through several colliders, is kept
      // once with the first position.
      if (std::none_of(out.begin(), out.end(), [&](const Blocked& b) { return b.obstacle == what; }))
        out.push_back({leg, what, at});
    }
  };
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const glm::vec3 a = flat(points[i]), b = flat(points[i + 1]);
    const float length = glm::distance(a, b);
    // Coinciding points have no heading, and a zero length would make the sampling below divide 0
    // by 0.
    if (length < 1e-3f) continue;
    const float yaw = yawOf(b - a);
    if (i > 0) {
      // Turning at the bend from the last leg's heading to this one's.
      const glm::vec3 before = a - flat(points[i - 1]);
      const float from = glm::length(before) > 1e-3f ? yawOf(before) : yaw;
      // Wraps the difference into -pi..pi to turn the short way: from 3.0 to -3.0 is about 0.28,
      // not -6.0, which makes two turns and one pose between.
      const float delta = std::remainder(yaw - from, glm::two_pi<float>());
      const int turns = static_cast<int>(std::ceil(std::abs(delta) / kTurnStep));
      // Leaves out both end headings; the straight samples of the two legs cover them.
      for (int k = 1; k < turns; ++k) probe(a, from + delta * static_cast<float>(k) / static_cast<float>(turns));
    }
    // Rounding up keeps the spacing at or below the step: a length of 1.1 gives 5 intervals of
    // 0.22 and six poses, both ends included.
    const int samples = static_cast<int>(std::ceil(length / kSampleStep));
    for (int k = 0; k <= samples; ++k) probe(a + (b - a) * (static_cast<float>(k) / static_cast<float>(samples)), yaw);
  }
  return out;
}

// Takes the maximum of each axis separately, so the box may mix one tractor's width with another's
// height.
SweepBox vehicleBox(hv::World& world) {
  SweepBox box;
  box.size = glm::vec3(0.0f);
  for (int t = 0; t < kTractors; ++t) {
    hv::SceneObject* tractor = world.findPath("Tractors/Tractor" + std::to_string(t));
    if (!tractor) continue;
    // Starts inverted; if nothing gets measured the extents come out negative and the maximum
    // below ignores them.
    glm::vec3 lo(1e9f), hi(-1e9f);
    const glm::mat4 toTractor = tractor->transform().worldToLocal();
    for (int i = 0; i < tractor->childCount(); ++i) {
      hv::SceneObject& part = *tractor->child(i);
      // The door's trigger and the loads' crates ride inside what is measured.
      if (part.name() == "DoorTrigger" || part.name() == "Loads") continue;
      measure(part, toTractor, lo, hi);
    }
    // The tractor rests on its wheels: its lowest drawn point is the ground.
    box.size.x = std::max(box.size.x, hi.x - lo.x);
    box.size.y = std::max(box.size.y, hi.y - lo.y);
    box.size.z = std::max(box.size.z, hi.z - lo.z);
  }
  // Takes off the height that the lift adds, so the top stays where it was measured: 2.5 becomes
  // 2.2, spanning 0.3 to 2.5.
  box.size.y -= 0.3f;
  box.lift = 0.3f;  // over kerbs, steps and the hauls' surfaces
  // Along the way a short box: the length is covered by moving it.
  box.size.z = 1.0f;
  return box;
}

// The level and vehicle are set before the load, and one frame runs before the objects are
// switched off. Both settings stay changed when the load fails.
bool loadLevelForSweep(hv::World& world, int level, int tractor) {
  harvona::General::CurrentLevel = level;
  world.prefs().setInt(harvona::keys::kSelectedVehicle, tractor);
  if (!world.loadSceneNow("GamePlay")) return false;
  world.step(1.0f / 60.0f);
  for (int t = 0; t < kTractors; ++t)
    if (hv::SceneObject* o = world.findPath("Tractors/Tractor" + std::to_string(t))) o->setActive(false);
  if (hv::SceneObject* farmer = world.findPath("Farmer")) farmer->setActive(false);
  return true;
}

std::vector<Blocked> sweepLevel(hv::World& world, int level) {
  std::vector<Blocked> out;
  auto add = [&](std::vector<Blocked> more) { out.insert(out.end(), more.begin(), more.end()); };
  const std::string n = std::to_string(level);
  hv::SceneObject* spawn = world.findPath("TractorSpawns/Spawn" + n);
  hv::SceneObject* farmerSpawn = world.findPath("FarmerSpawns/FarmerSpawn" + n);
  const int tractor = world.prefs().getInt(harvona::keys::kSelectedVehicle);
  hv::SceneObject* door = world.findPath("PersonPoints/Point" + std::to_string(tractor));
  // Level 14 reads Destinations/OffRoad/Dest14, level 15 Destinations/City/Dest15.
  hv::SceneObject* dest = world.findPath(std::string(level < 15 ? "Destinations/OffRoad/Dest" : "Destinations/City/Dest") + n);
  // Reported as a finding, because an empty list would read as a clear level.
  if (!spawn || !farmerSpawn || !door || !dest) return {{"level " + n, "no spawn, door or destinations", {}}};

  // The farmer: shoulder-wide, a head taller than him, from his spawn to the door.
  add(sweepAlong(world, {farmerSpawn->transform().position(), door->transform().position()},
                 SweepBox{{0.8f, 1.9f, 0.5f}, 0.1f}, "walk"));

  const SweepBox vehicle = vehicleBox(world);
  // Follows the destination's children in their order; without children there is a single point
  // and nothing is swept.
  std::vector<glm::vec3> route{spawn->transform().position()};
  for (int i = 0; i < dest->childCount(); ++i) route.push_back(dest->child(i)->transform().position());
  add(sweepAlong(world, route, vehicle, "route"));

  // The field's lanes, one per column of patches, and the headlands across both ends.
  std::map<int, std::pair<float, float>> lanes;  // x in cm -> z range
  float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
  hv::SceneObject* group = world.findPath("Levels/Level" + n);
  if (group)
    for (auto* patch : group->getComponentsInChildren<harvona::PatchTrigger>()) {
      const glm::vec3 p = patch->object().transform().position();
      // Rounding to whole centimetres puts patches of one column under one key: 12.304 and 12.296
      // both give 1230. An existing entry is left as it is, then widened below.
      auto [it, fresh] = lanes.try_emplace(static_cast<int>(std::lround(p.x * 100.0f)), p.z, p.z);
      it->second = {std::min(it->second.first, p.z), std::max(it->second.second, p.z)};
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
    }
  int lane = 0;
  // The map is sorted by key, so lanes are numbered from the lowest x up.
  for (auto& [xcm, range] : lanes) {
    const float x = static_cast<float>(xcm) / 100.0f;
    add(sweepAlong(world, {{x, 0, range.first - kHeadland}, {x, 0, range.second + kHeadland}}, vehicle,
                   "lane " + std::to_string(lane++)));
  }
  if (!lanes.empty()) {
    // Keeps the box's outer side on the headland's edge: a width of 2.4 gives 4.8, and half the
    // width brings it back to 6.
    const float turn = kHeadland - vehicle.size.x / 2.0f;
    add(sweepAlong(world, {{x0 - turn, 0, z0 - turn}, {x1 + turn, 0, z0 - turn}}, vehicle, "near headland"));
    add(sweepAlong(world, {{x0 - turn, 0, z1 + turn}, {x1 + turn, 0, z1 + turn}}, vehicle, "far headland"));
  }
  return out;
}

// One line per finding, without the height; an empty list gives an empty string.
std::string describe(const std::vector<Blocked>& blocked) {
  std::ostringstream s;
  for (const Blocked& b : blocked)
    s << b.leg << ": " << b.obstacle << " at (" << b.at.x << ", " << b.at.z << ")\n";
  return s.str();
}

}  // namespace testing_support
