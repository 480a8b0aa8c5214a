/*
 * Keeps the tree of scene objects: ownership, activation, component lookup and paths. A parent
 * owns its children and a scene owns its roots; scene_ is set on roots alone, so other objects
 * reach their scene by walking up. Changes to a tree are made here first, and the World, if there
 * is one, is then told to attach, activate or deactivate what was affected. Paths are parsed into
 * steps and matched by walkPath(), and path() builds the text form from the same name and index
 * notation.
 */
#include "engine/core/scene_object.h"

#include <algorithm>
#include <cctype>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace hv {

const TypeInfo& Object::staticType() {
  static const TypeInfo info = [] {
    TypeInfo t;
    t.name = "Object";
    return t;
  }();
  return info;
}

SceneObject::SceneObject(std::string name)
    : name_(std::move(name)), transform_(std::make_unique<Transform>(*this)) {
  ++live_;
}

// Children first, so a component's destructor never sees a half-freed parent.
SceneObject::~SceneObject() {
  children_.clear();
  components_.clear();
  --live_;
}

// activeSelf_ is the object's own wish, while activeInHierarchy_ also depends on the parents.
// Setting an object active under an inactive parent just records the wish, and outside a world
// nothing more happens either.
void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (!world_) return;
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  if (active && parentActive)
    world_->activateTree(*this);
  else if (!active && activeInHierarchy_)
    world_->deactivateTree(*this);
}

SceneObject* SceneObject::child(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
  return children_[index].get();
}

int SceneObject::siblingIndex() const {
  // A detached root has no sibling list, so it searches its own children, does not find itself and
  // gets 0.
  const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots : children_);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return 0;
}

SceneObject& SceneObject::addChild(std::unique_ptr<SceneObject> child) {
  child->parent_ = this;
  child->scene_ = nullptr;
  SceneObject& ref = *child;
  pushChild(std::move(child));
  // The cached transform depended on the old place in the tree, so it has to be recomputed under
  // the new parent.
  ref.transform_->markDirty();
  if (world_) {
    // Attach comes before activation, so the subtree already belongs to the world when it is
    // activated.
    world_->attachTree(ref, nullptr);
    if (ref.activeSelf_ && activeInHierarchy_) world_->activateTree(ref);
  }
  return ref;
}

void SceneObject::setParent(SceneObject* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // Walks up from the new parent; meeting this object means the parent lies inside its own
  // subtree, or is the object itself.
  for (SceneObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  Scene* oldScene = scene();
  if (!parent && !oldScene) return;  // a detached tree has no root list to move to
  // The world pose has to be read before the move, while the old parent chain still determines it.
  glm::vec3 pos = transform_->position();
  glm::quat rot = transform_->rotation();
  glm::vec3 scale = transform_->lossyScale();
  bool wasActive = activeInHierarchy_;

  // Take ownership out of the old place.
  std::unique_ptr<SceneObject> self;
  // Moves the owning pointer out before erasing its slot. Erasing it directly would destroy this
  // object in the middle of the call.
  auto take = [&](std::vector<std::unique_ptr<SceneObject>>& list) {
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
    if (it != list.end()) {
      self = std::move(*it);
      list.erase(it);
    }
  };
  if (parent_)
    take(parent_->children_);
  else if (scene_)
    take(scene_->roots);
  if (!self) return;  // a detached root cannot be re-owned from here

  if (parent) {
    parent_ = parent;
    scene_ = nullptr;
    parent->pushChild(std::move(self));
  } else {
    parent_ = nullptr;
    scene_ = oldScene;
    scene_->roots.push_back(std::move(self));
  }
  // Runs after parent_ has changed, so the setters work against the new parent. Scale is divided
  // per axis: a world scale of 6 under a parent scale of 2 gives a local 3. On an axis where the
  // parent's scale is 0 the local scale is kept, which avoids dividing by zero.
  if (worldPositionStays) {
    transform_->setPosition(pos);
    transform_->setRotation(rot);
    glm::vec3 parentScale = parent ? parent->transform_->lossyScale() : glm::vec3(1.0f);
    glm::vec3 local = transform_->localScale();
    for (int i = 0; i < 3; ++i)
      if (parentScale[i] != 0.0f) local[i] = scale[i] / parentScale[i];
    transform_->setLocalScale(local);
  } else {
    transform_->markDirty();
  }
  // The world hears about a move just when the effective state changes; going from one active
  // parent to another triggers neither call.
  if (world_) {
    bool nowActive = activeSelf_ && (parent_ ? parent_->activeInHierarchy_ : true);
    if (wasActive && !nowActive) world_->deactivateTree(*this);
    if (!wasActive && nowActive) world_->activateTree(*this);
  }
}

// Splits "Door[2]" into the name "Door" and index 2; without an index, step.index is -1. Anything
// that is not a proper suffix stays part of the name: "Door[x]", "Door[]" and a bare "[2]" are
// plain names.
PathStep parsePathStep(std::string_view seg) {
  PathStep step;
  step.index = -1;
  if (!seg.empty() && seg.back() == ']') {
    size_t open = seg.rfind('[');
    std::string_view digits = open == std::string_view::npos ? std::string_view() : seg.substr(open + 1, seg.size() - open - 2);
    // At most six digits are accepted, so std::stoi cannot overflow.
    bool numeric = !digits.empty() && digits.size() < 7 &&
                   std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); });
    if (numeric && open > 0) {
      step.index = std::stoi(std::string(digits));
      seg = seg.substr(0, open);
    }
  }
  step.name = std::string(seg);
  return step;
}

