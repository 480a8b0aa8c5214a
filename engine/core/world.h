#pragma once
// The running game: the current scene and the objects kept across loads, the
// frame loop, time, delayed calls, tasks, the dispatcher, and the platform
// services the components reach through world().
//
// One frame, step(dt):
//   time advances; posted work runs; input takes its queued changes;
//   pending onStart calls; fixed steps (onFixedUpdate, then systems) while game
//   time allows, then time.fixedAlpha (what is left, for drawing); onUpdate; due delayed calls; due tasks; onLateUpdate; systems'
//   late frame (rendering, audio); end of frame: destruction, then scene loads;
//   last, preferences that an earlier commit could not save are tried again.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <vector>

#include "engine/core/dispatcher.h"
#include "engine/core/scene.h"
#include "engine/core/task.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/prefs/preferences.h"
#include "engine/services/resources.h"
#include "engine/services/services.h"

namespace hv {

// A piece of the engine that runs with the frame (physics, audio, rendering).
class System {
public:
  virtual ~System() = default;
  virtual void fixedStep(World& world, float dt) {}
  virtual void lateFrame(World& world) {}
  // Before the objects of the outgoing scene are destroyed.
  virtual void sceneUnloading(World& world) {}
};

// Global listener: master volume and pause, kept across scenes.
struct AudioListener {
  float volume = 1.0f;
  bool pause = false;
};

// How the 3D scene is drawn, kept across scenes: the player's quality choices.
// The interface is always drawn at the frame's full size, so it stays sharp.
struct GraphicsOptions {
  static constexpr float kMinSceneScale = 0.25f;
  bool shadows = true;      // the sun's shadows, where the renderer allows them
  float sceneScale = 1.0f;  // share of the frame's width and height the scene is drawn at, then scaled up
};

class World {
public:
  // In-memory preferences unless given a store.
  explicit World(std::unique_ptr<Preferences> prefs = nullptr);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Time time;
  Dispatcher dispatcher;
  Input input;
  Services services;
  Resources resources;
  AudioListener listener;
  GraphicsOptions graphics;

  Preferences& prefs() { return *prefs_; }
  void setPreferences(std::unique_ptr<Preferences> prefs) { prefs_ = std::move(prefs); }

  // ---- frame ----
  void step(float dt);

  // ---- systems ----
  template <class S>
  S* system() const {
    for (auto& s : systems_)
      if (auto* p = dynamic_cast<S*>(s.get())) return p;
    return nullptr;
  }
  System& addSystem(std::unique_ptr<System> system);

  // ---- scenes ----
  void setSceneSource(std::unique_ptr<SceneSource> source);
  SceneSource* sceneSource() const { return source_.get(); }
  const std::vector<std::string>& buildOrder() const { return buildOrder_; }
  Scene* currentScene() const { return current_.get(); }
  std::string currentSceneName() const { return current_ ? current_->name : std::string(); }
  // Replaces the scene at the end of this frame.
  void loadScene(std::string_view name);
  void loadScene(int buildIndex);
  // Reads and builds on a worker thread; activates on the main loop. One load is
  // in flight at a time: any later scene request (this, loadScene, loadSceneNow,
  // activateScene) replaces it. A replaced load that is still building waits for
  // the worker to finish and is then released, never activated; the newest request
  // starts on the worker after it.
  std::shared_ptr<AsyncOperation> loadSceneAsync(std::string_view name);
  std::shared_ptr<AsyncOperation> loadSceneAsync(int buildIndex);
  // The asynchronous load in flight (waiting for the worker, building, or built and
  // held back), or null.
  const AsyncOperation* asyncLoadInFlight() const { return async_.get(); }
  // True while the worker thread builds a scene, a replaced one included, until the
  // end of the frame in which it finishes.
  bool loaderBusy() const { return building_ != nullptr; }
  // Builds and activates at once; for start-up and tests. False (logged) on failure.
  bool loadSceneNow(std::string_view name);
  // Replaces the current scene with one built elsewhere (tests, tools).
  void activateScene(std::unique_ptr<Scene> scene);
  // Moves a root object (with its children) out of the current scene so loads keep it.
  void keepAcrossLoads(SceneObject& object);
  const std::vector<std::unique_ptr<SceneObject>>& keptObjects() const { return kept_.roots; }
  int onSceneLoaded(std::function<void(Scene&)> fn);
  void removeSceneLoaded(int token);

