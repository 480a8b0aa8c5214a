#pragma once
// The engine's main loop as the adapters reach it. An SDK reports on threads of
// its own; its adapter hands every event over with post(), so handlers, scene
// objects and the game are only ever touched on the main loop.
#include <functional>
#include <memory>

#include "engine/core/dispatcher.h"

namespace harvona::Orvane::Base {

class MainLoop {
public:
  // The loop events go to; the controller binds its world's, nullptr unbinds.
  static void bind(hv::Dispatcher* loop);
  static bool bound();
  // From any thread: runs `fn` on the main loop at the start of the next frame,
  // unless `life` has expired by then. Dropped when no loop is bound.
  static void post(std::weak_ptr<void> life, std::function<void()> fn);
};

}  // namespace harvona::Orvane::Base
