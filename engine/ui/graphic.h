#pragma once
// What a user-interface object shows: a text label, a picture (Image, from a
// sprite, optionally filled) or a whole texture (RawImage). A graphic with
// raycastTarget stops the pointer (see ui_system.h).
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/type.h"
#include "engine/ui/ui_rect.h"

namespace hv {

class Text : public Component {
  HV_TYPE(Text, Component)
public:
  std::string text;
  int fontSize = 24;
  glm::vec4 color{1.0f};
  int alignment = 4;  // 0..8: rows top, middle, bottom; columns left, centre, right
  bool raycastTarget = false;
};

class Image : public Component {
  HV_TYPE(Image, Component)
public:
  std::string sprite;  // resource name; empty draws a plain rectangle in `color`
  glm::vec4 color{1.0f};
  bool raycastTarget = true;
  bool filled = false;  // drawn up to fillAmount
  int fillMethod = 0;   // 0 horizontal, 1 vertical, 2 radial (a full turn from the top, clockwise)
  int fillOrigin = 0;   // where the fill starts: horizontal 0 left, 1 right; vertical 0 bottom, 1 top

  float fillAmount() const { return fillAmount_; }
  // Held within 0..1.
  void setFillAmount(float f);
  float alpha() const { return color[3]; }
  void setAlpha(float a) { color[3] = a; }
  // The part of `full` that is drawn: all of it unless filled horizontally or
  // vertically. A radial fill keeps the whole rectangle and cuts an angle.
  Rect filledRect(const Rect& full) const;

private:
  float fillAmount_ = 1.0f;
};

// A texture shown as it is (icons and badges that arrive at run time).
class RawImage : public Component {
  HV_TYPE(RawImage, Component)
public:
  std::string texture;  // resource name; empty draws a plain rectangle in `color`
  glm::vec4 color{1.0f};
  glm::vec4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height of the texture part shown
  bool raycastTarget = true;
};

// Whether the object's graphics stop the pointer: true when one of them is active,
// enabled and a raycast target; false when it has graphics but none does; nullopt
// when it has no Text, Image or RawImage at all.
std::optional<bool> blocksPointer(const SceneObject& object);

}  // namespace hv
