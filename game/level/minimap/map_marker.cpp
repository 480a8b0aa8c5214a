/*
 * Gives a world object an icon on the radar and keeps the two in step. The start builds the icon
 * under the controller's marker group; each late update passes the marker to checkIn, which calls
 * back to show, hide, place or fade it, and then the icon is stood upright. The marker owns its
 * icon, and while there is none the calls on it do nothing.
 */
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/level/minimap/minimap.h"

namespace harvona {

glm::vec3 MapMarker::getPosition() const { return transform().position(); }

// Reads the icon's own switch, the one show and hide set, not the state of its parents.
bool MapMarker::isVisible() const { return markerImage && markerImage->object().activeSelf(); }

void MapMarker::show() {
  if (markerImage) markerImage->object().setActive(true);
}

void MapMarker::hide() {
  if (markerImage) markerImage->object().setActive(false);
}

void MapMarker::setLocalPos(glm::vec2 position) {
  if (iconRect_) iconRect_->anchoredPosition = position;
}

void MapMarker::setOpacity(float opacity) {
  // White keeps the picture's own colours.
  if (markerImage) markerImage->color = {1.0f, 1.0f, 1.0f, opacity};
}

void MapMarker::onStart() {
  if (markerSprite.empty()) hv::logError(" Please, specify the marker sprite.");
  MapCanvasController* map = MapCanvasController::Instance(world());
  if (!map) {
    world().destroy(object());
    return;
  }
  MarkerGroup* group = map->markerGroupComponent();
  if (!group) return;  // the controller has said so; without a group there is nowhere to draw
  hv::SceneObject& icon = world().createObject("Marker", &group->object());
  auto& r = icon.addComponent<hv::UiRect>();
  r.anchoredPosition = glm::vec2(0.0f);
  r.sizeDelta = glm::vec2(markerSize);
  icon.transform().setLocalPosition(glm::vec3(0.0f));
  icon.transform().setLocalScale(glm::vec3(1.0f));
  auto& image = icon.addComponent<hv::Image>();
  image.sprite = markerSprite;
  image.raycastTarget = false;  // the radar is to look at, not to press
  iconRect_ = &r;
  markerImage = &image;
  // Stays hidden until checkIn has placed it, or it could show in the centre first.
  hide();
}

void MapMarker::onLateUpdate() {
  if (!markerImage) return;  // no usable map: nothing to place
  MapCanvasController* map = MapCanvasController::Instance(world());
  if (!map) return;
  map->checkIn(*this);
  // Relative to the group: under a map turned by 90 with no other rotation this is -90, and the
  // two cancel.
  if (iconRect_) iconRect_->rotation = map->iconUpright();
}

// A hidden or switched-off object leaves no icon behind on the map.
void MapMarker::onDisable() { hide(); }

void MapMarker::onDestroy() {
  // The icon hangs under the marker group, not under this object, so it would stay on the map if
  // it were not destroyed here.
  if (markerImage) world().destroy(markerImage->object());
}

const hv::TypeInfo& MapMarker::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<MapMarker>("MapMarker")
                                       .field("markerSprite", &MapMarker::markerSprite)
                                       .field("markerSize", &MapMarker::markerSize)
                                       .field("isActive", &MapMarker::isActive)
                                       .field("markerImage", &MapMarker::markerImage)
                                       .method("show", &MapMarker::show)
                                       .method("hide", &MapMarker::hide)
                                       .method("setOpacity", &MapMarker::setOpacity)
                                       .build();
  return info;
}

}  // namespace harvona
