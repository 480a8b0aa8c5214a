/*
 * Runs the game frame by frame and carries objects and components through their lifecycle. A tree
 * enters through adopt(), which ties it to the world before activateTree() runs any callback;
 * enableComponent() then lists each component under the hooks its type declares, and runStarts()
 * must have started it before runList() will call it. Callbacks may change almost anything in the
 * middle of a pass, so update lists keep holes until the end of the frame, queues are moved out
 * before they are worked through, and weak references are checked again just before use.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/assert.h"
#include "engine/core/guarded.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace hv {

World::World(std::unique_ptr<Preferences> prefs) : prefs_(prefs ? std::move(prefs) : makeMemoryPreferences()) {}

World::~World() {
  // Comes first because destroying a std::thread that is still joinable ends the program.
  joinLoader();
  // Tear down in lifecycle order: the scene's objects get onDisable/onDestroy.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->sceneUnloading(*this);
  if (current_) {
    // With the roots moved out, destroyNow() finds nothing to erase in current_->roots, so this
    // loop's vector stays intact. The objects are freed together when the local vector goes, after
    // all their callbacks have run.
    auto roots = std::move(current_->roots);
    for (auto& r : roots) destroyNow(*r);
  }
  auto kept = std::move(kept_.roots);
  for (auto& r : kept) destroyNow(*r);
}

template <class F>
void World::guarded(Component& c, const char* hook, F&& f) {
  guardedCall(Module::Core, [&] { return c.hookCallName(hook); }, std::forward<F>(f));
}

// ---------------------------------------------------------------- frame

void World::step(float dt) {
  if (dt < 0) dt = 0;
  time.unscaledDeltaTime = dt;
  time.timeScale = std::max(0.0f, time.timeScale);
  time.deltaTime = dt * time.timeScale;
  time.time += time.deltaTime;
  time.unscaledTime += dt;
  ++time.frameCount;

  dispatcher.drain();
  input.beginFrame();
  runStarts();

  // The cap limits how many fixed steps one long frame can cause; time above it is lost to the
  // fixed clock, though time.time has already counted it. With a fixedDeltaTime of 0.02 and an
  // empty accumulator, a frame of 0.05 runs two steps and leaves 0.01, so fixedAlpha becomes 0.5.
  fixedAccumulator_ += std::min(time.deltaTime, time.maximumDeltaTime);
  while (fixedAccumulator_ + kTimeEpsilon >= time.fixedDeltaTime) {
    fixedAccumulator_ -= time.fixedDeltaTime;
    time.fixedTime += time.fixedDeltaTime;
    time.inFixedStep = true;
    runList(fixed_, &Component::onFixedUpdate, "onFixedUpdate");
    // By index: a system may be added by a callback during the pass.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(*this, time.fixedDeltaTime);
    time.inFixedStep = false;
  }
  // The epsilon in the loop can take the accumulator slightly below zero, hence the clamp.
  time.fixedAlpha = std::clamp(static_cast<float>(fixedAccumulator_ / time.fixedDeltaTime), 0.0f, 1.0f);

  runList(update_, &Component::onUpdate, "onUpdate");
  runInvokes();
  tasks_.resume();
  runList(late_, &Component::onLateUpdate, "onLateUpdate");
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->lateFrame(*this);
  endOfFrame();
  prefs_->flush();
}

// An onStart that enables further components refills pendingStart_, so the outer loop repeats
// until none are left and they start in this same call.
void World::runStarts() {
  while (!pendingStart_.empty()) {
    auto batch = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& r : batch) {
      Component* c = r.get();
      // Skips components that died or were disabled while waiting; the latter are queued again
      // when next enabled. One that was disabled and enabled again may be queued twice, and
      // started_ keeps onStart to a single call.
      if (!c || !c->live_ || c->started_) continue;
      c->started_ = true;
      guarded(*c, "onStart", [c] { c->onStart(); });
    }
  }
}

void World::runList(UpdateList& list, void (Component::*hook)(), const char* name) {
  // Components enabled during the pass wait for the next frame.
  const size_t n = list.items.size();
  // Goes by index because a callback can grow the vector and move its storage. Disabling leaves a
  // null in place, so the positions still to come do not shift.
  for (size_t i = 0; i < n; ++i) {
    Component* c = list.items[i];
    if (!c || !c->started_) continue;
    guarded(*c, name, [c, hook] { (c->*hook)(); });
  }
}

// Closes the holes without changing the call order and rewrites each moved component's slot: A,
// null, B becomes A, B, with B's slot going from 2 to 1.
void World::compact(UpdateList& list, int Component::*slot) {
  if (list.holes == 0) return;
  size_t w = 0;
  for (size_t r = 0; r < list.items.size(); ++r) {
    Component* c = list.items[r];
    if (!c) continue;
    c->*slot = static_cast<int>(w);
    list.items[w++] = c;
  }
  list.items.resize(w);
  list.holes = 0;
}

void World::endOfFrame() {
  // Delayed destruction that has come due joins this frame's.
  std::vector<PendingDestroy> due;
  for (auto& d : destroys_)
    if (time.time + kTimeEpsilon >= d.due) due.push_back(d);
  // Due entries leave the queue before any callback runs, so a destroy() called from onDestroy is
  // appended undisturbed and waits for the next frame's end.
  std::erase_if(destroys_, [&](const PendingDestroy& d) { return time.time + kTimeEpsilon >= d.due; });
  for (auto& d : due) {
    // Each entry names either a component or an object. If it was queued twice or went with its
    // parent, its reference is null by now and nothing happens.
    if (Component* c = d.component.get())
      destroyNow(*c);
    else if (SceneObject* o = d.object.get())
      destroyNow(*o);
  }

  // Done after the destruction above, which makes holes of its own, and outside the update passes,
  // which rely on fixed positions.
  compact(update_, &Component::updateSlot_);
  compact(late_, &Component::lateSlot_);
  compact(fixed_, &Component::fixedSlot_);

  // Requests made by callbacks during these loads land in the emptied queue and wait for the next
  // frame. A failed build is logged and leaves the current scene in place.
  auto requests = std::move(requests_);
  requests_.clear();
  for (auto& r : requests) {
    std::string error;
    auto scene = source_ ? source_->build(r.name, [](float) {}, error) : nullptr;
    if (!source_) error = "no scene source";
    if (!scene) {
      logError(Module::Core, "cannot load scene '" + r.name + "': " + error);
      continue;
    }
    replaceScene(std::move(scene));
  }
  pollAsyncLoads();
}

// ---------------------------------------------------------------- lifecycle

void World::attachTree(SceneObject& o, Scene* scene) {
  o.world_ = this;
  // Only a root records its scene, which is why the children are passed null.
  if (!o.parent_) o.scene_ = scene;
  for (auto& c : o.children_) attachTree(*c, nullptr);
}

void World::activateTree(SceneObject& o) {
  if (!o.activeSelf_ || o.activeInHierarchy_ || o.destroying_) return;
  if (o.parent_ && !o.parent_->activeInHierarchy_) return;
  o.activeInHierarchy_ = true;
  // By index, as onCreate or onEnable may add components to this object while the loop runs.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    if (!o.activeInHierarchy_) return;  // a callback deactivated it again
    createAndEnable(*o.components_[i]);
  }
  for (size_t i = 0; i < o.children_.size(); ++i) {
    if (!o.activeInHierarchy_) return;
    activateTree(*o.children_[i]);
  }
}

// onCreate runs once in a component's life, even if the component is disabled. The conditions for
// enabling are read afterwards, because onCreate may have switched the component or its object
// off, or already enabled it.
void World::createAndEnable(Component& c) {
  if (c.destroying_) return;
  if (!c.created_) {
    c.created_ = true;
    guarded(c, "onCreate", [&c] { c.onCreate(); });
  }
  if (c.enabled_ && !c.live_ && c.object_->activeInHierarchy_) enableComponent(c);
}

// The caller makes sure the component is not live yet; a second pass would list it twice. The
// lists are filled before onEnable, so a component that disables itself there has slots to clear.
void World::enableComponent(Component& c) {
  c.live_ = true;
  const UpdateHooks& h = c.type().hooks;
  auto add = [&c](UpdateList& list, int& slot) {
    slot = static_cast<int>(list.items.size());
    list.items.push_back(&c);
  };
  if (h.update) add(update_, c.updateSlot_);
  if (h.lateUpdate) add(late_, c.lateSlot_);
  if (h.fixedUpdate) add(fixed_, c.fixedSlot_);
  if (!c.started_) pendingStart_.emplace_back(&c);
  guarded(c, "onEnable", [&c] { c.onEnable(); });
}

void World::disableComponent(Component& c) {
  c.live_ = false;
  auto remove = [](UpdateList& list, int& slot) {
    if (slot < 0) return;
    // Nulled rather than erased, since runList() may be walking this very list.
    list.items[slot] = nullptr;
    ++list.holes;
    slot = -1;
  };
  remove(update_, c.updateSlot_);
  remove(late_, c.lateSlot_);
  remove(fixed_, c.fixedSlot_);
  guarded(c, "onDisable", [&c] { c.onDisable(); });
}

void World::deactivateTree(SceneObject& root) {
  // Flags first, so every onDisable sees the whole subtree inactive.
  std::vector<SceneObject*> gone;
  std::function<void(SceneObject&)> mark = [&](SceneObject& o) {
    if (!o.activeInHierarchy_) return;
    o.activeInHierarchy_ = false;
    gone.push_back(&o);
    for (auto& ch : o.children_) mark(*ch);
  };
  mark(root);
  // Weak references, because one onDisable may disable or free a component that comes later; each
  // is checked again before its turn.
  std::vector<Ref<Component>> toDisable;
  for (SceneObject* o : gone)
    for (auto& c : o->components_) {
      tasks_.cancel(*c);
      if (c->live_) toDisable.emplace_back(c.get());
    }
  for (auto& r : toDisable)
    if (Component* c = r.get(); c && c->live_) disableComponent(*c);
}

// ---------------------------------------------------------------- destruction

void World::destroy(SceneObject& object, float delaySeconds) {
  // The due moment is in game time, so a timeScale of 0 holds back a positive delay. A zero or
  // negative delay still waits for the end of the frame, which keeps the object usable for the
  // rest of the current callback.
  destroys_.push_back({&object, nullptr, time.time + std::max(0.0f, delaySeconds)});
}

void World::destroy(Component& component, float delaySeconds) {
  destroys_.push_back({nullptr, &component, time.time + std::max(0.0f, delaySeconds)});
}

void World::destroyNow(Component& c) {
  if (c.destroying_) return;
  HV_ASSERT_MSG(c.object_, "destroying a component that belongs to no object");
  SceneObject& o = *c.object_;
  if (c.live_) disableComponent(c);
  c.destroying_ = true;
  tasks_.cancel(c);
  // onDestroy is paired with onCreate: a component whose object was never active gets neither.
  if (c.created_) guarded(c, "onDestroy", [&c] { c.onDestroy(); });
  // Looked up only now, as the callbacks may have changed the vector. Erasing frees the component,
  // so c must not be used afterwards.
  auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](auto& p) { return p.get() == &c; });
  if (it != o.components_.end()) o.components_.erase(it);
}

// Works in stages over the whole subtree: disable, mark as being destroyed, call onDestroy with
// parents first, then free. No object of the tree is released until every onDestroy has returned.
void World::destroyNow(SceneObject& o) {
  if (o.destroying_) return;
  if (o.activeInHierarchy_) deactivateTree(o);
  std::vector<SceneObject*> all;
  std::function<void(SceneObject&)> collect = [&](SceneObject& n) {
    n.destroying_ = true;
    all.push_back(&n);
    for (auto& ch : n.children_) collect(*ch);
  };
  collect(o);
  for (SceneObject* n : all)
    for (auto& c : n->components_) {
      c->destroying_ = true;
      tasks_.cancel(*c);
      if (c->created_) guarded(*c, "onDestroy", [&c] { c->onDestroy(); });
    }
  // Free: take it out of whatever owns it.
  auto drop = [&](std::vector<std::unique_ptr<SceneObject>>& list) {
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &o; });
    if (it == list.end()) return false;
    // Taken out of the list before it is freed, so destructors never run halfway through the
    // vector's erase.
    std::unique_ptr<SceneObject> doomed = std::move(*it);
    list.erase(it);
    return true;
  };
  // An owner is sought in the parent, then the current scene, then the kept objects. While ~World
  // runs, a root is in none of these and its local vector frees it.
  if (o.parent_)
    drop(o.parent_->children_);
  else if (current_ && drop(current_->roots)) {
  } else {
    drop(kept_.roots);
  }
}

// ---------------------------------------------------------------- objects

SceneObject& World::adopt(std::unique_ptr<SceneObject> object, SceneObject* parent) {
  SceneObject& ref = *object;
  // In both branches the tree is linked and attached before it is activated, so callbacks can
  // already reach their parent and world. Under an inactive parent it stays dormant until that
  // parent is activated.
  if (parent) {
    ref.parent_ = parent;
    parent->pushChild(std::move(object));
    attachTree(ref, nullptr);
    ref.transform_->markDirty();
    if (parent->activeInHierarchy_) activateTree(ref);
  } else {
    if (!current_) {
      current_ = std::make_unique<Scene>();
      current_->name = "Untitled";
    }
    current_->roots.push_back(std::move(object));
    attachTree(ref, current_.get());
    ref.transform_->markDirty();
    activateTree(ref);
  }
  return ref;
}

SceneObject& World::createObject(std::string name, SceneObject* parent) {
  return adopt(std::make_unique<SceneObject>(std::move(name)), parent);
}

namespace {

// First of two passes: builds the objects and factory-made components and records each original
// with its copy. Fields wait for copyFields(), because a reference may point to any object of the
// tree, including one not cloned yet.
std::unique_ptr<SceneObject> cloneTree(const SceneObject& src, std::unordered_map<const SceneObject*, SceneObject*>& map) {
  auto dst = std::make_unique<SceneObject>(src.name());
  dst->setTag(src.tag());
  dst->setActive(src.activeSelf());
  const Transform& st = src.transform();
  dst->transform().setLocalPosition(st.localPosition());
  dst->transform().setLocalRotation(st.localRotation());
  dst->transform().setLocalScale(st.localScale());
  map[&src] = dst.get();
  for (auto& c : src.components()) {
    // Thrown before adopt(), so a failed copy leaves the world as it was and the partial tree is
    // freed.
    if (!c->type().factory) throw FieldError("component " + c->type().name + " cannot be copied");
    dst->attach(std::unique_ptr<Component>(static_cast<Component*>(c->type().factory().release())));
  }
  for (int i = 0; i < src.childCount(); ++i) dst->addChild(cloneTree(*src.child(i), map));
  return dst;
}

void copyFields(const SceneObject& src, std::unordered_map<const SceneObject*, SceneObject*>& map,
                const RemapFn& remap) {
  SceneObject* dst = map.at(&src);
  for (size_t i = 0; i < src.components().size(); ++i) {
    const Component& sc = *src.components()[i];
    // Components are paired by position, which relies on cloneTree() attaching them in the
    // original's order.
    Component& dc = *dst->components()[i];
    for (const FieldInfo* f : sc.type().allFields()) f->copy(sc, dc, remap);
  }
  for (int i = 0; i < src.childCount(); ++i) copyFields(*src.child(i), map, remap);
}

}  // namespace

SceneObject& World::instantiate(const SceneObject& original, SceneObject* parent) {
  std::unordered_map<const SceneObject*, SceneObject*> map;
  auto copy = cloneTree(original, map);
  RemapFn remap = [&map](SceneObject* o) -> SceneObject* {
    auto it = map.find(o);
    // A reference to something outside the copied tree, or a null one, is passed through
    // unchanged.
    return it == map.end() ? o : it->second;
  };
  copyFields(original, map, remap);
  // Adopted last, so onCreate and onEnable see fields that are already filled in.
  return adopt(std::move(copy), parent);
}

std::vector<SceneObject*> World::roots() const {
  std::vector<SceneObject*> out;
  if (current_)
    for (auto& r : current_->roots) out.push_back(r.get());
  for (auto& r : kept_.roots) out.push_back(r.get());
  return out;
}

void World::forEachObject(const std::function<void(SceneObject&)>& fn, bool includeInactive) const {
  std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
    // Stopping here skips the whole subtree, as nothing below an inactive object is active.
    if (!includeInactive && !o.activeInHierarchy_) return;
    fn(o);
    for (size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i]);
  };
  for (SceneObject* r : roots()) walk(*r);
}

SceneObject* World::find(std::string_view name) const {
  // A slash makes the text a path from a root; otherwise it is compared literally with names at
  // any depth, so "Row[2]" on its own looks for an object with exactly that name.
  if (name.find('/') != std::string_view::npos) {
    // An inactive first match must not hide an active one further on.
    std::vector<PathStep> steps;
    if (!parsePath(name, steps)) return nullptr;
    auto r = roots();
    return walkPath(static_cast<int>(r.size()), [&r](int i) { return r[i]; }, steps, 0, /*activeOnly=*/true);
  }
  SceneObject* hit = nullptr;
  std::function<bool(SceneObject&)> walk = [&](SceneObject& o) {
    if (!o.activeInHierarchy_) return false;
    if (o.name_ == name) {
      hit = &o;
      return true;
    }
    for (auto& c : o.children_)
      if (walk(*c)) return true;
    return false;
  };
  for (SceneObject* r : roots())
    if (walk(*r)) break;
  return hit;
}

