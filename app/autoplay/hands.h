#pragma once
// What the built-in driver may do to the game: hold keys and tap what shows on
// the screen, nothing else. Every action goes through the same input paths a
// player's keyboard and finger take.
#include <array>
#include <string>

#include "engine/core/world.h"
#include "engine/input/input.h"

namespace harvona::autoplay {

class Hands {
public:
  explicit Hands(hv::World& world) : world_(world) {}

  // Holds or lets go; repeating the same state queues nothing.
  void hold(hv::Key key, bool down);
  void releaseAll();
  bool held(hv::Key key) const { return held_[static_cast<size_t>(key)]; }

  // Taps the middle of the button's rectangle, as a finger would; false (and
  // `why` says so) when the button is not on the screen or something covers it.
  bool tap(hv::SceneObject* button, std::string& why);

private:
  hv::World& world_;
  std::array<bool, static_cast<size_t>(hv::Key::Count)> held_{};
};

}  // namespace harvona::autoplay
