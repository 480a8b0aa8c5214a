/*
 * Works out which part of an image is drawn, decides whether an object's graphics stop the
 * pointer, and describes the fields of Text, Image and RawImage for reflection. blocksPointer uses
 * those type descriptions to tell which of an object's components are graphics.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"

namespace hv {

// NaN needs its own case: every comparison with it is false, so clamp would let it through.
void Image::setFillAmount(float f) { fillAmount_ = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f); }

Rect Image::filledRect(const Rect& full) const {
  // Radial fills and unknown methods keep the whole rectangle.
  if (!filled || (fillMethod != 0 && fillMethod != 1)) return full;
  Rect r = full;
  if (fillMethod == 0) {
    r.w = full.w * fillAmount_;
    // Filling from the right moves the left edge: with x 10, width 200 and amount 0.25 the drawn
    // part is 50 wide and starts at 160.
    if (fillOrigin == 1) r.x = full.x + full.w - r.w;
  } else {
    r.h = full.h * fillAmount_;
    // The same for a fill from the top, y growing upwards: with y 0, height 100 and amount 0.3 the
    // part is 30 high and starts at 70.
    if (fillOrigin == 1) r.y = full.y + full.h - r.h;
  }
  return r;
}

std::optional<bool> blocksPointer(const SceneObject& object) {
  bool any = false;
  // `any` is set even for a disabled graphic. That separates "has graphics, none blocks" (false)
  // from "has no graphics" (nullopt).
  auto check = [&any](const Component* c, bool raycastTarget) {
    if (!c) return false;
    any = true;
    return raycastTarget && c->isActiveAndEnabled();
  };
  for (auto& c : object.components()) {
    const TypeInfo& t = c->type();
    bool blocks = false;
    if (t.isA(Image::staticType()))
      blocks = check(c.get(), static_cast<const Image&>(*c).raycastTarget);
    else if (t.isA(RawImage::staticType()))
      blocks = check(c.get(), static_cast<const RawImage&>(*c).raycastTarget);
    else if (t.isA(Text::staticType()))
      blocks = check(c.get(), static_cast<const Text&>(*c).raycastTarget);
    // One blocking graphic is enough, so the rest are not looked at.
    if (blocks) return true;
  }
  if (!any) return std::nullopt;
  return false;
}

const TypeInfo& Text::staticType() {
  // Built on the first call and kept; later calls return the same object.
  static const TypeInfo info = TypeBuilder<Text>("Text")
                                   .field("text", &Text::text)
                                   .field("fontSize", &Text::fontSize)
                                   .field("color", &Text::color)
                                   .field("alignment", &Text::alignment)
                                   .field("raycastTarget", &Text::raycastTarget)
                                   .build();
  return info;
}

const TypeInfo& Image::staticType() {
  // fillAmount is registered with its getter and setter, so a value set through reflection is
  // clamped as well. The others are plain fields and take what they are given, which is why
  // filledRect checks fillMethod itself.
  static const TypeInfo info = TypeBuilder<Image>("Image")
                                   .field("sprite", &Image::sprite)
                                   .field("color", &Image::color)
                                   .field("raycastTarget", &Image::raycastTarget)
                                   .field("filled", &Image::filled)
                                   .field("fillMethod", &Image::fillMethod)
                                   .field("fillOrigin", &Image::fillOrigin)
                                   .property("fillAmount", &Image::fillAmount, &Image::setFillAmount)
                                   .build();
  return info;
}

const TypeInfo& RawImage::staticType() {
  static const TypeInfo info = TypeBuilder<RawImage>("RawImage")
                                   .field("texture", &RawImage::texture)
                                   .field("color", &RawImage::color)
                                   .field("uvRect", &RawImage::uvRect)
                                   .field("raycastTarget", &RawImage::raycastTarget)
                                   .build();
  return info;
}

}  // namespace hv
