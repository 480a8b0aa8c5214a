#pragma once
// The town's traffic: vehicles that stop for what drives into the way ahead of
// them, and the registry of the level's transport objects.
#include <vector>

#include "engine/core/type.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"

namespace harvona {

// On a traffic vehicle with a SplineFollower and a trigger volume ahead of it:
// stops when something enters the volume and drives on when something leaves.
// There is no count: the first thing to leave resumes, even with another still
// inside. A thing is a body with all its colliders and the bodies beneath it (a
// tractor's chassis, implement, trolley and load leave together, when the last
// of them does). Objects named "Cube"
// are ignored both ways, and so are colliders that can never leave (static
// scenery: the ground, roads, checkpoints) and other triggers (another
// vehicle's volume, a door zone): stopping for them would hold it for good.
class Traffic : public hv::Component {
  HV_TYPE(Traffic, hv::Component)
public:
  void onStart() override;
  void onDisable() override;
  void onTriggerEnter(hv::Collider& other) override;
  void onTriggerExit(hv::Collider& other) override;

private:
  bool stopsFor(hv::Collider& other) const;

  // What entered and counted, with the outermost body it belongs to, so that its
  // leaving counts too when it leaves by being switched off (no longer on its
  // body by then).
  struct Inside {
    hv::Ref<hv::Collider> collider;
    hv::Ref<hv::Body> body;
  };
  std::vector<Inside> inside_;
};

// The level's registry of its transport objects: on creation it lists its
// children and their number. Nothing in the game advances its counters.
class TransportManager : public hv::Component {
  HV_TYPE(TransportManager, hv::Component)
public:
  static TransportManager* instance() { return instance_.get(); }

  int totalBundles = 0;
  int bundlesCollected = 0;
  std::vector<hv::Ref<hv::SceneObject>> arr;
  std::vector<hv::Ref<hv::SceneObject>> trailers;
  bool flag = false;

  void onCreate() override;

private:
  static hv::Ref<TransportManager> instance_;
};

}  // namespace harvona
