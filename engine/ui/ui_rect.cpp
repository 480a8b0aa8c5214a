#include "engine/ui/ui_rect.h"

namespace hv {

Rect UiRect::screenRect(glm::vec2 screen) const {
  Rect parent{0, 0, screen.x, screen.y};
  SceneObject* p = object().parent();
  if (p && !p->getComponent<Canvas>())
    if (auto* pr = p->getComponent<UiRect>()) parent = pr->screenRect(screen);
  glm::vec2 lo{parent.x + parent.w * anchorMin.x, parent.y + parent.h * anchorMin.y};
  glm::vec2 hi{parent.x + parent.w * anchorMax.x, parent.y + parent.h * anchorMax.y};
  glm::vec2 size = (hi - lo) + sizeDelta;
  glm::vec2 anchorRef = lo + (hi - lo) * pivot;
  glm::vec2 origin = anchorRef + anchoredPosition - size * pivot;
  return Rect{origin.x, origin.y, size.x, size.y};
}

const TypeInfo& Canvas::staticType() {
  static const TypeInfo info = TypeBuilder<Canvas>("Canvas")
                                   .field("renderMode", &Canvas::renderMode)
                                   .field("sortingOrder", &Canvas::sortingOrder)
                                   .build();
  return info;
}

const TypeInfo& UiRect::staticType() {
  static const TypeInfo info = TypeBuilder<UiRect>("UiRect")
                                   .field("anchorMin", &UiRect::anchorMin)
                                   .field("anchorMax", &UiRect::anchorMax)
                                   .field("pivot", &UiRect::pivot)
                                   .field("anchoredPosition", &UiRect::anchoredPosition)
                                   .field("sizeDelta", &UiRect::sizeDelta)
                                   .field("rotation", &UiRect::rotation)
                                   .build();
  return info;
}

}  // namespace hv
