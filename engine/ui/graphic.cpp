#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

namespace hv {

void Image::setFillAmount(float f) { fillAmount_ = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f); }

const TypeInfo& Text::staticType() {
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
  static const TypeInfo info = TypeBuilder<Image>("Image")
                                   .field("sprite", &Image::sprite)
                                   .field("color", &Image::color)
                                   .field("raycastTarget", &Image::raycastTarget)
                                   .field("filled", &Image::filled)
                                   .field("fillMethod", &Image::fillMethod)
                                   .property("fillAmount", &Image::fillAmount, &Image::setFillAmount)
                                   .build();
  return info;
}

}  // namespace hv
