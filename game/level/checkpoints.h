#pragma once
// The checkpoint chain: the driven vehicle's respawn anchor, route index and
// lives; checkpoint markers that remove themselves; and the passive list of
// checkpoint objects some level content carries.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/type.h"

namespace harvona {

// "(x.xx, y.yy, z.zz)": two decimals, the form the diagnostic lines use.
std::string vectorText(glm::vec3 v);

// Sits on the driven vehicle.
class forReSpawn : public hv::Component {
  HV_TYPE(forReSpawn, hv::Component)
public:
  // The live chain; empty once it is gone.
  static forReSpawn* instance() { return instance_.get(); }

  hv::Ref<hv::SceneObject> resetButton;
  // Where the vehicle is put back; its scene pose holds until the first checkpoint.
  hv::Ref<hv::SceneObject> empty;
  int count = 0;       // the lives value at which the level fails
  int arrowCount = 0;  // checkpoints passed; the route index of the next one
  hv::Ref<hv::SceneObject> lvlFail;
  std::vector<hv::Ref<hv::SceneObject>> hearts;
  std::vector<hv::Ref<hv::SceneObject>> redHearts;  // same order as hearts
  int numberOfHearts = 0;  // lives left

  void onCreate() override;
  void onTriggerEnter(hv::Collider& other) override;

  void forPlayerStop();
  void forPlayerPlay();
  void destroyRedHeart();
  void resetPos();

private:
  void passCheckpoint(hv::Collider& volume);
  void respawn();
  void putVehicleAtAnchor();
  bool respawnedThisStep() const;

  double lastRespawnStep_ = -1.0;  // fixed-step time of the last respawn

  static hv::Ref<forReSpawn> instance_;
};

// Sits on a checkpoint marker: gone as soon as the vehicle's body touches it.
class forRemoveArrow : public hv::Component {
  HV_TYPE(forRemoveArrow, hv::Component)
public:
  void onTriggerEnter(hv::Collider& other) override;
};

// Level content only: no behaviour reads it.
class checkpointsForArror : public hv::Component {
  HV_TYPE(checkpointsForArror, hv::Component)
public:
  std::vector<hv::Ref<hv::SceneObject>> checks;
};

}  // namespace harvona
