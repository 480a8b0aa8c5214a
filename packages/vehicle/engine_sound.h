#pragma once
// The engine's note follows the car's speed: on the car's root next to its
// CarController, it sets the pitch of the AudioSource there (or of `source`)
// every late frame, from idlePitch standing still to topPitch at topSpeed,
// forwards or backwards alike.
//   {"type": "EngineSound", "idlePitch": 0.8, "topPitch": 1.6}
#include "engine/audio/audio_source.h"
#include "engine/core/type.h"

namespace hv::vehicle {

class EngineSound : public Component {
  HV_TYPE(EngineSound, Component)
public:
  Ref<AudioSource> source;  // empty: the AudioSource on this object
  float idlePitch = 0.8f;
  float topPitch = 1.6f;
  float topSpeed = 0.0f;  // km/h; 0 or less: the car's maxSpeed

  // The pitch for a speed in km/h.
  float pitchAt(float speedKmh) const;

  void onLateUpdate() override;
};

}  // namespace hv::vehicle
