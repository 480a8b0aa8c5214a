#pragma once
// A named node of a scene: tag, own active flag, a Transform, components and
// ordered children (which it owns). Active in the hierarchy when it and all its
// parents are active and it belongs to a running world.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/core/type_info.h"

namespace hv {

class World;
struct Scene;

class SceneObject final : public Object {
public:
  using Super = Object;
  static const TypeInfo& staticType();
  const TypeInfo& type() const override { return staticType(); }

  explicit SceneObject(std::string name = "GameObject");
  ~SceneObject() override;

  // Objects alive in the process, built on any thread: what leak checks count.
  static long liveCount() { return live_.load(); }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Transform& transform() { return *transform_; }
  const Transform& transform() const { return *transform_; }

  SceneObject* parent() const { return parent_; }
  // Moves this object (with its children) under `parent`, or to the scene root.
  void setParent(SceneObject* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  SceneObject* child(int index) const;
  int siblingIndex() const;
  // Adds a detached child at the end; for building trees before they join a world.
  SceneObject& addChild(std::unique_ptr<SceneObject> child);
  // Relative path of names joined by "/", "Name[2]" for the third child so named.
  SceneObject* find(std::string_view path) const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component* getComponent(const TypeInfo& type) const;
  Component* getComponent(std::string_view typeName) const;
  template <class T>
  T* getComponent() const {
    return static_cast<T*>(getComponent(T::staticType()));
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (c->type().isA(T::staticType())) out.push_back(static_cast<T*>(c.get()));
    return out;
  }
  // Depth first, this object included; inactive objects only when asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    return static_cast<T*>(componentInChildren(T::staticType(), includeInactive));
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren(T::staticType(), includeInactive, [&](Component* c) { out.push_back(static_cast<T*>(c)); });
    return out;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* c = o->getComponent<T>()) return c;
    return nullptr;
  }

  // In a running world the component is created (and enabled) at once if the
  // object is active in the hierarchy.
  template <class T>
  T& addComponent() {
    return static_cast<T&>(attach(std::make_unique<T>()));
  }
  Component& addComponent(const TypeInfo& type);
  Component& attach(std::unique_ptr<Component> component);

  // The world this object runs in; nullptr while it is being built or is a template.
  World* world() const { return world_; }
  Scene* scene() const;
  bool isDestroying() const { return destroying_; }
  // Names from the scene root down, joined by "/", with [i] where a name repeats.
  std::string path() const;

private:
  static inline std::atomic<long> live_{0};
  friend class World;
  Component* componentInChildren(const TypeInfo& type, bool includeInactive) const;
  // Every child joins through here, so the transform knows to mark below itself.
  void pushChild(std::unique_ptr<SceneObject> child) {
    transform_->hadChildren_ = true;
    children_.push_back(std::move(child));
  }
  template <class F>
  void collectInChildren(const TypeInfo& type, bool includeInactive, F&& f) const {
    if (!includeInactive && !activeInHierarchy_ && world_) return;
    for (auto& c : components_)
      if (c->type().isA(type)) f(c.get());
    for (auto& ch : children_) ch->collectInChildren(type, includeInactive, f);
  }

  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroying_ = false;
  std::unique_ptr<Transform> transform_;  // in the transform pool; goes after the components
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<SceneObject>> children_;
  SceneObject* parent_ = nullptr;
  Scene* scene_ = nullptr;  // set on roots only
  World* world_ = nullptr;
};

// Splits "A/B[2]/C" into (name, index) steps; false on a malformed path.
struct PathStep {
  std::string name;
  int index = 0;
};
bool parsePath(std::string_view path, std::vector<PathStep>& steps);
// One element, "Name" or "Name[i]" (i: up to six digits): index -1 when it has no
// such brackets, which then belong to the name.
PathStep parsePathStep(std::string_view element);

// Backtracking match of steps[at..] against `count` candidates: without an index
// every candidate of that name is tried in order, and the first full match wins.
// With activeOnly, inactive objects still count for indices but never match.
SceneObject* walkPath(int count, const std::function<SceneObject*(int)>& get,
                      const std::vector<PathStep>& steps, size_t at, bool activeOnly = false);

}  // namespace hv