SceneObject* World::findWithTag(std::string_view tag) const {
  auto all = findAllWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<SceneObject*> World::findAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  forEachObject([&](SceneObject& o) {
    if (o.tag() == tag) out.push_back(&o);
  }, false);
  return out;
}

SceneObject* World::findPath(std::string_view path) const {
  std::vector<PathStep> steps;
  if (!parsePath(path, steps)) return nullptr;
  auto r = roots();
  return walkPath(static_cast<int>(r.size()), [&r](int i) { return r[i]; }, steps, 0);
}

System& World::addSystem(std::unique_ptr<System> system) {
  // Systems run in the order they were added. The returned reference survives later additions,
  // since the vector holds pointers.
  systems_.push_back(std::move(system));
  return *systems_.back();
}

// ---------------------------------------------------------------- delayed calls

void World::invoke(Component& target, std::string_view method, float seconds) {
  // The same method may be queued several times; each entry has its own seq and runs separately.
  invokes_.push_back({&target, std::string(method), time.time + std::max(0.0f, seconds), invokeSeq_++});
}

void World::cancelInvoke(Component& target, std::string_view method) {
  std::erase_if(invokes_, [&](const PendingInvoke& p) {
    // An empty method name matches all of the target's pending calls.
    return p.target.get() == &target && (method.empty() || p.method == method);
  });
}

