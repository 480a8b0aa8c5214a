#include "engine/ui/ui_rect.h"

#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"

namespace hv {

namespace {

// Where a rectangle lies in its parent's layout space, and how its own layout
// space (where its children are placed) maps to the screen: screen = offset +
// factor * point. A rectangle's scale acts about its pivot on it and all below.
struct Placement {
  Rect rect;
  glm::vec2 offset{0.0f};
  glm::vec2 factor{1.0f};
};

Placement place(const UiRect& r, glm::vec2 screen) {
  Rect parent{0, 0, screen.x, screen.y};
  glm::vec2 offset{0.0f}, factor{1.0f};
  SceneObject* p = r.object().parent();
  if (p && !p->getComponent<Canvas>())
    if (auto* pr = p->getComponent<UiRect>()) {
      Placement pp = place(*pr, screen);
      parent = pp.rect;
      offset = pp.offset;
      factor = pp.factor;
    }
  glm::vec2 lo{parent.x + parent.w * r.anchorMin.x, parent.y + parent.h * r.anchorMin.y};
  glm::vec2 hi{parent.x + parent.w * r.anchorMax.x, parent.y + parent.h * r.anchorMax.y};
  glm::vec2 size = (hi - lo) + r.sizeDelta;
  glm::vec2 anchorRef = lo + (hi - lo) * r.pivot;
  glm::vec2 origin = anchorRef + r.anchoredPosition - size * r.pivot;
  const glm::vec2 pivotPoint = origin + size * r.pivot;
  const glm::vec2 scale{r.transform().localScale()};
  // x -> offset + factor * (pivotPoint + scale * (x - pivotPoint))
  return {Rect{origin.x, origin.y, size.x, size.y}, offset + factor * (pivotPoint - scale * pivotPoint), factor * scale};
}

}  // namespace

UiRect::OnScreen UiRect::onScreen(glm::vec2 screen) const {
  const Placement p = place(*this, screen);
  // The rectangle itself is scaled by the map of its parent and its own scale.
  glm::vec2 a = p.offset + p.factor * glm::vec2(p.rect.x, p.rect.y);
  glm::vec2 b = p.offset + p.factor * glm::vec2(p.rect.x + p.rect.w, p.rect.y + p.rect.h);
  glm::vec2 lo = glm::min(a, b), hi = glm::max(a, b);
  return {Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, glm::abs(p.factor)};
}

Rect UiRect::screenRect(glm::vec2 screen) const { return onScreen(screen).rect; }

Rect UiRect::layoutRect(glm::vec2 screen) const { return place(*this, screen).rect; }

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
