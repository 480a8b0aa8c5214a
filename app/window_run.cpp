#include "app/window_run.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "app/app.h"
#include "app/window_clock.h"
#include "app/window_events.h"
#include "engine/audio/mixer_audio.h"
#include "engine/core/log.h"
#include "engine/render/gl_renderer.h"
#include "game/shell/player_settings.h"

namespace harvona {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultRefreshHz = 60;

// Waits for the display where the driver does; never runs much faster than the
// display either way, since some drivers accept vsync and do not wait.
class FramePacer {
public:
  FramePacer(bool vsync, int refreshHz)
      : least_(std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>((vsync ? 0.9 : 1.0) / (refreshHz > 0 ? refreshHz : kDefaultRefreshHz)))) {}

  void endFrame(Clock::time_point started) { std::this_thread::sleep_until(started + least_); }

private:
  Clock::duration least_;  // the shortest frame
};

class Gamepads {
public:
  ~Gamepads() {
    for (auto& [id, pad] : open_) SDL_GameControllerClose(pad);
    if (ready_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  void start() {
    ready_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!ready_) hv::logWarning(std::string("no gamepads: ") + SDL_GetError());
  }
  // Pads already plugged in arrive as device events too.
  void open(int deviceIndex) {
    if (!ready_ || !SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) {
      hv::logWarning(std::string("a gamepad does not open: ") + SDL_GetError());
      return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    if (open_.count(id)) {
      SDL_GameControllerClose(pad);  // the same pad announced twice
      return;
    }
    open_[id] = pad;
    hv::logInfo(std::string("gamepad: ") + (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "unnamed"));
  }
  void close(SDL_JoystickID id) {
    auto it = open_.find(id);
    if (it == open_.end()) return;
    SDL_GameControllerClose(it->second);
    open_.erase(it);
  }

private:
  bool ready_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> open_;
};

void followSize(SDL_Window* window, hv::GlRenderer& renderer, WindowEvents& events) {
  glm::ivec2 size{0}, drawable{0};
  SDL_GetWindowSize(window, &size.x, &size.y);
  SDL_GL_GetDrawableSize(window, &drawable.x, &drawable.y);
  if (size.x < 1 || size.y < 1 || drawable.x < 1 || drawable.y < 1) return;  // minimised
  if (!renderer.resize(drawable.x, drawable.y)) {
    hv::logWarning("the frame cannot take " + std::to_string(drawable.x) + "x" + std::to_string(drawable.y));
    return;
  }
  events.setSize(size, drawable);
}

bool requested(const char* driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked && SDL_strcasecmp(asked, driver) == 0;
}

bool isSet(const char* variable) {
  const char* v = std::getenv(variable);
  return v && *v;
}

void toggleFullscreen(SDL_Window* window) {
  const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    hv::logWarning(std::string("full screen does not switch: ") + SDL_GetError());
}

}  // namespace

std::optional<int> runWindow(hv::World& world, const WindowRunOptions& options, std::string& error) {
  // Fingers arrive as finger events; SDL's mouse copies of them would press twice,
  // and mouse clicks are not to come back as fingers either.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // SDL falls back to drawing off screen by itself; only a display will do here,
  // unless that driver is asked for by name.
  if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("SDL_VIDEODRIVER")) {
    error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return std::nullopt;
  }
  hv::GlRenderer renderer;
  error = renderer.open(options.width, options.height, true);
  if (!error.empty()) return std::nullopt;
  for (const char* unseen : {"offscreen", "dummy"})
    if (const char* d = SDL_GetCurrentVideoDriver(); d && SDL_strcasecmp(d, unseen) == 0 && !requested(unseen)) {
      error = std::string("SDL found only its ") + unseen + " video driver";
      return std::nullopt;
    }
  // Drawn on the CPU with two cores or fewer, shadows would halve the frame
  // rate: off, unless the player has chosen.
  if (renderer.softwareDriver() && SDL_GetCPUCount() <= 2 && !shadowsChosen(world)) {
    world.graphics.shadows = false;
    hv::logInfo("software GL on " + std::to_string(SDL_GetCPUCount()) + " cores: sun shadows off");
  }
  SDL_Window* window = renderer.sdlWindow();
  SDL_SetWindowTitle(window, "Harvona");
  SDL_SetWindowMinimumSize(window, 320, 180);

  WindowEvents events(world);
  followSize(window, renderer, events);
  const bool vsync = SDL_GL_SetSwapInterval(1) == 0;
  SDL_DisplayMode mode{};
  FramePacer pacer(vsync, SDL_GetWindowDisplayMode(window, &mode) == 0 ? mode.refresh_rate : 0);
  Gamepads pads;
  pads.start();
  if (options.sound) hv::installMixerAudio(world);
  // A player at a desktop can follow the game's links.
  world.services.setUrlOpener(hv::programUrlOpener(world.services, options.urlOpener));
  if (!loadFirstScene(world)) return 1;

  auto dispatch = [&](const SDL_Event& e) {
    const WindowRequest r = events.handle(e);
    switch (r.action) {
      case WindowAction::ToggleFullscreen:
        toggleFullscreen(window);
        followSize(window, renderer, events);
        break;
      case WindowAction::SizeChanged: followSize(window, renderer, events); break;
      case WindowAction::OpenGamepad: pads.open(r.device); break;
      case WindowAction::CloseGamepad: pads.close(r.device); break;
      case WindowAction::None: break;
    }
  };

  FrameClock clock(Clock::now());
  SDL_Event e;
  while (!world.services.quitRequested()) {
    if (events.paused()) {
      // Nothing runs while nobody can see it; the clock starts afresh on return.
      if (SDL_WaitEvent(&e))
        dispatch(e);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the queue failed: do not spin
      while (SDL_PollEvent(&e)) dispatch(e);
      clock.restart(Clock::now());
      continue;
    }
    const auto started = Clock::now();
    while (SDL_PollEvent(&e)) dispatch(e);
    if (events.paused() || world.services.quitRequested()) continue;
    world.step(clock.tick(started));
    renderer.renderFrame(world);
    renderer.present();
    pacer.endFrame(started);
  }
  return 0;
}

}  // namespace harvona
