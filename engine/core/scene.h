#pragma once
// A scene: named root objects; and how scenes are built and loaded.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene_object.h"

namespace hv {

class World;

struct Scene {
  std::string name;
  int buildIndex = -1;
  std::vector<std::unique_ptr<SceneObject>> roots;

  void addRoot(std::unique_ptr<SceneObject> root);
  size_t objectCount() const;
};

// Builds detached scenes and templates from content; the JSON loader is one.
// build() may run on a worker thread: it must not touch any world.
class SceneSource {
public:
  virtual ~SceneSource() = default;
  virtual std::vector<std::string> buildOrder() const = 0;
  // progress(f) with f in 0..1 as building goes; on failure returns nullptr and
  // puts one line naming the file, the object path and the field into `error`.
  virtual std::unique_ptr<Scene> build(std::string_view name, const std::function<void(float)>& progress,
                                       std::string& error) = 0;
};

// The handle of an asynchronous scene load. progress runs 0..0.9 while reading and
// building, holds at exactly 0.9 while activation is not allowed, and is 1 once
// the scene is active. A failed load is done, with failed() true and the scene
// unchanged. A load replaced by a later scene request is done at once, failed,
// with superseded() true; its scene is never activated.
class AsyncOperation {
public:
  float progress() const { return progress_.load(); }
  bool isDone() const { return done_.load(); }
  bool failed() const { return failed_.load(); }
  bool superseded() const { return superseded_.load(); }
  std::string error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }
  const std::string& sceneName() const { return sceneName_; }

  // Main thread only. While false the built scene waits at 0.9.
  bool allowSceneActivation = true;

private:
  friend class World;
  // Done and failed, for `why`.
  void fail(std::string why) {
    {
      std::lock_guard lock(mutex_);
      error_ = std::move(why);
    }
    failed_ = true;
    done_ = true;
  }

  std::string sceneName_;
  std::atomic<float> progress_{0.0f};
  std::atomic<bool> built_{false};
  std::atomic<bool> done_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> superseded_{false};
  mutable std::mutex mutex_;
  std::string error_;
  std::unique_ptr<Scene> result_;  // guarded by mutex_
};

}  // namespace hv
