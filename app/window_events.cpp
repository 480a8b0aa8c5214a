/*
 * Sends each SDL event through handle() to a small handler that updates the state kept here (held
 * keys, pads, fingers, three away flags) and then the world. Keys and pad buttons meet in
 * holdKey(), which passes on a change only when a game key gains its first holder or loses its
 * last. Mouse and finger positions are scaled by the UI size that setSize() stores in the
 * services, so the loop must call setSize() after a resize. Minimising, hiding and backgrounding
 * meet in setAway(), which acts only when paused() changes.
 */
#include "app/window_events.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_system.h"

namespace harvona {

namespace {

constexpr float kDesignWidth = 1280.0f;
constexpr float kDesignHeight = 720.0f;

// -1..1 with the middle cut out and the rest stretched back over the whole range.
float deadZoned(float v, float zone) {
  // The stretch avoids a jump at the zone's edge: with zone 0.15, v = -0.575 gives (0.575 - 0.15)
  // / 0.85 = 0.5, and copysign makes it -0.5.
  const float a = std::abs(v);
  if (a <= zone) return 0.0f;
  return std::copysign(std::min((a - zone) / (1.0f - zone), 1.0f), v);
}

// The raw range is lopsided: -32768 / 32767 falls just below -1 and is cut to it.
float axisValue(int16_t raw) { return std::max(static_cast<float>(raw) / 32767.0f, -1.0f); }

bool holds(uint32_t buttons, int button) { return (buttons >> button) & 1u; }

// Pad buttons as sources of a held key, apart from the keyboard's scancodes.
constexpr int kPadSource = 1 << 16;

// Gamepad buttons that stand for keys.
std::optional<hv::Key> padKey(int button) {
  // A and B are absent because padButton() turns them into the handbrake axis.
  switch (button) {
    case SDL_CONTROLLER_BUTTON_START:
    case SDL_CONTROLLER_BUTTON_BACK: return hv::Key::Escape;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return hv::Key::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return hv::Key::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return hv::Key::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return hv::Key::Right;
    default: return std::nullopt;
  }
}

}  // namespace

glm::ivec2 uiScreenSize(glm::ivec2 frame) {
  // A frame without area would make s zero or negative, so the design size stands in.
  if (frame.x < 1 || frame.y < 1) return {static_cast<int>(kDesignWidth), static_cast<int>(kDesignHeight)};
  // The tighter side sets the scale and the other gains units: 2400x1080 gives min(1.875, 1.5) =
  // 1.5 and a UI of 1600x720; 1024x768 gives 0.8 and 1280x960.
  const float s = std::min(frame.x / kDesignWidth, frame.y / kDesignHeight);
  return {std::max(1, static_cast<int>(std::lround(frame.x / s))), std::max(1, static_cast<int>(std::lround(frame.y / s)))};
}

std::optional<hv::Key> keyFromScancode(SDL_Scancode code) {
  using hv::Key;
  // Works by offset, so hv::Key must keep its letters, and Num1 to Num9, consecutive and in SDL's
  // order.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
  // The number row runs 1..9 then 0.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Num1) + (code - SDL_SCANCODE_1));
  switch (code) {
    case SDL_SCANCODE_0: return Key::Num0;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK: return Key::Escape;  // a phone's back key
    case SDL_SCANCODE_SPACE: return Key::Space;
    // Two positions may share a key: holdKey() tells them apart by scancode, so Enter stays down
    // until both are up.
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftControl;
    case SDL_SCANCODE_RCTRL: return Key::RightControl;
    default: return std::nullopt;
  }
}

// Keeps a reference, so the world must outlive this object.
WindowEvents::WindowEvents(hv::World& world) : world_(world) {}

void WindowEvents::setSize(glm::ivec2 window, glm::ivec2 drawable) {
  // A minimised window may report nothing; keep the last real size.
  if (window.x < 1 || window.y < 1) return;
  if (drawable.x < 1 || drawable.y < 1) drawable = window;
  window_ = window;
  drawable_ = drawable;
  const glm::ivec2 ui = uiScreenSize(drawable);
  world_.services.setScreenSize(ui.x, ui.y);
}

// In a 640x360 window with a 1280x720 UI, (320, 90) scales to (640, 180), still from the top left;
// hv::fromWindowPoint does the rest. The division holds because setSize() refuses a window side
// below 1.
glm::vec2 WindowEvents::toUi(glm::vec2 p) const {
  const glm::vec2 screen(world_.services.screenWidth(), world_.services.screenHeight());
  // Window coordinates differ from drawable pixels on high-density screens; the
  // UI spans the whole window either way.
  return hv::fromWindowPoint(p * screen / glm::vec2(window_), screen);
}

WindowRequest WindowEvents::handle(const SDL_Event& e) {
  WindowRequest out;
  switch (e.type) {
    case SDL_QUIT: world_.services.quit(); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: key(e.key, out); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: mouse(e); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: finger(e.tfinger); break;
    case SDL_WINDOWEVENT: window(e.window, out); break;
    // Both events of a pair may arrive; the second leaves paused() as it was, so setAway() does
    // nothing more.
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND: setAway(minimised_, hidden_, true); break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND: setAway(minimised_, hidden_, false); break;
    case SDL_CONTROLLERDEVICEADDED: out = {WindowAction::OpenGamepad, e.cdevice.which}; break;
    case SDL_CONTROLLERDEVICEREMOVED: {
      if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
        // The pad is erased before the checks, since anyPadHolds() and updateAxes() must see only
        // the pads that remain.
        const uint32_t held = it->second.buttons;
        pads_.erase(it);
        // What it held comes up, unless another pad holds it too.
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
          if (holds(held, b) && !anyPadHolds(b)) padButton(b, false);
        // Without this a stick held over at the moment of unplugging would go on steering.
        updateAxes();
      }
      out = {WindowAction::CloseGamepad, e.cdevice.which};
      break;
    }
    case SDL_CONTROLLERAXISMOTION:
      if (e.caxis.axis < SDL_CONTROLLER_AXIS_MAX) {
        // The first axis or button event creates the pad's entry, with all else at rest.
        pads_[e.caxis.which].axes[e.caxis.axis] = axisValue(e.caxis.value);
        updateAxes();
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const int b = e.cbutton.button;
      if (b < 0 || b >= SDL_CONTROLLER_BUTTON_MAX) break;
      // Read before the pad's bit changes. If two pads hold A and one lets go, the answer is true
      // before and after, and padButton() is not called.
      const bool before = anyPadHolds(b);
      Pad& pad = pads_[e.cbutton.which];
      if (e.type == SDL_CONTROLLERBUTTONDOWN)
        pad.buttons |= 1u << b;
      else
        pad.buttons &= ~(1u << b);
      if (anyPadHolds(b) != before) padButton(b, !before);
      break;
    }
    default: break;
  }
  return out;
}

