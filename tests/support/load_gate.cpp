/*
 * Delays scene builds at a shared flag. The gate and its sources hold one State: build() reports
 * its arrival, sleeps until open is true, does the real build and reports again, while the test
 * reads the counts or waits on them.
 */
#include "support/load_gate.h"

#include <chrono>

namespace testing_support {

namespace {

class GatedSource : public hv::JsonSceneSource {
public:
  GatedSource(const std::filesystem::path& dir, std::shared_ptr<LoadGate::State> state)
      : JsonSceneSource(dir), state_(std::move(state)) {}

  std::unique_ptr<hv::Scene> build(std::string_view name, const std::function<void(float)>& progress,
                                   std::string& error) override {
    {
      std::unique_lock lock(state_->mutex);
      ++state_->started;
      state_->changed.notify_all();
      // Waiting releases the mutex, so open() and the counters stay usable meanwhile.
      state_->changed.wait(lock, [&] { return state_->open; });
    }
    // Runs without the lock, so a long build blocks neither the test nor other builds.
    auto scene = JsonSceneSource::build(name, progress, error);
    std::lock_guard lock(state_->mutex);
    ++state_->finished;
    state_->changed.notify_all();
    return scene;
  }

private:
  std::shared_ptr<LoadGate::State> state_;
};

}  // namespace

// Shared, because a source owned by a world may outlive the gate.
LoadGate::LoadGate() : state_(std::make_shared<State>()) {}

LoadGate::~LoadGate() { open(); }

std::unique_ptr<hv::JsonSceneSource> LoadGate::source(const std::filesystem::path& contentDir) {
  return std::make_unique<GatedSource>(contentDir, state_);
}

void LoadGate::close() {
  std::lock_guard lock(state_->mutex);
  // Builds already past the gate carry on.
  state_->open = false;
}

void LoadGate::open() {
  std::lock_guard lock(state_->mutex);
  state_->open = true;
  state_->changed.notify_all();
}

int LoadGate::started() const {
  std::lock_guard lock(state_->mutex);
  return state_->started;
}

int LoadGate::finished() const {
  std::lock_guard lock(state_->mutex);
  return state_->finished;
}

bool LoadGate::waitUntilStarted(int n) const {
  std::unique_lock lock(state_->mutex);
  // n counts from the gate's creation, not from this call.
  return state_->changed.wait_for(lock, std::chrono::minutes(1), [&] { return state_->started >= n; });
}

}  // namespace testing_support
