#pragma once
// Getting into the tractor: the door trigger shows the get-in button; the entry
// dims the screen, removes the farmer, then hands over to the driving camera and
// controls and frees the tractor.
#include <vector>

#include "engine/core/type.h"

namespace harvona {

class TractorEntry : public hv::Component {
  HV_TYPE(TractorEntry, hv::Component)
public:
  // The live component; empty once it is gone.
  static TractorEntry* instance() { return instance_.get(); }

  hv::Ref<hv::SceneObject> doorBtn;
  hv::Ref<hv::SceneObject> dimAnim;
  hv::Ref<hv::SceneObject> farmer;
  hv::Ref<hv::SceneObject> farmerCam;
  hv::Ref<hv::SceneObject> farmerCanvas;
  hv::Ref<hv::SceneObject> driveCam;
  hv::Ref<hv::SceneObject> driveCanvas;
  std::vector<hv::Ref<hv::SceneObject>> tractorArr;   // by vehicle index
  std::vector<hv::Ref<hv::SceneObject>> personPoint;  // by vehicle index; entries may be empty
  int num = 0;

  void onCreate() override;
  void onTriggerEnter(hv::Collider& other) override;
  void onTriggerExit(hv::Collider& other) override;

  void EnterVehicle();
  void Step1();
  void Step2();

  // The farmer sits in the tractor (Step2 ran): the tractor is the player's to drive.
  bool seated() const { return seated_; }

private:
  bool seated_ = false;
  void hidePersonPoints();
  static hv::Ref<TractorEntry> instance_;
};

// On the dimming panel; its animation's event calls CallEnterFunction where the
// screen is dark.
class BlackPanel : public hv::Component {
  HV_TYPE(BlackPanel, hv::Component)
public:
  void CallEnterFunction();
};

// On the farmer's model: the animation states "idle", "walk" and "run".
class movingControl : public hv::Component {
  HV_TYPE(movingControl, hv::Component)
public:
  void idle();
  void walk();
  void run();

private:
  void set(const char* parameter);
};

}  // namespace harvona
