#pragma once
// The town's traffic: vehicles that stop for what drives into the way ahead of
// them, and the registry of the level's transport objects.
#include <vector>

#include "engine/core/reflect.h"
#include "engine/physics/collider.h"

namespace harvona {

// On a traffic vehicle with a SplineFollower and a trigger volume ahead of it:
// stops while something enters the volume and drives on when something leaves.
// There is no count: the first leaving resumes, even with another still inside.
// Objects named "Cube" are ignored both ways, and so are colliders that can
// never leave (static scenery: the ground, roads, checkpoints) and other
// triggers (another vehicle's volume, a door zone): stopping for them would
// hold the vehicle for good.
class Traffic : public hv::Component {
  HV_TYPE(Traffic, hv::Component)
public:
  void onTriggerEnter(hv::Collider& other) override;
  void onTriggerExit(hv::Collider& other) override;

private:
  bool stopsFor(hv::Collider& other) const;

  // What entered and counted, so that its leaving counts too even when it leaves
  // by being switched off (no longer on its body by then).
  std::vector<hv::Ref<hv::Collider>> inside_;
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

void registerTrafficTypes();

}  // namespace harvona
