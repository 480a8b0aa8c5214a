/*
 * Moves scenery with three independent components that share no state. Water slides a texture
 * offset along with game time, rotating turns its object by a fixed step per frame, and
 * auto_disable switches its object off after a delay. The delayed steps are requested by method
 * name through invoke, so those strings have to match the method entries in the type tables.
 */
#include "game/level/scenery.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace harvona {

// ---------------------------------------------------------------- Water

void Water::onCreate() { rend = object().getComponent<hv::MeshRenderer>(); }

void Water::onUpdate() {
  if (!rend) return;
  // Taken from the absolute time rather than added up per frame, so the offset does not depend on
  // the frame rate: at 0.2 and 10 seconds it is 2.0 on both axes.
  const float t = static_cast<float>(world().time.time) * scrollSpeed;
  rend->material.textureOffset = {t, t};
}

const hv::TypeInfo& Water::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<Water>("Water")
                                       .field("scrollSpeed", &Water::scrollSpeed)
                                       .field("rend", &Water::rend)
                                       .build();
  return info;
}

// ---------------------------------------------------------------- rotating

void rotating::onUpdate() {
  const glm::quat spin = hv::quatFromEuler({xAngle, yAngle, zAngle});
  hv::Transform& t = transform();
  // The order of the product picks the axes: the spin on the right turns about the object's own
  // axes, on the left about the world's.
  if (is_self)
    t.setLocalRotation(t.localRotation() * spin);
  else
    t.setRotation(spin * t.rotation());
}

void rotating::onEnable() {
  if (!is_tyre_off) return;
  // Arms off_me, which does nothing unless this flag is still set when the delay ends.
  is_once = true;
  invoke("off_me", wait_time);
}

void rotating::onDisable() {
  if (!is_tyre_off) return;
  is_once = false;
  // The speed comes back from x, y, z and not from what the angles held at first, so these must
  // carry the wanted spin or the next showing stands still.
  xAngle = x, yAngle = y, zAngle = z;
}

void rotating::off_me() {
  // Hiding the object clears the flag, so a stop still pending then cannot zero the restored
  // angles.
  if (!is_once) return;
  if (is_tyre_off) xAngle = yAngle = zAngle = 0.0f;
  is_once = false;
}

const hv::TypeInfo& rotating::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<rotating>("rotating")
                                       .field("xAngle", &rotating::xAngle)
                                       .field("yAngle", &rotating::yAngle)
                                       .field("zAngle", &rotating::zAngle)
                                       .field("is_self", &rotating::is_self)
                                       .field("is_tyre_off", &rotating::is_tyre_off)
                                       .field("wait_time", &rotating::wait_time)
                                       .field("x", &rotating::x)
                                       .field("y", &rotating::y)
                                       .field("z", &rotating::z)
                                       .field("is_once", &rotating::is_once)
                                       .method("off_me", &rotating::off_me)
                                       .build();
  return info;
}

// ---------------------------------------------------------------- auto_disable

void auto_disable::onCreate() { invoke("disable_panel", time); }

void auto_disable::disable_panel() { object().setActive(false); }

const hv::TypeInfo& auto_disable::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<auto_disable>("auto_disable")
                                       .field("time", &auto_disable::time)
                                       .method("disable_panel", &auto_disable::disable_panel)
                                       .build();
  return info;
}

}  // namespace harvona