void WindowEvents::key(const SDL_KeyboardEvent& e, WindowRequest& out) {
  const bool down = e.type == SDL_KEYDOWN;
  if (e.keysym.scancode == SDL_SCANCODE_F11) {
    // Repeats are left out, or holding F11 would flip the window back and forth.
    if (down && !e.repeat) out.action = WindowAction::ToggleFullscreen;
    return;
  }
  if (e.repeat) return;
  if (auto k = keyFromScancode(e.keysym.scancode)) holdKey(*k, e.keysym.scancode, down);
}

// Keys and pad buttons may stand for one game key: it is let go when the last
// of them is.
void WindowEvents::holdKey(hv::Key key, int source, bool down) {
  // A release whose press was never seen erases nothing and leaves the set empty both times, so
  // the input hears nothing of it.
  std::set<int>& by = holders_[key];
  const bool before = !by.empty();
  if (down)
    by.insert(source);
  else
    by.erase(source);
  if (!by.empty() != before) world_.input.hold(key, !by.empty());
}

void WindowEvents::mouse(const SDL_Event& e) {
  // Fingers come as finger events; their mouse copies would press twice.
  const Uint32 which = e.type == SDL_MOUSEMOTION ? e.motion.which : e.button.which;
  if (which == SDL_TOUCH_MOUSEID) return;
  hv::UiSystem& ui = hv::UiSystem::of(world_);
  if (e.type == SDL_MOUSEMOTION) {
    // Motion counts only while the button is down; there is no hover.
    if (ui.isDown(kMousePointer)) ui.pointerMove(toUi({float(e.motion.x), float(e.motion.y)}), kMousePointer);
    return;
  }
  if (e.button.button != SDL_BUTTON_LEFT) return;
  const glm::vec2 at = toUi({float(e.button.x), float(e.button.y)});
  if (e.type == SDL_MOUSEBUTTONDOWN)
    ui.pointerDown(at, kMousePointer);
  else
    ui.pointerUp(at, kMousePointer);
}

// Returns the finger's pointer id, or -1 for an unknown finger unless `claim` is set. Ids are
// reused: with 1 and 2 down, lifting 1 gives the next finger 1 again. The touch device is part of
// the key, as finger ids may repeat between devices.
int WindowEvents::fingerPointer(const SDL_TouchFingerEvent& e, bool claim) {
  const auto key = std::make_pair(e.touchId, e.fingerId);
  if (auto it = fingers_.find(key); it != fingers_.end()) return it->second;
  if (!claim) return -1;
  // The lowest id no other finger holds.
  int id = kMousePointer + 1;
  while (std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; })) ++id;
  fingers_[key] = id;
  return id;
}

