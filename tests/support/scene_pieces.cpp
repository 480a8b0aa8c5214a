/*
 * Each helper creates an object, places it, fills in one new component and returns a reference for
 * further changes.
 */
#include "support/scene_pieces.h"

#include "engine/physics/collider.h"

namespace testing_support {

hv::SceneObject& staticBox(hv::World& world, const std::string& name, glm::vec3 pos, glm::vec3 size, bool trigger) {
  hv::SceneObject& o = world.createObject(name);
  o.transform().setPosition(pos);
  auto& c = o.addComponent<hv::BoxCollider>();
  // The size goes to the collider; the object's scale is left alone.
  c.setSize(size);
  c.setTrigger(trigger);
  return o;
}

hv::MeshRenderer& mesh(hv::World& world, hv::PrimitiveMesh kind, glm::vec3 at, glm::vec3 scale, glm::vec4 color,
                       hv::SceneObject* parent) {
  auto& o = world.createObject("Mesh", parent);
  // Local values, so a parent's own transform applies on top.
  o.transform().setLocalPosition(at);
  o.transform().setLocalScale(scale);
  auto& r = o.addComponent<hv::MeshRenderer>();
  r.mesh = kind;
  r.material.color = color;
  return r;
}

}  // namespace testing_support
