#pragma once
// The 3D arrow that points at the next checkpoint of the level's route and places
// a marker there, and the authoring-only sphere marker.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/type.h"

namespace harvona {

class DirectionArrow : public hv::Component {
  HV_TYPE(DirectionArrow, hv::Component)
public:
  // The live arrow; empty once it is gone.
  static DirectionArrow* instance() { return instance_.get(); }

  // The destination holder of this level: its children, in order, are the route.
  hv::Ref<hv::SceneObject> target;
  std::vector<hv::Ref<hv::SceneObject>> finalDest_OffRoad;  // by level 0..14
  std::vector<hv::Ref<hv::SceneObject>> finalDest_City;     // by level - 15
  // The next checkpoint, refreshed every frame.
  hv::Ref<hv::SceneObject> icon;
  // Copied to the next checkpoint as its marker.
  hv::Ref<hv::SceneObject> arrowIcon;
  // A marker stands at the current next checkpoint; the checkpoint chain clears it.
  bool once = false;

  void onCreate() override;
  void onUpdate() override;

private:
  // Content faults are reported once, not every frame.
  void warnOnce(bool& flag, const std::string& text);

  // The marker placed last: passed, it no longer shows as the next on the radar.
  hv::Ref<hv::SceneObject> placed_;
  bool warnedNoChain_ = false;
  bool warnedNoTarget_ = false;
  bool warnedRouteEnd_ = false;
  bool warnedNoParking_ = false;
  bool warnedNoTemplate_ = false;
  static hv::Ref<DirectionArrow> instance_;
};

// Draws a sphere in the authoring view only; nothing at run time.
class DrawGimzo : public hv::Component {
  HV_TYPE(DrawGimzo, hv::Component)
public:
  float size = 1.0f;
  glm::vec4 colors{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace harvona
