#pragma once
// The end of a route and the contacts that shape a haul: the parking bay that
// wins the level after the vehicle has stood in it long enough, the hitch that
// couples the tractor's own trolley, cargo that keeps landing on the ground, and
// obstacles the vehicle must not touch.
#include "engine/core/type.h"

namespace harvona {

// On the bay's trigger volume. The time spent inside adds up over visits.
class Parking : public hv::Component {
  HV_TYPE(Parking, hv::Component)
public:
  hv::Ref<hv::SceneObject> parkingBar;  // carries a filled Image; its parent is the parking panel
  float time = 0.0f;                    // seconds inside so far; never reset
  float parkTime = 0.0f;                // seconds needed
  bool parkFlag = false;                // the vehicle is inside: the time runs
  bool lvlCompleteFlag = false;         // success has been reported

  // The vehicle's chassis copy ("Body(Clone)") or anything tagged "Player".
  static bool isVehicle(const hv::Collider& c);

  void onCreate() override;
  void onUpdate() override;
  void onTriggerEnter(hv::Collider& other) override;
  void onTriggerStay(hv::Collider& other) override;
  void onTriggerExit(hv::Collider& other) override;

private:
  void showPanel(bool on);
};

// On the tractor's hitch object (with its own trigger). Reaching a waiting
// trolley's attach trigger hides that trolley and shows the tractor's own
// (children 4 to 6 of the selected tractor, child 5 set free on its joint).
class TrailerAttachScr : public hv::Component {
  HV_TYPE(TrailerAttachScr, hv::Component)
public:
  void onTriggerEnter(hv::Collider& other) override;
  // 0.5 s after coupling: the hitch goes and the tractor is free again.
  void Func();
};

// On a ground surface: cargo landing on it fails the level at the eighth contact.
class LevelFail : public hv::Component {
  HV_TYPE(LevelFail, hv::Component)
public:
  int count = 0;  // cargo contacts on this surface, 0..7

  void onCreate() override;
  void onCollisionEnter(hv::Collision& collision) override;
};

// On an obstacle: the vehicle touching it fails the level, every time.
class destroy_me : public hv::Component {
  HV_TYPE(destroy_me, hv::Component)
public:
  void onCollisionEnter(hv::Collision& collision) override;
};

}  // namespace harvona
