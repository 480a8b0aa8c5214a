/*
 * Finds the rectangles of the radar's parts, measures the radius the icons move in and works out
 * rotations that hold on the screen under turned parents. Each look-up keeps the rectangle it
 * found and tries again while there is none. The controller reads the radius at creation, and
 * turns the arrow and sums the parents' rotations in its update.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/level/minimap/minimap.h"

namespace harvona {

namespace {
glm::vec2 screenOf(const hv::Component& c) {
  const auto& s = c.world().services;
  return {static_cast<float>(s.screenWidth()), static_cast<float>(s.screenHeight())};
}
}  // namespace

float rotationOfParents(const hv::SceneObject& object) {
  float sum = 0.0f;
  // Starts at the parent and stops before the canvas, so neither the object's own rotation nor the
  // canvas's counts. Parents of 30 and -10 give 20; one without a UiRect adds nothing.
  for (const hv::SceneObject* p = object.parent(); p && !p->getComponent<hv::Canvas>(); p = p->parent())
    if (const auto* r = p->getComponent<hv::UiRect>()) sum += r->rotation;
  return sum;
}

// ---------------------------------------------------------------- InnerMap

hv::UiRect* InnerMap::InnerMapRect() {
  if (!_innerMapRect) _innerMapRect = object().getComponent<hv::UiRect>();
  return _innerMapRect.get();
}

float InnerMap::getMapRadius() {
  hv::UiRect* r = InnerMapRect();
  if (!r) return 0.0f;
  // The bottom-left corner about the pivot.
  const hv::Rect layout = r->layoutRect(screenOf(*this));
  // A layout of 100 by 80 with a pivot of (0.5, 0.5) gives (-50, -40) and a radius of 40; a pivot
  // in that corner gives 0.
  const glm::vec2 corner = -glm::vec2(layout.w, layout.h) * r->pivot;
  return std::min(std::abs(corner.x), std::abs(corner.y));
}

const hv::TypeInfo& InnerMap::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<InnerMap>("InnerMap").build();
  return info;
}

// ---------------------------------------------------------------- MarkerGroup

hv::UiRect* MarkerGroup::MarkerGroupRect() {
  if (!_markerGroupRect) _markerGroupRect = object().getComponent<hv::UiRect>();
  return _markerGroupRect.get();
}

const hv::TypeInfo& MarkerGroup::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<MarkerGroup>("MarkerGroup").build();
  return info;
}

// ---------------------------------------------------------------- MapArrow

hv::UiRect* MapArrow::ArrowRect() {
  if (!_arrowRect) _arrowRect = object().getComponent<hv::UiRect>();
  // The arrow is turned every frame, so the flag keeps a missing rectangle to one error line.
  if (!_arrowRect && !reportedNoRect_) {
    reportedNoRect_ = true;
    hv::logError("MapArrow: no UiRect found on '" + object().path() +
                 "'. The MapArrow script must be attached to an image.");
  }
  return _arrowRect.get();
}

void MapArrow::rotate(float rotation) {
  // Under parents that add up to 90, rotate(0) writes -90 and the arrow points straight up.
  if (hv::UiRect* r = ArrowRect()) r->rotation = rotation - rotationOfParents(object());
}

const hv::TypeInfo& MapArrow::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<MapArrow>("MapArrow").method("rotate", &MapArrow::rotate).build();
  return info;
}

}  // namespace harvona
