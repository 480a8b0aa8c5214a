#pragma once
// A towed body (a trolley on a tractor's hitch Joint) that runs on its own
// wheels: Bullet's raycast wheels carry its share of the load on the ground and
// their sideways grip trails it behind the hitch, with rolling resistance in
// proportion to the load they carry, so a loaded trolley pulls harder. On the
// towed object, beside its Body and Joint. Neither driven nor steered.
//   {"type": "Trailer", "wheels": ["Tractor/Trolley/AxleLeft", "Tractor/Trolley/AxleRight"]}
//
// Without wheels it keeps the old hung-trolley behaviour: its axle (the object's
// origin) is made to move only along the trailer's length.
#include <memory>
#include <vector>

#include "engine/core/type.h"

class btVehicleRaycaster;

namespace hv {
class Body;
}

namespace hv::vehicle {

struct GuardedVehicle;

class Trailer : public Component {
  HV_TYPE(Trailer, Component)
public:
  std::vector<Ref<SceneObject>> wheels;  // objects below whose positions (at creation) are the suspension mounts
  float wheelRadius = 0.5f;              // m
  float suspensionRestLength = 0.3f;     // m
  float suspensionStiffness = 30.0f;     // per unit of mass: 1/s^2
  float suspensionDamping = 4.5f;        // extending
  float suspensionCompression = 3.0f;    // compressing
  float wheelFriction = 2.0f;            // sideways grip, as a friction coefficient
  float rollingResistance = 0.04f;       // share of the load on the wheels that holds the trailer back

  Trailer();
  ~Trailer() override;

  int wheelCount() const;
  bool wheelOnGround(int wheel) const;
  // N the wheels carry now, all together.
  float wheelLoad() const;

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onFixedUpdate() override;

private:
  void buildVehicle();
  void addToWorld();
  void removeFromWorld();
  void trailHungAxle();

  Ref<Body> body_;
  std::unique_ptr<btVehicleRaycaster> raycaster_;
  std::unique_ptr<GuardedVehicle> vehicle_;
};

}  // namespace hv::vehicle