void WindowEvents::finger(const SDL_TouchFingerEvent& e) {
  hv::UiSystem& ui = hv::UiSystem::of(world_);
  // Fractions need only the UI size: y = 0.25 on a 720-unit screen is (1 - 0.25) * 720 = 540 from
  // the bottom.
  const glm::vec2 screen(world_.services.screenWidth(), world_.services.screenHeight());
  // Finger positions are fractions of the window, y down.
  const glm::vec2 at{e.x * screen.x, (1.0f - e.y) * screen.y};
  const int id = fingerPointer(e, e.type == SDL_FINGERDOWN);
  if (id < 0) return;  // it went down before we were listening
  if (e.type == SDL_FINGERDOWN) {
    ui.pointerDown(at, id);
  } else if (e.type == SDL_FINGERMOTION) {
    ui.pointerMove(at, id);
  } else {
    ui.pointerUp(at, id);
    // Frees the id for the next finger, after the UI has had its release.
    fingers_.erase(std::make_pair(e.touchId, e.fingerId));
  }
}

void WindowEvents::window(const SDL_WindowEvent& e, WindowRequest& out) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    // Only a request: the loop measures the window and calls setSize().
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: out.action = WindowAction::SizeChanged; break;
    case SDL_WINDOWEVENT_MINIMIZED: setAway(true, hidden_, background_); break;
    // Not every desktop says "restored": a window drawn or focused is back too.
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_EXPOSED:
    // Clears the minimised flag alone; a hidden window stays paused until it is shown.
    case SDL_WINDOWEVENT_FOCUS_GAINED: setAway(false, hidden_, background_); break;
    case SDL_WINDOWEVENT_HIDDEN: setAway(minimised_, true, background_); break;
    case SDL_WINDOWEVENT_SHOWN: setAway(false, false, background_); break;
    // A release may land in another window: nothing may stay pressed meanwhile.
    case SDL_WINDOWEVENT_FOCUS_LOST: letGoOfPointers(); break;
    default: break;
  }
}

void WindowEvents::letGoOfPointers() {
  if (auto* ui = world_.system<hv::UiSystem>()) ui->cancelAll();
  // Fingers still touching lose their ids, so their later moves are ignored until they touch down
  // again.
  fingers_.clear();
}

// Takes all three flags, so callers pass the current value of those they don't change. A window
// minimised and then sent to the background stays paused until both flags clear, and the sound is
// switched once each way.
void WindowEvents::setAway(bool minimised, bool hidden, bool background) {
  const bool before = paused();
  minimised_ = minimised;
  hidden_ = hidden;
  background_ = background;
  if (paused() == before) return;
  if (paused()) letGoOfPointers();
  if (auto* audio = world_.system<hv::AudioSystem>()) audio->setSuspended(paused());
}

// Takes the state over all pads, so pads_ must be updated first: the handbrake is read from it
// again, and stays on while either A or B is held.
void WindowEvents::padButton(int button, bool down) {
  if (auto k = padKey(button)) holdKey(*k, kPadSource + button, down);
  if (button == SDL_CONTROLLER_BUTTON_A || button == SDL_CONTROLLER_BUTTON_B) {
    const bool held = anyPadHolds(SDL_CONTROLLER_BUTTON_A) || anyPadHolds(SDL_CONTROLLER_BUTTON_B);
    world_.input.setAxis(hv::Axis::Handbrake, held ? 1.0f : 0.0f);
  }
}

bool WindowEvents::anyPadHolds(int button) const {
  return std::any_of(pads_.begin(), pads_.end(), [button](const auto& p) { return holds(p.second.buttons, button); });
}

void WindowEvents::updateAxes() {
  // With several pads, per axis the one pushed furthest.
  auto strongest = [this](int axis) {
    // Compares sizes but keeps the sign: -0.8 beats 0.5. With no pads the result is 0, which
    // centres every axis.
    float v = 0.0f;
    for (auto& [id, pad] : pads_)
      if (std::abs(pad.axes[axis]) > std::abs(v)) v = pad.axes[axis];
    return v;
  };
  const float x = deadZoned(strongest(SDL_CONTROLLER_AXIS_LEFTX), kStickDeadZone);
  // The pad counts y downwards; forward is up.
  const float y = -deadZoned(strongest(SDL_CONTROLLER_AXIS_LEFTY), kStickDeadZone);
  hv::Input& in = world_.input;
  in.setAxis(hv::Axis::SteerX, x);
  in.setAxis(hv::Axis::MoveX, x);
  in.setAxis(hv::Axis::MoveY, y);
  in.setAxis(hv::Axis::Throttle, deadZoned(strongest(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), kTriggerDeadZone));
  in.setAxis(hv::Axis::Brake, deadZoned(strongest(SDL_CONTROLLER_AXIS_TRIGGERLEFT), kTriggerDeadZone));
}

}  // namespace harvona
