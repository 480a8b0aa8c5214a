// Scene loading: ordinary loads at the end of the frame, asynchronous loads built
// on a worker thread and activated on the main loop.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace hv {

// Waits for a running build to end before the old source is freed. The scene it built is kept and
// can still be activated by the next poll. Without a source the build order is empty, so each
// lookup by index fails.
void World::setSceneSource(std::unique_ptr<SceneSource> source) {
  joinLoader();  // the worker builds from the source being replaced
  source_ = std::move(source);
  buildOrder_ = source_ ? source_->buildOrder() : std::vector<std::string>{};
}

// An empty string means "no such scene" to both callers, so an entry with an empty name is refused
// like an index out of range.
std::string World::nameOfIndex(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildOrder_.size())) return {};
  return buildOrder_[buildIndex];
}

void World::loadScene(std::string_view name) {
  // The latest request wins: a pending asynchronous load is failed now, so it cannot replace this
  // scene later on.
  supersedeAsyncLoad(name);
  requests_.push_back({std::string(name), nullptr});
}

void World::loadScene(int buildIndex) {
  std::string name = nameOfIndex(buildIndex);
  if (name.empty()) {
    logError(Module::Core, "cannot load scene with build index " + std::to_string(buildIndex) + ": there are " +
             std::to_string(buildOrder_.size()) + " scenes in the build");
    return;
  }
  loadScene(name);
}

// The handle is non-null even on failure, which is recorded in the operation. With no source it
// returns before superseding, so an earlier load stays pending.
std::shared_ptr<AsyncOperation> World::loadSceneAsync(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  op->sceneName_ = std::string(name);
  if (!source_) {
    op->fail("no scene source");
    logError(Module::Core, "cannot load scene '" + op->sceneName_ + "': no scene source");
    return op;
  }
  supersedeAsyncLoad(name);
  async_ = op;
  startLoader();
  return op;
}

// One worker at a time: a restart pressed again and again builds at most the
// scene already on the worker and the newest one, never a pile of them.
void World::startLoader() {
  // Nothing to do while a worker is busy, when no load waits, or when the waiting one is built and
  // only held back; that one would otherwise be built again.
  if (building_ || !async_ || async_->built_) return;
  // As long as building_ equals async_, the current load belongs to the worker. building_ is
  // cleared only after the join, because assigning to a thread that is still joinable terminates
  // the program.
  building_ = async_;
  SceneSource* source = source_.get();
  // The worker shares ownership of the operation, so a superseded one outlives async_. The source
  // is a raw pointer and must stay alive until the join.
  loader_ = std::thread([op = building_, source] {
    // Exactly 0.9 only once built: whoever sees it finds the scene there in the next poll.
    static const float kBuilding = std::nextafter(0.9f, 0.0f);
    std::string error;
    // The build reports 0..1, scaled to 0..0.9: 0.5 shows as 0.45, while 1.0 is capped just below
    // 0.9.
    auto scene = source->build(
        op->sceneName_, [&op](float f) { op->progress_ = std::min(0.9f * std::clamp(f, 0.0f, 1.0f), kBuilding); },
        error);
    const bool built = scene != nullptr;
    {
      std::lock_guard lock(op->mutex_);
      op->result_ = std::move(scene);
      // A superseded operation already carries its "replaced by" message, which the build's own
      // error must not overwrite.
      if (!op->superseded_) op->error_ = error;
    }
    // Set after the result is stored, since the poll takes this flag as leave to join and read it.
    // A failed build gets the flag too, but its progress stays below 0.9.
    op->built_ = true;
    if (built) op->progress_ = 0.9f;
  });
}

void World::joinLoader() {
  if (loader_.joinable()) loader_.join();
}

// The operation fails at once for whoever holds it, but a running build is not interrupted; its
// scene is dropped by the poll after the worker ends.
void World::supersedeAsyncLoad(std::string_view by) {
  if (!async_) return;
  std::shared_ptr<AsyncOperation> op = std::move(async_);
  async_.reset();
  std::unique_ptr<Scene> released;  // freed outside the lock
  {
    std::lock_guard lock(op->mutex_);
    op->error_ = "replaced by a later load of '" + std::string(by) + "'";
    op->superseded_ = true;
    // A scene that was built and held back is released here. One that belongs to the worker may
    // not exist yet, so pollAsyncLoads releases it after the join.
    if (op != building_) released = std::move(op->result_);
  }
  op->failed_ = true;
  op->done_ = true;
}

std::shared_ptr<AsyncOperation> World::loadSceneAsync(int buildIndex) {
  std::string name = nameOfIndex(buildIndex);
  if (name.empty()) {
    auto op = std::make_shared<AsyncOperation>();
    op->fail("no scene with build index " + std::to_string(buildIndex));
    logError(Module::Core, "cannot load scene: " + op->error_);
    return op;
  }
  return loadSceneAsync(name);
}

