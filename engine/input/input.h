#pragma once
// Keyboard and gamepad state per frame. Changes from the window or the automation
// driver are queued and take effect at the start of the next frame, so "down this
// frame" and "up this frame" are well defined. A key pressed and let go between
// two frames is still down for one frame.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hv {

enum class Key {
  Escape, Space, Enter, Backspace, Tab,
  Up, Down, Left, Right,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  LeftShift, RightShift, LeftControl, RightControl,
  Count
};

// Analog controls (a gamepad): SteerX and MoveX -1 left .. 1 right, MoveY -1 back
// .. 1 forward, Throttle, Brake and Handbrake 0..1.
enum class Axis { SteerX, Throttle, Brake, Handbrake, MoveX, MoveY, Count };

std::optional<Key> keyFromName(std::string_view name);
const char* keyName(Key key);

class Input {
public:
  bool getKey(Key k) const { return state_[idx(k)]; }
  bool getKeyDown(Key k) const { return state_[idx(k)] && !previous_[idx(k)]; }
  bool getKeyUp(Key k) const { return !state_[idx(k)] && previous_[idx(k)]; }
  // The back key of a phone is Escape here.
  bool backPressed() const { return getKeyDown(Key::Escape); }
  float axis(Axis a) const { return axes_[static_cast<size_t>(a)]; }
  // A full-screen overlay of the host (an ad) covers the game: on a phone it
  // takes the back key, so the game leaves it alone meanwhile.
  bool covered() const { return covered_; }
  void setCovered(bool on) { covered_ = on; }

  // Held state from the next frame on.
  void hold(Key k, bool down);
  // Down in the next frame, up in the one after.
  void tap(Key k);
  // The axis reads `value` from the next frame on; not a number reads 0.
  void setAxis(Axis a, float value);

  // Called by the world at the start of each frame.
  void beginFrame();

private:
  static size_t idx(Key k) { return static_cast<size_t>(k); }
  static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
  struct Change {
    Key key;
    bool down;
    bool tap;
  };
  bool covered_ = false;
  std::array<bool, kKeys> state_{};
  std::array<bool, kKeys> previous_{};
  std::vector<Change> queued_;
  std::vector<Key> releaseNext_;
  std::vector<Change> carried_;  // left for the next frame
  std::array<float, static_cast<size_t>(Axis::Count)> axes_{};
  std::vector<std::pair<Axis, float>> queuedAxes_;
};

}  // namespace hv
