#pragma once
// Scenery that moves without touching the outcome: scrolling water, spinning
// parts, panels that hide themselves after a while.
#include "engine/core/type.h"
#include "engine/render/mesh_renderer.h"

namespace harvona {

// Scrolls its renderer's texture diagonally with game time, so a paused level
// (time scale 0) freezes the water.
class Water : public hv::Component {
  HV_TYPE(Water, hv::Component)
public:
  float scrollSpeed = 0.2f;  // texture widths per second
  hv::Ref<hv::MeshRenderer> rend;

  void onCreate() override;
  void onUpdate() override;
};

// Spins its object by the given angles every frame (so the speed follows the
// frame rate). With is_tyre_off the spin stops wait_time seconds after each
// showing and is restored from x, y, z when the object is hidden.
class rotating : public hv::Component {
  HV_TYPE(rotating, hv::Component)
public:
  float xAngle = 0.0f, yAngle = 0.0f, zAngle = 0.0f;  // degrees per frame
  bool is_self = true;  // about own axes, else about the world's
  bool is_tyre_off = false;
  float wait_time = 0.0f;
  float x = 0.0f, y = 0.0f, z = 0.0f;  // the spin to restore
  bool is_once = false;

  void onUpdate() override;
  void onEnable() override;
  void onDisable() override;
  void off_me();
};

// Hides its object `time` seconds after it is created; once only.
class auto_disable : public hv::Component {
  HV_TYPE(auto_disable, hv::Component)
public:
  float time = 0.0f;

  void onCreate() override;
  void disable_panel();
};

}  // namespace harvona
