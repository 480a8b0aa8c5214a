/*
 * Turns world positions into icon places on a round radar centred on the chosen tractor. Creation
 * finds the child pieces and takes the radius, the start picks the tractor, and each update turns
 * the map or the arrow and then stores the rotation that keeps icons upright. Markers drive the
 * rest: they find the controller through Instance and hand themselves to checkIn in their late
 * update, after that turn. Without a tractor nothing turns and checkIn leaves the markers as they
 * are.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/level/level_support.h"
#include "game/level/minimap/minimap.h"

namespace harvona {

hv::Ref<MapCanvasController> MapCanvasController::_instance;

namespace {
// A shorter direction puts the icon in the centre.
constexpr float kNoDirection = 0.00001f;
}  // namespace

MapCanvasController* MapCanvasController::Instance(hv::World& world) {
  // The cache is static and so shared by all worlds: a controller of another world counts as a
  // miss and starts a new search.
  if (MapCanvasController* cached = _instance.get(); cached && &cached->world() == &world) return cached;
  _instance = nullptr;
  const std::vector<MapCanvasController*> found = world.findAll<MapCanvasController>();
  if (found.empty())
    hv::logError("No MapCanvasController in the scene. The map must be added to the user-interface canvas.");
  else if (found.size() > 1)
    hv::logError("You have more than one MapCanvasController in the scene.");
  else
    _instance = found.front();
  return _instance.get();
}

void MapCanvasController::onCreate() {
  // The children are not active yet while their parent is created.
  mapRect = object().getComponent<hv::UiRect>();
  innerMap = object().getComponentInChildren<InnerMap>(true);
  if (!innerMap) hv::logError("InnerMap component is missing from children");
  mapArrow = object().getComponentInChildren<MapArrow>(true);
  if (!mapArrow) hv::logError("MapArrow component is missing from children");
  markerGroup = object().getComponentInChildren<MarkerGroup>(true);
  if (!markerGroup) hv::logError("MerkerGroup component is missing. It must be a child of InnerMap");
  // Taken once, so a later resize of the inner map does not move the rim. With 0 every placed icon
  // lands in the centre.
  innerMapRadius = innerMap ? innerMap->getMapRadius() : 0.0f;
}

void MapCanvasController::onStart() {
  playerTransform = tractorElement(vehicles, selectedVehicle(world()), "MapCanvasController.vehicles");
}

float MapCanvasController::playerHeading() const {
  if (!playerTransform) return 0.0f;
  const glm::vec3 f = playerTransform->transform().forward();
  // x goes first so that +z is 0 and the angle grows turning right: facing +x, atan2(1, 0) gives
  // 90.
  return glm::degrees(std::atan2(f.x, f.z));
}

void MapCanvasController::onUpdate() {
  if (playerTransform) {
    const float heading = playerHeading();
    if (rotateMap) {
      // A heading of 90 turns the map 90 counter-clockwise, which brings world +x to the top. The
      // map turns before the arrow, as the arrow subtracts its parents' rotation.
      if (mapRect) mapRect->rotation = heading;
      if (mapArrow) mapArrow->rotate(0.0f);
    } else if (mapArrow) {
      // UI rotation runs against the heading: 90 to the right is -90 on the screen.
      mapArrow->rotate(-heading);
    }
  }
  // Comes after the map's turn so that the sum holds this frame's rotation. The group's own
  // rotation is added because rotationOfParents starts above the object it is given.
  if (hv::UiRect* group = markerGroup ? markerGroup->MarkerGroupRect() : nullptr)
    iconUpright_ = -(group->rotation + rotationOfParents(group->object()));
}

void MapCanvasController::onDestroy() {
  // Another controller going away leaves the cached one in place.
  if (_instance.get() == this) _instance = nullptr;
}

float MapCanvasController::distanceToPlayer(glm::vec3 position) const {
  if (!playerTransform) return 0.0f;
  const glm::vec3 p = playerTransform->transform().position();
  const float dx = position.x - p.x, dz = position.z - p.z;
  return std::sqrt(dx * dx + dz * dz);
}

void MapCanvasController::checkIn(MapMarker& marker) {
  if (!playerTransform) return;
  if (!marker.isActive) {
    if (marker.isVisible()) marker.hide();
    return;
  }
  const float near = radarDistance * scale, far = maxRadarDistance * scale;
  const glm::vec3 at = marker.getPosition(), player = playerTransform->transform().position();
  glm::vec2 direction{at.x - player.x, at.z - player.z};
  const float d = glm::length(direction);  // distanceToPlayer, and the direction from the same offset
  float opacity = 1.0f, placed = d;
  if (d > near) {
    if (hideOutOfRadius || d > far) {
      if (marker.isVisible()) marker.hide();
      return;
    }
    placed = near;
    // With near 10, far 20 and minimalOpacity 0.3, d 15 gives 0.5, while d 18 gives 0.2 and is
    // raised to 0.3. Here near < d <= far, so the divisor is above 0.
    if (useOpacity) opacity = std::max(1.0f - (d - near) / (far - near), minimalOpacity);
  }
  if (!marker.isVisible()) marker.show();
  direction = d > kNoDirection ? direction / d : glm::vec2(0.0f);
  // A radar distance of 0 would divide by 0: everything in range sits on the rim.
  const float share = near > 0.0f ? placed / near : 1.0f;
  // An icon wider than the map would land on the far side: no room, the centre.
  const float reach = std::max(innerMapRadius - 0.5f * marker.markerSize, 0.0f);
  // With near 20, d 10, radius 50 and a marker of 6, share is 0.5 and reach 47: the icon sits 23.5
  // units out.
  marker.setLocalPos(direction * (share * reach));
  marker.setOpacity(opacity);
}

const hv::TypeInfo& MapCanvasController::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<MapCanvasController>("MapCanvasController")
                                       .field("vehicles", &MapCanvasController::vehicles)
                                       .field("playerTransform", &MapCanvasController::playerTransform)
                                       .field("radarDistance", &MapCanvasController::radarDistance)
                                       .field("hideOutOfRadius", &MapCanvasController::hideOutOfRadius)
                                       .field("useOpacity", &MapCanvasController::useOpacity)
                                       .field("maxRadarDistance", &MapCanvasController::maxRadarDistance)
                                       .field("rotateMap", &MapCanvasController::rotateMap)
                                       .field("scale", &MapCanvasController::scale)
                                       .field("minimalOpacity", &MapCanvasController::minimalOpacity)
                                       .field("mapRect", &MapCanvasController::mapRect)
                                       .field("innerMap", &MapCanvasController::innerMap)
                                       .field("mapArrow", &MapCanvasController::mapArrow)
                                       .field("markerGroup", &MapCanvasController::markerGroup)
                                       .field("innerMapRadius", &MapCanvasController::innerMapRadius)
                                       .build();
  return info;
}

}  // namespace harvona
