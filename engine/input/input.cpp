/*
 * Turns queued key and axis changes into one stable state per frame. Setters only append to
 * queues; beginFrame saves the old state, applies due releases, then replays the changes in order.
 * Down and up edges come from comparing the two states, so a change that would hide an edge is
 * carried into the next frame.
 */
#include "engine/input/input.h"

#include <cmath>

namespace hv {

namespace {
// Indexed by Key, so the order must match the enum; the assertion below checks only the count.
constexpr const char* kNames[] = {
    "Escape", "Space", "Enter", "Backspace", "Tab", "Up", "Down", "Left", "Right",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "LeftShift", "RightShift", "LeftControl", "RightControl"};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(Key::Count));
}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
  for (size_t i = 0; i < static_cast<size_t>(Key::Count); ++i)
    if (name == kNames[i]) return static_cast<Key>(i);
  // Common aliases.
  if (name == "UpArrow") return Key::Up;
  if (name == "DownArrow") return Key::Down;
  if (name == "LeftArrow") return Key::Left;
  if (name == "RightArrow") return Key::Right;
  if (name == "Return") return Key::Enter;
  if (name == "Back") return Key::Escape;
  // Relies on the letters being contiguous in Key: "c" gives A + 2, which is C.
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'a'));
  return std::nullopt;
}

const char* keyName(Key key) { return kNames[static_cast<size_t>(key)]; }

void Input::hold(Key k, bool down) { queued_.push_back({k, down, false}); }

void Input::tap(Key k) { queued_.push_back({k, true, true}); }

void Input::setAxis(Axis a, float value) { queuedAxes_.emplace_back(a, std::isfinite(value) ? value : 0.0f); }

void Input::beginFrame() {
  previous_ = state_;
  // Releases come before the new changes, so a press queued for this frame wins over the end of a
  // tap.
  for (Key k : releaseNext_) state_[idx(k)] = false;
  releaseNext_.clear();
  // What the last frame could not show comes first.
  std::vector<Change> changes = std::move(carried_);
  carried_.clear();
  changes.insert(changes.end(), queued_.begin(), queued_.end());
  queued_.clear();
  std::array<bool, kKeys> wentDown{}, wentUp{}, letGoNext{}, deferred{};
  for (const auto& c : changes) {
    const size_t i = idx(c.key);
    // For a key held last frame, the queue "up, down" shows up now and down next frame. Once one
    // change is deferred, later ones for that key follow, which keeps their order.
    if (deferred[i] || (c.down && wentUp[i] && previous_[i])) {
      // Held, let go and pressed again since the last frame: up in this frame,
      // the rest from the next.
      deferred[i] = true;
      carried_.push_back(c);
      continue;
    }
    if (c.down) {
      state_[i] = true;
      wentDown[i] = true;
      // The last press decides: a hold after a tap cancels the pending release.
      letGoNext[i] = c.tap;
    } else if (wentDown[i]) {
      letGoNext[i] = true;  // pressed and let go since the last frame: seen for this one
    } else {
      state_[i] = false;
      wentUp[i] = true;
    }
  }
  for (size_t i = 0; i < kKeys; ++i)
    if (letGoNext[i]) releaseNext_.push_back(static_cast<Key>(i));
  // With several values queued for one axis, the last one stays.
  for (const auto& [a, v] : queuedAxes_) axes_[static_cast<size_t>(a)] = v;
  queuedAxes_.clear();
}

}  // namespace hv
