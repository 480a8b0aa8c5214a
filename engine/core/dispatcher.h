#pragma once
// Brings work from other threads onto the main loop: post() from anywhere, the
// queue runs at the start of the next frame, in posting order.
#include <functional>
#include <mutex>
#include <vector>

#include "engine/core/guarded.h"

namespace hv {

class Dispatcher {
public:
  void post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
  }
  // Runs what was queued before the call; work posted meanwhile waits a frame.
  // A function that throws is one error line; the rest of the batch still runs.
  void drain() {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(queue_);
    }
    for (auto& fn : batch) guardedCall(Module::Core, "posted work", fn);
  }
  size_t pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
};

}  // namespace hv
