#pragma once
// How the loaders resolve the object paths of fields: from the scene roots, or
// from a template's root (a leading "/" still reaches the scene roots).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/type_info.h"

namespace hv {

struct Base {
  const std::vector<std::unique_ptr<SceneObject>>* sceneRoots = nullptr;
  SceneObject* templateRoot = nullptr;
};

class LoadRefs : public RefContext {
public:
  explicit LoadRefs(Base base) : base_(base) {}
  SceneObject* resolveObject(std::string_view path) override;
  std::string pathOf(const SceneObject& o) override { return o.path(); }

private:
  Base base_;
};

}  // namespace hv
