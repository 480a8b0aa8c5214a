#include "engine/input/input.h"

namespace hv {

namespace {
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
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'a'));
  return std::nullopt;
}

const char* keyName(Key key) { return kNames[static_cast<size_t>(key)]; }

void Input::hold(Key k, bool down) { queued_.push_back({k, down, false}); }

void Input::tap(Key k) { queued_.push_back({k, true, true}); }

void Input::beginFrame() {
  previous_ = state_;
  for (Key k : releaseNext_) state_[idx(k)] = false;
  releaseNext_.clear();
  for (const auto& c : queued_) {
    state_[idx(c.key)] = c.down;
    if (c.tap) releaseNext_.push_back(c.key);
  }
  queued_.clear();
}

}  // namespace hv
