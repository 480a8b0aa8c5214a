/*
 * Places an object at the position of its first active source, shifted by an offset. Enabling a
 * constraint registers it with a system that is added to the world on first need, and that
 * system's lateFrame applies the enabled ones in the order they joined.
 */
#include "engine/anim/position_constraint.h"

#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace hv {

namespace {

// Runs the constraints once all late updates are done; each joins when first
// enabled and leaves when destroyed.
class ConstraintSystem : public System {
public:
  void add(PositionConstraint& c) {
    // onEnable runs again on each enabling, so a constraint already listed is not added twice.
    for (auto& r : constraints_)
      if (r.get() == &c) return;
    constraints_.emplace_back(&c);
  }
  void lateFrame(World&) override {
    // Destroyed constraints go first, so the loop below can use each reference without a null
    // check.
    std::erase_if(constraints_, [](const Ref<PositionConstraint>& r) { return !r; });
    for (auto& r : constraints_)
      if (r->isActiveAndEnabled()) r->apply();
  }

private:
  std::vector<Ref<PositionConstraint>> constraints_;
};

}  // namespace

void PositionConstraint::onEnable() {
  auto* system = world().system<ConstraintSystem>();
  if (!system) system = &static_cast<ConstraintSystem&>(world().addSystem(std::make_unique<ConstraintSystem>()));
  system->add(*this);
}

// Null and inactive sources are skipped; if none is left, the object stays where it is.
void PositionConstraint::apply() {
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
