/*
 * Lets a scene take ownership of its root objects and count them together with all their
 * descendants, inactive ones included.
 */
#include "engine/core/scene.h"

namespace hv {

void Scene::addRoot(std::unique_ptr<SceneObject> root) { roots.push_back(std::move(root)); }

static size_t countTree(const SceneObject& o) {
  size_t n = 1;
  for (int i = 0; i < o.childCount(); ++i) n += countTree(*o.child(i));
  return n;
}

size_t Scene::objectCount() const {
  size_t n = 0;
  for (auto& r : roots) n += countTree(*r);
  return n;
}

}  // namespace hv