bool parsePath(std::string_view path, std::vector<PathStep>& steps) {
  steps.clear();
  if (path.empty()) return false;
  size_t start = 0;
  // The <= lets a trailing slash produce one last empty segment, so "a/" is refused just like "/a"
  // and "a//b". On failure, steps may hold the segments parsed so far.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(start, end - start);
    if (seg.empty()) return false;
    steps.push_back(parsePathStep(seg));
    start = end + 1;
  }
  return true;
}

// Matches steps[at] against count siblings and recurses for the rest; steps must not be empty.
// Without an index it tries each sibling of that name in turn: with two objects "A" where just the
// second has a child "B", "A/B" is found. With an index one sibling is fixed, so "A[0]/B" fails
// there and no other is tried.
SceneObject* walkPath(int count, const std::function<SceneObject*(int)>& get,
                      const std::vector<PathStep>& steps, size_t at, bool activeOnly) {
  const PathStep& step = steps[at];
  int seen = 0;
  for (int i = 0; i < count; ++i) {
    SceneObject* o = get(i);
    if (o->name() != step.name) continue;
    // Inactive siblings are counted as well, so an index means the same object whether or not
    // activeOnly is set.
    int nth = seen++;
    if (step.index >= 0 && nth != step.index) continue;
    if (activeOnly && !o->activeInHierarchy()) {
      if (step.index >= 0) return nullptr;
      continue;
    }
    if (at + 1 == steps.size()) return o;
    if (SceneObject* hit =
            walkPath(o->childCount(), [o](int k) { return o->child(k); }, steps, at + 1, activeOnly))
      return hit;
    if (step.index >= 0) return nullptr;
  }
  return nullptr;
}

SceneObject* SceneObject::find(std::string_view path) const {
  std::vector<PathStep> steps;
  if (!parsePath(path, steps)) return nullptr;
  // The search starts at the children, so the path must not begin with this object's own name.
  return walkPath(childCount(), [this](int i) { return child(i); }, steps, 0);
}

Component* SceneObject::getComponent(const TypeInfo& type) const {
  for (auto& c : components_)
    if (c->type().isA(type)) return c.get();
  return nullptr;
}

Component* SceneObject::getComponent(std::string_view typeName) const {
  for (auto& c : components_)
    for (const TypeInfo* t = &c->type(); t; t = t->base)
      if (t->name == typeName) return c.get();
  return nullptr;
}

Component* SceneObject::componentInChildren(const TypeInfo& type, bool includeInactive) const {
  // Skips the whole subtree, since nothing below an inactive object is active. Outside a world the
  // flag is not consulted.
  if (!includeInactive && world_ && !activeInHierarchy_) return nullptr;
  if (Component* c = getComponent(type)) return c;
  for (auto& ch : children_)
    if (Component* c = ch->componentInChildren(type, includeInactive)) return c;
  return nullptr;
}

Component& SceneObject::addComponent(const TypeInfo& type) {
  if (!type.factory || !type.isA(Component::staticType()))
    throw FieldError("'" + type.name + "' is not a component type");
  std::unique_ptr<Object> made = type.factory();
  // The isA() test above is what makes this downcast valid. release() passes ownership straight on
  // to attach().
  return attach(std::unique_ptr<Component>(static_cast<Component*>(made.release())));
}

Component& SceneObject::attach(std::unique_ptr<Component> component) {
  // The back pointer and the list entry are in place before createAndEnable(), so the component
  // can already reach its object and be found on it.
  component->object_ = this;
  Component& ref = *component;
  components_.push_back(std::move(component));
  if (world_ && activeInHierarchy_) world_->createAndEnable(ref);
  return ref;
}

Scene* SceneObject::scene() const {
  const SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->scene_;
}

// Builds the path from this object up to its root, then joins the parts in reverse. An index is
// added just from the second sibling of a name on: three siblings "Lamp" become "Lamp", "Lamp[1]"
// and "Lamp[2]".
std::string SceneObject::path() const {
  std::vector<std::string> parts;
  for (const SceneObject* o = this; o; o = o->parent_) {
    const std::vector<std::unique_ptr<SceneObject>>* siblings = nullptr;
    std::vector<SceneObject*> rootList;
    int index = 0, same = 0;
    auto count = [&](const SceneObject* s) {
      if (s->name_ == o->name_) {
        if (s == o) index = same;
        ++same;
      }
    };
    if (o->parent_) {
      siblings = &o->parent_->children_;
      for (auto& s : *siblings) count(s.get());
    } else if (o->world_) {
      // For a root in a world, same-named objects are counted among the world's roots; one outside
      // a world is counted within its scene, and a detached one gets no index.
      for (SceneObject* s : o->world_->roots()) count(s);
    } else if (o->scene_) {
      for (auto& s : o->scene_->roots) count(s.get());
    }
    parts.push_back(index > 0 ? o->name_ + "[" + std::to_string(index) + "]" : o->name_);
  }
  std::string out;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += *it;
  }
  return out;
}

const TypeInfo& SceneObject::staticType() {
  static const TypeInfo info = [] {
    TypeInfo t;
    t.name = "SceneObject";
    t.base = &Object::staticType();
    return t;
  }();
  return info;
}

}  // namespace hv
