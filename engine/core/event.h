#pragma once
// A multicast event: handlers run in the order they were added, each as often
// as it was added. Handlers tied to an owner are skipped and dropped once the
// owner is destroyed, so a destroyed subscriber is never called.
// Main loop only, except the callables made by threadSafeRaiser.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/dispatcher.h"
#include "engine/core/guarded.h"
#include "engine/core/ref.h"

namespace hv {

template <class... Args>
class Event {
public:
  using Handler = std::function<void(Args...)>;
  using Token = std::uint64_t;  // 0 is never handed out

  Event() : state_(std::make_shared<State>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  Token add(Handler handler) { return insert(std::move(handler), nullptr); }
  Token add(Object& owner, Handler handler) { return insert(std::move(handler), &owner); }
  // False when the token is not (or no longer) subscribed.
  bool remove(Token token) {
    auto& hs = state_->handlers;
    auto it = std::find_if(hs.begin(), hs.end(), [&](const Entry& e) { return e.token == token; });
    if (it == hs.end()) return false;
    hs.erase(it);
    return true;
  }
  void clear() { state_->handlers.clear(); }
  // Handlers that would run now.
  size_t count() const {
    prune();
    return state_->handlers.size();
  }

  // Runs the handlers subscribed when the raise began; one removed meanwhile is
  // skipped. A handler that throws is logged and the rest still run.
  void raise(Args... args) { raiseState(state_, args...); }

  // A callable that any thread may call: each call raises this event on the main
  // loop at the start of the next frame, or does nothing if the event is gone by
  // then. Make it on the main loop.
  std::function<void(Args...)> threadSafeRaiser(Dispatcher& mainLoop) {
    std::weak_ptr<State> weak = state_;
    Dispatcher* loop = &mainLoop;
    return [weak, loop](Args... args) {
      loop->post([weak, args...] {
        if (auto s = weak.lock()) raiseState(s, args...);
      });
    };
  }

private:
  struct Entry {
    Token token;
    std::shared_ptr<Handler> handler;
    Ref<Object> owner;
    bool owned;
  };
  struct State {
    std::vector<Entry> handlers;
    Token next = 1;
  };

  static bool dead(const Entry& e) { return e.owned && !e.owner; }

  void prune() const { std::erase_if(state_->handlers, dead); }

  Token insert(Handler handler, Object* owner) {
    prune();
    const Token t = state_->next++;
    state_->handlers.push_back(Entry{t, std::make_shared<Handler>(std::move(handler)), Ref<Object>(owner),
                                     owner != nullptr});
    return t;
  }

  static void raiseState(const std::shared_ptr<State>& s, const Args&... args) {
    std::erase_if(s->handlers, dead);
    const std::vector<Entry> snapshot = s->handlers;
    for (const Entry& e : snapshot) {
      const bool subscribed = std::any_of(s->handlers.begin(), s->handlers.end(),
                                          [&](const Entry& h) { return h.token == e.token; });
      if (!subscribed || dead(e) || !*e.handler) continue;
      hv::guardedCall("event handler", [&] { (*e.handler)(args...); });
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace hv
