#include "engine/anim/animation_controller.h"

#include <algorithm>

#include "engine/core/log.h"

namespace hv {

int AnimationController::indexOf(const std::string& name) const {
  auto it = std::find(bools.begin(), bools.end(), name);
  return it == bools.end() ? -1 : static_cast<int>(it - bools.begin());
}

bool AnimationController::hasParameter(const std::string& name) const { return indexOf(name) >= 0; }

void AnimationController::setBool(const std::string& name, bool value) {
  int i = indexOf(name);
  if (i < 0) {
    logWarning("animation controller on '" + object().path() + "' has no parameter '" + name + "'");
    return;
  }
  if (values_.size() != bools.size()) values_.resize(bools.size(), 0);
  values_[i] = value ? 1 : 0;
}

bool AnimationController::getBool(const std::string& name) const {
  int i = indexOf(name);
  return i >= 0 && static_cast<size_t>(i) < values_.size() && values_[i];
}

const TypeInfo& AnimationController::staticType() {
  static const TypeInfo info =
      TypeBuilder<AnimationController>("AnimationController").field("bools", &AnimationController::bools).build();
  return info;
}

}  // namespace hv
