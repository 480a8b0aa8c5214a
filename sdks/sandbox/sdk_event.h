#pragma once
// An SDK's event. The network raises it on its own thread, as a real SDK does;
// when a host world is attached (sandbox.h) the handlers run on that world's
// main loop instead, at the start of the next frame, through its dispatcher.
// Handlers are looked up when they run, so one removed meanwhile is not called.
// add and remove are safe from any thread.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/dispatcher.h"
#include "engine/core/guarded.h"

namespace hv::sdks {

// Where a network's events go: the attached main loop, or nowhere (the SDK thread).
class EventRoute {
public:
  void setLoop(Dispatcher* loop) {
    std::lock_guard lock(mutex_);
    loop_ = loop;
  }
  // Posts fn to the loop; false when there is none.
  bool post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);  // held so a detaching host waits for the post
    if (!loop_) return false;
    loop_->post(std::move(fn));
    return true;
  }

private:
  std::mutex mutex_;
  Dispatcher* loop_ = nullptr;
};

template <class... Args>
class SdkEvent {
public:
  using Handler = std::function<void(Args...)>;
  using Token = uint64_t;  // 0 is never handed out

  SdkEvent() : state_(std::make_shared<State>()) {}
  SdkEvent(const SdkEvent&) = delete;
  SdkEvent& operator=(const SdkEvent&) = delete;

  Token add(Handler handler) {
    std::lock_guard lock(state_->mutex);
    const Token t = state_->next++;
    state_->handlers.emplace_back(t, std::make_shared<Handler>(std::move(handler)));
    return t;
  }
  bool remove(Token token) {
    std::lock_guard lock(state_->mutex);
    auto& hs = state_->handlers;
    auto it = std::find_if(hs.begin(), hs.end(), [&](const auto& h) { return h.first == token; });
    if (it == hs.end()) return false;
    hs.erase(it);
    return true;
  }
  void clear() {
    std::lock_guard lock(state_->mutex);
    state_->handlers.clear();
  }
  size_t count() const {
    std::lock_guard lock(state_->mutex);
    return state_->handlers.size();
  }

  // The network's side: runs the handlers through `route`, or here when it has no loop.
  void raise(EventRoute& route, Args... args) {
    std::weak_ptr<State> weak = state_;
    auto deliver = [weak, args...] {
      if (auto s = weak.lock()) run(*s, args...);
    };
    if (!route.post(deliver)) deliver();
  }

private:
  struct State {
    mutable std::mutex mutex;
    std::vector<std::pair<Token, std::shared_ptr<Handler>>> handlers;
    Token next = 1;
  };

  static void run(State& s, const Args&... args) {
    std::vector<std::pair<Token, std::shared_ptr<Handler>>> snapshot;
    {
      std::lock_guard lock(s.mutex);
      snapshot = s.handlers;
    }
    for (auto& [token, handler] : snapshot) {
      {
        std::lock_guard lock(s.mutex);
        const bool subscribed = std::any_of(s.handlers.begin(), s.handlers.end(),
                                            [&](const auto& h) { return h.first == token; });
        if (!subscribed) continue;
      }
      if (*handler) guardedCall("ad event handler", [&] { (*handler)(args...); });
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace hv::sdks
