#pragma once
// Base of every behaviour on a SceneObject. Lifecycle, in this order:
//   onCreate   once, the first time the object is active in the hierarchy
//   onEnable   each time it becomes active and enabled
//   onStart    once, before its first onUpdate, after every onCreate/onEnable of
//              the same load or activation
//   onFixedUpdate / onUpdate / onLateUpdate   while active and enabled
//   onDisable  each time it stops being active and enabled
//   onDestroy  once, when destroyed, if it was ever created
#include <string>
#include <string_view>

#include "engine/core/ref.h"

namespace hv {

class SceneObject;
class Transform;
class World;
class Collider;
struct Collision;
class Task;

class Component : public Object {
public:
  static const TypeInfo& staticType();
  const TypeInfo& type() const override { return staticType(); }
  using Super = Object;

  Component() = default;
  ~Component() override;

  SceneObject& object() const { return *object_; }
  Transform& transform() const;
  World& world() const;
  // "Type.hook on 'path'": who failed, for the error line of a throwing hook.
  std::string hookCallName(std::string_view hook) const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Active in the hierarchy and enabled: receiving per-frame calls.
  bool isActiveAndEnabled() const { return live_; }

  // Lifecycle hooks (see above).
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onStart() {}
  virtual void onFixedUpdate() {}
  virtual void onUpdate() {}
  virtual void onLateUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // Physics events, delivered to every component of both objects.
  virtual void onTriggerEnter(Collider& other) {}
  virtual void onTriggerStay(Collider& other) {}
  virtual void onTriggerExit(Collider& other) {}
  virtual void onCollisionEnter(Collision& collision) {}

  // Calls `method` on this component by name after `seconds` of game time.
  // Survives deactivation; dies with the component.
  void invoke(std::string_view method, float seconds);
  void cancelInvoke();
  bool isInvoking(std::string_view method) const;

  // Runs a coroutine owned by this component up to its first wait. Dropped when
  // the object is deactivated or destroyed, not when the component is disabled.
  void startTask(Task task);
  void stopAllTasks();

private:
  friend class World;
  friend class SceneObject;
  friend class TaskScheduler;

  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool live_ = false;       // onEnable called, onDisable not yet
  bool started_ = false;
  bool destroying_ = false;
  int updateSlot_ = -1;
  int lateSlot_ = -1;
  int fixedSlot_ = -1;
  int taskCount_ = 0;
};

}  // namespace hv
