#pragma once
// Layout of user-interface objects: a rectangle placed inside its parent's
// rectangle by anchors, pivot, position and size; a Canvas at the top.
#include <glm/glm.hpp>

#include "engine/core/type.h"

namespace hv {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  // screen pixels, origin bottom left
  bool contains(glm::vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

class Canvas : public Component {
  HV_TYPE(Canvas, Component)
public:
  int renderMode = 0;  // 0 screen overlay, 1 drawn through the scene camera
  int sortingOrder = 0;
};

class UiRect : public Component {
  HV_TYPE(UiRect, Component)
public:
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 sizeDelta{100.0f};
  float rotation = 0.0f;  // degrees about the screen normal

  // The rectangle on a screen of the given size, through the parents' rectangles
  // up to the canvas (which fills the screen). The object's scale (x, y) shrinks
  // or grows it and everything under it about its pivot: a scale of 0 leaves
  // nothing to see or hit.
  Rect screenRect(glm::vec2 screen) const;
  // The rectangle in its parent's layout space, before any scale: its size is
  // the one its own children are laid out in.
  Rect layoutRect(glm::vec2 screen) const;
  // The rectangle and how much this object's and its parents' scales enlarge
  // it (text sizes follow), in one walk up the parents.
  struct OnScreen {
    Rect rect;
    glm::vec2 scale{1.0f};
  };
  OnScreen onScreen(glm::vec2 screen) const;
};

}  // namespace hv
