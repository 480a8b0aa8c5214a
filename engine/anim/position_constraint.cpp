#include "engine/anim/position_constraint.h"

#include "engine/core/scene_object.h"

namespace hv {

void PositionConstraint::onLateUpdate() {
  for (const Ref<SceneObject>& s : sources) {
    SceneObject* source = s.get();
    if (!source || !source->activeInHierarchy()) continue;
    const Transform& t = source->transform();
    transform().setPosition(offsetInSourceAxes ? t.transformPoint(offset) : t.position() + offset);
    return;
  }
}

const TypeInfo& PositionConstraint::staticType() {
  static const TypeInfo info = TypeBuilder<PositionConstraint>("PositionConstraint")
                                   .field("sources", &PositionConstraint::sources)
                                   .field("offset", &PositionConstraint::offset)
                                   .field("offsetInSourceAxes", &PositionConstraint::offsetInSourceAxes)
                                   .build();
  return info;
}

}  // namespace hv
