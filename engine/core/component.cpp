/*
 * Links a component to the object and world it lives in. The component keeps only its own flags;
 * changes of state, delayed calls and tasks are handed to the World found through its object.
 * transform() and world() assert that this link exists, so functions that may run on a detached
 * component test for it first.
 */
#include "engine/core/component.h"

#include "engine/core/assert.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace hv {

Component::~Component() = default;

Transform& Component::transform() const {
  HV_ASSERT_MSG(object_, "a component outside any object");
  return object_->transform();
}

World& Component::world() const {
  HV_ASSERT_MSG(object_ && object_->world(), "a component of a template or of a detached tree has no world");
  return *object_->world();
}

std::string Component::hookCallName(std::string_view hook) const {
  return type().name + "." + std::string(hook) + " on '" + (object_ ? object_->path() : std::string()) + "'";
}

// The flag is stored even without a world or on an inactive object, but no hook runs then. `live_`
// keeps onEnable and onDisable paired, and a component not yet created is not enabled from here.
void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  World* w = object_ ? object_->world() : nullptr;
  if (!w || !object_->activeInHierarchy() || destroying_) return;
  if (enabled && created_ && !live_) w->enableComponent(*this);
  if (!enabled && live_) w->disableComponent(*this);
}

void Component::invoke(std::string_view method, float seconds) { world().invoke(*this, method, seconds); }

void Component::cancelInvoke() { world().cancelInvoke(*this); }

bool Component::isInvoking(std::string_view method) const { return world().isInvoking(*this, method); }

void Component::startTask(Task task) {
  // A task on an inactive object would be dropped at once; it never starts.
  if (!object_ || !object_->world() || !object_->activeInHierarchy()) return;
  world().tasks().start(*this, std::move(task));
}

void Component::stopAllTasks() {
  // Tests the world by hand because world() would assert on a detached component.
  if (object_ && object_->world()) world().tasks().cancel(*this);
}

const TypeInfo& Component::staticType() {
  // Built once, on the first call, and shared from then on.
  static const TypeInfo info = TypeBuilder<Component>("Component")
                                   .property("enabled", &Component::enabled, &Component::setEnabled)
                                   .build();
  return info;
}

}  // namespace hv
