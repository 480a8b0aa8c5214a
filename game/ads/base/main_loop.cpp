/*
 * Keeps one mutex-guarded pointer to the bound loop and forwards work to it, so binding, querying
 * and posting exclude one another across threads.
 */
#include "game/ads/base/main_loop.h"

#include <mutex>

namespace harvona::Orvane::Base {

namespace {

struct Bound {
  std::mutex mutex;
  hv::Dispatcher* loop = nullptr;
};

Bound& bound() {
  static Bound b;
  return b;
}

}  // namespace

void MainLoop::bind(hv::Dispatcher* loop) {
  std::lock_guard lock(Base::bound().mutex);
  Base::bound().loop = loop;
}

bool MainLoop::bound() {
  std::lock_guard lock(Base::bound().mutex);
  return Base::bound().loop != nullptr;
}

void MainLoop::post(std::weak_ptr<void> life, std::function<void()> fn) {
  // Held while posting, so the loop cannot be unbound and destroyed half-way.
  std::lock_guard lock(Base::bound().mutex);
  if (!Base::bound().loop) return;
  Base::bound().loop->post([life = std::move(life), fn = std::move(fn)] {
    // The owner is locked when the task runs, not when it is posted; keep holds it alive until fn
    // returns.
    if (auto keep = life.lock()) fn();
  });
}

}  // namespace harvona::Orvane::Base
