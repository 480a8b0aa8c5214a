/*
 * Finds the object a path names by splitting the path into steps and walking them down from one
 * starting list, or returns null when there is none.
 */
#include "engine/content/load_refs.h"

namespace hv {

SceneObject* LoadRefs::resolveObject(std::string_view path) {
  std::vector<PathStep> steps;
  if (base_.templateRoot && (path == "." || path.empty())) return base_.templateRoot;
  bool absolute = !path.empty() && path.front() == '/';
  if (absolute) path.remove_prefix(1);
  if (!parsePath(path, steps)) return nullptr;
  // The walk starts among the root's children, so steps do not name the template root.
  if (base_.templateRoot && !absolute)
    return walkPath(base_.templateRoot->childCount(), [this](int i) { return base_.templateRoot->child(i); }, steps, 0);
  if (!base_.sceneRoots) return nullptr;
  auto& roots = *base_.sceneRoots;
  return walkPath(static_cast<int>(roots.size()), [&roots](int i) { return roots[i].get(); }, steps, 0);
}

}  // namespace hv
