#pragma once
// What the window's events do to the world: keys and gamepads become hv::Input,
// the mouse and fingers become UiSystem pointers in UI units, minimising pauses
// the loop and the sound. Takes SDL events and needs no window, so tests build
// the events themselves. What only the window can do (full screen, reading its
// new size, opening a gamepad) comes back as a request to the loop.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include <glm/glm.hpp>

#include "engine/core/world.h"

namespace harvona {

// The UI space for a frame: the frame divided by s = min(w / 1280, h / 720), so
// the UI is never less than 1280x720 units and a unit is s frame pixels.
glm::ivec2 uiScreenSize(glm::ivec2 frame);

// The game's key at this keyboard position, if the game has one.
std::optional<hv::Key> keyFromScancode(SDL_Scancode code);

enum class WindowAction { None, ToggleFullscreen, SizeChanged, OpenGamepad, CloseGamepad };

struct WindowRequest {
  WindowAction action = WindowAction::None;
  int device = -1;  // OpenGamepad: the device index; CloseGamepad: the instance id
};

class WindowEvents {
public:
  // The mouse's pointer id; fingers take 1, 2, ... in the order they touch.
  static constexpr int kMousePointer = 0;
  // Stick positions nearer the middle than this read 0 (worn sticks drift).
  static constexpr float kStickDeadZone = 0.15f;
  static constexpr float kTriggerDeadZone = 0.05f;

  explicit WindowEvents(hv::World& world);

  // The window's size in its own coordinates (what mouse events count in) and in
  // drawable pixels (the frame); sets the services' screen size to the UI space.
  void setSize(glm::ivec2 window, glm::ivec2 drawable);
  glm::ivec2 windowSize() const { return window_; }
  glm::ivec2 drawableSize() const { return drawable_; }
  // A point in window coordinates (origin top left) in UI units (origin bottom left).
  glm::vec2 toUi(glm::vec2 windowPoint) const;

  WindowRequest handle(const SDL_Event& e);

  // Minimised, hidden or sent to the background: the loop stands still and the
  // sound is held until the window is back.
  bool paused() const { return minimised_ || hidden_ || background_; }

private:
  struct Pad {
    float axes[SDL_CONTROLLER_AXIS_MAX] = {};
    uint32_t buttons = 0;  // bit per SDL_GameControllerButton
  };

  void key(const SDL_KeyboardEvent& e, WindowRequest& out);
  void mouse(const SDL_Event& e);
  void finger(const SDL_TouchFingerEvent& e);
  void window(const SDL_WindowEvent& e, WindowRequest& out);
  void padButton(int button, bool down);
  void holdKey(hv::Key key, int source, bool down);
  bool anyPadHolds(int button) const;
  void updateAxes();
  void setAway(bool minimised, bool hidden, bool background);
  void letGoOfPointers();
  int fingerPointer(const SDL_TouchFingerEvent& e, bool claim);

  hv::World& world_;
  glm::ivec2 window_{1280, 720};
  glm::ivec2 drawable_{1280, 720};
  bool minimised_ = false, hidden_ = false, background_ = false;
  std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers_;  // to pointer ids
  std::map<SDL_JoystickID, Pad> pads_;
  std::map<hv::Key, std::set<int>> holders_;  // what holds each game key down
};

}  // namespace harvona
