#pragma once
// What a user-interface object shows: a text label or a picture.
#include <string>

#include <glm/glm.hpp>

#include "engine/core/reflect.h"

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
  bool filled = false;  // drawn up to fillAmount, left to right
  int fillMethod = 0;   // 0 horizontal, 1 vertical, 2 radial

  float fillAmount() const { return fillAmount_; }
  // Held within 0..1.
  void setFillAmount(float f);
  float alpha() const { return color[3]; }
  void setAlpha(float a) { color[3] = a; }

private:
  float fillAmount_ = 1.0f;
};

}  // namespace hv
