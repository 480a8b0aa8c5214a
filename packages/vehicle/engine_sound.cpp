/*
 * Sets an audio source's pitch from the car's speed each late update, in a straight line between
 * the idle and top pitch.
 */
#include "packages/vehicle/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "packages/vehicle/car_controller.h"

#include "engine/core/reflect.h"

namespace hv::vehicle {

float EngineSound::pitchAt(float speedKmh) const {
  float top = topSpeed;
  // Written as a negated comparison so that NaN also falls back to the car's maxSpeed. If that
  // gives no usable top either, the idle pitch is returned.
  if (!(top > 0.0f))
    if (const CarController* car = object().getComponent<CarController>()) top = car->maxSpeed;
  if (!(top > 0.0f) || !std::isfinite(top) || !std::isfinite(speedKmh)) return idlePitch;
  const float t = std::clamp(std::abs(speedKmh) / top, 0.0f, 1.0f);
  // At 100 km/h with a top of 200, t is 0.5 and pitches 0.8 and 1.6 give 1.2. Beyond the top speed
  // the pitch stays at topPitch.
  return idlePitch + (topPitch - idlePitch) * t;
}

void EngineSound::onLateUpdate() {
  AudioSource* s = source ? source.get() : object().getComponent<AudioSource>();
  const CarController* car = object().getComponent<CarController>();
  if (s && car) s->pitch = pitchAt(car->speedKmh());
}

const TypeInfo& EngineSound::staticType() {
  static const TypeInfo info = TypeBuilder<EngineSound>("EngineSound")
                                   .field("source", &EngineSound::source)
                                   .field("idlePitch", &EngineSound::idlePitch)
                                   .field("topPitch", &EngineSound::topPitch)
                                   .field("topSpeed", &EngineSound::topSpeed)
                                   .build();
  return info;
}

}  // namespace hv::vehicle
