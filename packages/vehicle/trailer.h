#pragma once
// A towed body without wheel bodies (a trolley hung on a tractor's hitch by a
// Joint) runs like one on wheels: its axle never slides sideways, so it trails
// its hitch instead of swinging on about it. On the towed object, beside its
// Body and Joint; the axle is the object's origin, the hitch the joint's anchor.
//   {"type": "Trailer"}
#include "engine/core/type.h"

namespace hv::vehicle {

class Trailer : public Component {
  HV_TYPE(Trailer, Component)
public:
  void onFixedUpdate() override;
};

}  // namespace hv::vehicle