  // ---- objects ----
  // A new empty object at the root of the current scene (or under `parent`).
  SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
  // A copy of `original` (a template or a live object) under `parent` or at the root.
  // References inside the copied tree point at the copies.
  SceneObject& instantiate(const SceneObject& original, SceneObject* parent = nullptr);
  // Puts a detached tree into the current scene (or under `parent`) and activates it.
  SceneObject& adopt(std::unique_ptr<SceneObject> object, SceneObject* parent = nullptr);
  void destroy(SceneObject& object, float delaySeconds = 0.0f);
  void destroy(Component& component, float delaySeconds = 0.0f);

  // Active objects only, current scene first, then the kept objects.
  SceneObject* find(std::string_view name) const;
  SceneObject* findWithTag(std::string_view tag) const;
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
  template <class T>
  std::vector<T*> findAll() const {
    std::vector<T*> out;
    forEachObject([&](SceneObject& o) {
      for (auto& c : o.components())
        if (c->type().isA(T::staticType())) out.push_back(static_cast<T*>(c.get()));
    }, false);
    return out;
  }
  template <class T>
  T* findFirst() const {
    auto all = findAll<T>();
    return all.empty() ? nullptr : all.front();
  }
  // A path of names from a root ("Canvas/Panel/Ok", "Row[2]" for the third of that
  // name); the first match wins; inactive objects included.
  SceneObject* findPath(std::string_view path) const;
  // Depth first, parents before children, current scene then kept objects.
  void forEachObject(const std::function<void(SceneObject&)>& fn, bool includeInactive) const;
  std::vector<SceneObject*> roots() const;

  // ---- delayed calls ----
  void invoke(Component& target, std::string_view method, float seconds);
  void cancelInvoke(Component& target, std::string_view method = {});
  bool isInvoking(const Component& target, std::string_view method) const;

  TaskScheduler& tasks() { return tasks_; }

  // Calls a lifecycle hook, turning an exception into one error line.
  template <class F>
  void guarded(Component& c, const char* hook, F&& f);

private:
  friend class SceneObject;
  friend class Component;

  struct UpdateList {
    std::vector<Component*> items;
    size_t holes = 0;
  };
  struct PendingInvoke {
    Ref<Component> target;
    std::string method;
    double due;
    uint64_t seq;
  };
  struct PendingDestroy {
    Ref<SceneObject> object;
    Ref<Component> component;
    double due;
  };
  struct SceneRequest {
    std::string name;
    std::shared_ptr<AsyncOperation> op;  // null for an ordinary load
  };

  // Lifecycle plumbing, called by SceneObject and Component.
  void activateTree(SceneObject& object);
  void deactivateTree(SceneObject& object);
  void createAndEnable(Component& c);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void attachTree(SceneObject& object, Scene* scene);

  void runStarts();
  void runList(UpdateList& list, void (Component::*hook)(), const char* name);
  void compact(UpdateList& list, int Component::*slot);
  void runInvokes();
  void endOfFrame();
  void destroyNow(SceneObject& object);
  void destroyNow(Component& component);
  void replaceScene(std::unique_ptr<Scene> next);
  void pollAsyncLoads();
  void startLoader();
  void supersedeAsyncLoad(std::string_view by);
  void joinLoader();
  std::string nameOfIndex(int buildIndex) const;

  std::unique_ptr<Preferences> prefs_;
  std::vector<std::unique_ptr<System>> systems_;
  std::unique_ptr<SceneSource> source_;
  std::vector<std::string> buildOrder_;
  std::unique_ptr<Scene> current_;
  Scene kept_;
  std::vector<std::pair<int, std::function<void(Scene&)>>> sceneLoaded_;
  int nextToken_ = 1;

  UpdateList update_, late_, fixed_;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<PendingInvoke> invokes_;
  uint64_t invokeSeq_ = 0;
  std::vector<PendingDestroy> destroys_;
  std::vector<SceneRequest> requests_;
  std::shared_ptr<AsyncOperation> async_;     // the newest asynchronous load
  std::shared_ptr<AsyncOperation> building_;  // on the worker; may be replaced already
  std::thread loader_;
  TaskScheduler tasks_{*this};
  double fixedAccumulator_ = 0.0;
};

}  // namespace hv
