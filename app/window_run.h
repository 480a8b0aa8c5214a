#pragma once
// The game in a window a player sees: events, the world stepped in real time,
// a frame drawn and shown each time round, in step with the display.
#include <optional>
#include <string>

#include "engine/core/world.h"

namespace harvona {

struct WindowRunOptions {
  int width = 1280;
  int height = 720;
  bool sound = true;
  std::string urlOpener = "xdg-open";
};

// Opens the window and runs until the player quits; the exit code. Without a
// window (no display, no GL 3.3) nullopt and `error` says why, with nothing
// started, so the caller can run without one.
std::optional<int> runWindow(hv::World& world, const WindowRunOptions& options, std::string& error);

}  // namespace harvona
