/*
 * Builds a quiet game world and brings it to a repeatable busy state before a benchmark starts
 * timing. A caller makes the world, has the level loaded and the tractor moving, then may add cars
 * or markers to it. The world itself is the only state handed between these steps, apart from the
 * current level, which is global and outlives each world.
 */
#include "level_rig.h"

#include <cmath>
#include <string>

#include "app/app.h"
#include "engine/core/log.h"
#include "engine/physics/body.h"
#include "engine/prefs/preferences.h"
#include "game/level/minimap/minimap.h"
#include "game/shell/shell.h"
#include "packages/splines/spline_path.h"
#include "packages/vehicle/car_controller.h"

namespace bench {

std::unique_ptr<hv::World> gameWorld() {
  hv::Log::instance().setEcho(false);
  return harvona::makeGameWorld(harvona::defaultContentDir(), hv::makeMemoryPreferences());
}

bool startDrivingLevel(hv::World& world, int level) {
  harvona::General::CurrentLevel = level;
  if (!world.loadSceneNow("GamePlay")) return false;
  for (int i = 0; i < 10; ++i) world.step(kDt);
  hv::SceneObject* tractor = world.findPath("Tractors/Tractor0");
  if (!tractor) return false;
  if (auto* farmer = world.findPath("Farmer")) farmer->setActive(false);
  // The circle is driven where the route ends, on the field or in the bay, in
  // the open: at the start the lane's fences and the town's houses would stop it.
  const std::string dest = std::string(level < 15 ? "Destinations/OffRoad/Dest" : "Destinations/City/Dest") +
                           std::to_string(level);
  // The last child marks the route's end; the tractor's own height is added to it. Without a
  // holder or children the tractor stays put and the set-up still succeeds.
  if (hv::SceneObject* holder = world.findPath(dest); holder && holder->childCount() > 0)
    tractor->transform().setPosition(holder->child(holder->childCount() - 1)->transform().position() +
                                     glm::vec3(0.0f, tractor->transform().position().y, 0.0f));
  if (auto* car = tractor->getComponent<hv::vehicle::CarController>()) {
    car->throttle = 0.6f;
    car->steer = 0.4f;
  }
  // With the 10 steps above, 310 / 60 is about 5.2 s, beyond the 4 s freeze.
  for (int i = 0; i < 300; ++i) world.step(kDt);  // past the freeze
  // A kinematic body ignores forces, so throttle could not move it; the next 2 s let it gather
  // speed.
  if (auto* body = tractor->getComponent<hv::Body>()) body->setKinematic(false);
  for (int i = 0; i < 120; ++i) world.step(kDt);
  return true;
}

bool fillTraffic(hv::World& world, int cars) {
  hv::SceneObject* traffic = world.findPath("Environments/City/TownTraffic/Traffic");
  hv::SceneObject* first = traffic ? world.findPath("Environments/City/TownTraffic/Traffic/Car0") : nullptr;
  auto* follower = first ? first->getComponent<hv::splines::SplineFollower>() : nullptr;
  if (!follower || !follower->path) return false;
  while (traffic->childCount() < cars) world.instantiate(*first, traffic);
  const float length = follower->path->spline().length();
  // Divides by the real count, as surplus cars are kept: ten cars sit at 0, 0.1 up to 0.9 of the
  // loop, so the last never lands on the first.
  for (int i = 0; i < traffic->childCount(); ++i)
    traffic->child(i)->getComponent<hv::splines::SplineFollower>()->distance = length * i / traffic->childCount();
  return true;
}

void addMarkers(hv::World& world, hv::SceneObject* parent, int count) {
  for (int i = 0; i < count; ++i) {
    hv::SceneObject& o = world.createObject("Marked" + std::to_string(i), parent);
    // Marker 0 lies 3.2 m from the world origin, marker 49 at 160 m.
    const float angle = 2.4f * static_cast<float>(i), distance = 3.2f * static_cast<float>(i + 1);
    o.transform().setPosition({distance * std::sin(angle), 0.0f, distance * std::cos(angle)});
    auto& m = o.addComponent<harvona::MapMarker>();
    m.markerSprite = "sprites/radar_traffic";
    m.markerSize = 22.0f;
  }
}

}  // namespace bench