// Runs in a fixed order: collect the finished worker, fail a waiting load whose source is gone,
// start the next build, then activate a built scene. If B supersedes A while A is building, B
// starts in the poll that collects A.
void World::pollAsyncLoads() {
  if (building_ && building_->built_) {
    joinLoader();
    std::unique_ptr<Scene> released;
    {
      std::lock_guard lock(building_->mutex_);
      if (building_->superseded_) released = std::move(building_->result_);
    }
    building_.reset();
  }
  // Not yet on the worker: a load is handed over as building_ and stays built.
  if (async_ && async_ != building_ && !async_->built_ && !source_) {
    std::shared_ptr<AsyncOperation> op = std::move(async_);
    async_.reset();
    op->fail("no scene source");
    logError(Module::Core, "cannot load scene '" + op->sceneName_ + "': no scene source");
  }
  startLoader();
  if (!async_ || async_ == building_ || !async_->built_) return;

  std::shared_ptr<AsyncOperation> op = async_;
  std::unique_ptr<Scene> scene;
  {
    std::lock_guard lock(op->mutex_);
    // Built but without a result means the build failed, and error_ holds the reason the worker
    // gave.
    if (!op->result_) {
      op->failed_ = true;
      op->done_ = true;
      logError(Module::Core, "cannot load scene '" + op->sceneName_ + "': " + op->error_);
    } else if (op->allowSceneActivation) {
      scene = std::move(op->result_);
    }
  }
  if (op->done_) {
    async_.reset();
    return;
  }
  if (!scene) {
    // Held back, and the world holds the only handle: nobody can ever allow it.
    if (op.use_count() == 2) {
      logWarning(Module::Core, "the load of scene '" + op->sceneName_ +
                 "' was held back and no one holds it any more; its scene is released");
      async_.reset();
    }
    return;
  }
  // Cleared before the scene is replaced, because activation code and listeners may start another
  // asynchronous load. That one must neither supersede this operation nor be wiped afterwards.
  async_.reset();
  replaceScene(std::move(scene));
  op->progress_ = 1.0f;
  op->done_ = true;
}

// Builds on the calling thread. A failed build leaves the current scene in place, though the
// pending asynchronous load is already superseded by then.
bool World::loadSceneNow(std::string_view name) {
  supersedeAsyncLoad(name);
  std::string error;
  auto scene = source_ ? source_->build(name, [](float) {}, error) : nullptr;
  if (!source_) error = "no scene source";
  if (!scene) {
    logError(Module::Core, "cannot load scene '" + std::string(name) + "': " + error);
    return false;
  }
  replaceScene(std::move(scene));
  return true;
}

void World::activateScene(std::unique_ptr<Scene> scene) {
  if (scene) supersedeAsyncLoad(scene->name);
  replaceScene(std::move(scene));
}

// Systems are told first, while the old objects still exist. Objects in kept_ are not among the
// current roots, so they survive the change.
void World::replaceScene(std::unique_ptr<Scene> next) {
  for (auto& s : systems_) s->sceneUnloading(*this);
  if (current_) {
    // Walks a copy of the pointers, so the loop holds even if destroyNow changes the roots.
    std::vector<SceneObject*> old;
    for (auto& r : current_->roots) old.push_back(r.get());
    for (SceneObject* r : old) destroyNow(*r);
    current_.reset();
  }
  // Destruction requested for objects that are gone now is moot.
  std::erase_if(destroys_, [](const PendingDestroy& d) { return !d.object && !d.component; });
  auto it = std::find(buildOrder_.begin(), buildOrder_.end(), next->name);
  // A scene that is not in the build order gets index -1; for a name listed twice the first
  // position counts.
  next->buildIndex = it == buildOrder_.end() ? -1 : static_cast<int>(it - buildOrder_.begin());
  current_ = std::move(next);
  // All trees are attached before the first is activated, so code run by activation finds the
  // whole scene in place.
  for (auto& r : current_->roots) attachTree(*r, current_.get());
  // Activating one root may destroy another. The references then read null and that root is
  // skipped.
  std::vector<Ref<SceneObject>> roots;
  for (auto& r : current_->roots) roots.emplace_back(r.get());
  for (auto& r : roots)
    if (SceneObject* o = r.get()) activateTree(*o);
  // Listeners may subscribe or unsubscribe while being called, so a copy is walked; one removed
  // during this round is still called.
  auto listeners = sceneLoaded_;
  for (auto& [token, fn] : listeners) fn(*current_);
}

void World::keepAcrossLoads(SceneObject& object) {
  SceneObject* root = &object;
  while (root->parent()) root = root->parent();
  if (root != &object)
    logWarning(Module::Core, "'" + object.path() + "' is not a root object; its root is kept instead");
  if (!current_) return;
  auto it = std::find_if(current_->roots.begin(), current_->roots.end(), [&](auto& p) { return p.get() == root; });
  if (it == current_->roots.end()) return;  // already kept
  // Ownership moves out first, so the erase drops an empty pointer and not the object.
  std::unique_ptr<SceneObject> moved = std::move(*it);
  current_->roots.erase(it);
  moved->scene_ = &kept_;
  kept_.roots.push_back(std::move(moved));
}

}  // namespace hv