bool World::isInvoking(const Component& target, std::string_view method) const {
  return std::any_of(invokes_.begin(), invokes_.end(), [&](const PendingInvoke& p) {
    return p.target.get() == &target && (method.empty() || p.method == method);
  });
}

void World::runInvokes() {
  if (invokes_.empty()) return;
  std::erase_if(invokes_, [](const PendingInvoke& p) { return !p.target; });  // died with their component
  // Holds values rather than pointers, because the calls below may change invokes_. Sorting goes
  // by due time, then queue order: entries (1.0, 7), (1.0, 4) and (0.5, 9) run as 9, 4, 7. A call
  // queued during this loop is not in the list and waits for a later frame.
  std::vector<std::pair<double, uint64_t>> due;
  for (const auto& p : invokes_)
    if (time.time + kTimeEpsilon >= p.due) due.emplace_back(p.due, p.seq);
  std::sort(due.begin(), due.end());
  for (const auto& [when, seq] : due) {
    // Taken out only when it runs, as an earlier call of this frame may have
    // cancelled it. invokes_ stays in queue order, so it is sorted by seq.
    auto it = std::lower_bound(invokes_.begin(), invokes_.end(), seq,
                               [](const PendingInvoke& p, uint64_t s) { return p.seq < s; });
    if (it == invokes_.end() || it->seq != seq) continue;
    // Moved out before the call, which may queue more and shift the storage; p also keeps the
    // method name alive for guarded().
    PendingInvoke p = std::move(*it);
    invokes_.erase(it);
    Component* c = p.target.get();
    if (!c || c->destroying_) continue;
    std::string error;
    // The argument is empty, so a method that expects one is not called and the mismatch is logged
    // below.
    guarded(*c, p.method.c_str(), [&] { error = callMethod(*c, p.method, MethodArg{}); });
    if (!error.empty()) logError(Module::Core, "delayed call on '" + c->object().path() + "': " + error);
  }
}

int World::onSceneLoaded(std::function<void(Scene&)> fn) {
  // Tokens count up and are not handed out again after removal, so an old one cannot remove a
  // newer listener.
  int token = nextToken_++;
  sceneLoaded_.emplace_back(token, std::move(fn));
  return token;
}

void World::removeSceneLoaded(int token) {
  std::erase_if(sceneLoaded_, [token](auto& p) { return p.first == token; });
}

}  // namespace hv
