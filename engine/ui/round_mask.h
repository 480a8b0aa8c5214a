#pragma once
// Clips the object's graphics and everything under it to the circle inscribed
// in its rectangle (a radar or a round portrait). Under nested masks the
// innermost one clips. Only drawing is clipped: the pointer still reaches the
// whole rectangles.
//   {"type": "RoundMask"}
#include "engine/core/type.h"

namespace hv {

class RoundMask : public Component {
  HV_TYPE(RoundMask, Component)
};

}  // namespace hv
