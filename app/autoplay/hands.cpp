/*
 * Turns the driver's decisions into key holds and screen taps on one world. It remembers which
 * keys it holds, so that only changes reach the input and everything can be let go at once.
 */
#include "app/autoplay/hands.h"

#include "engine/ui/button.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"

namespace harvona::autoplay {

void Hands::hold(hv::Key key, bool down) {
  bool& state = held_[static_cast<size_t>(key)];
  if (state == down) return;
  state = down;
  world_.input.hold(key, down);
}

void Hands::releaseAll() {
  // Going through hold() means only keys held by this object send a release.
  for (size_t k = 0; k < held_.size(); ++k) hold(static_cast<hv::Key>(k), false);
}

namespace {

// The object itself counts as within, so a handler on the button or on one of its children passes.
bool within(const hv::SceneObject* o, const hv::SceneObject* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

}  // namespace

bool Hands::tap(hv::SceneObject* button, std::string& why) {
  if (!button || !button->activeInHierarchy()) {
    why = "no button to press";
    return false;
  }
  auto* b = button->getComponent<hv::Button>();
  auto* rect = button->getComponent<hv::UiRect>();
  if (!b || !rect) {
    why = "'" + button->path() + "' is not an on-screen button";
    return false;
  }
  if (!b->canReceive()) {
    why = "'" + button->path() + "' cannot be pressed now";
    return false;
  }
  auto& ui = hv::UiSystem::of(world_);
  const hv::Rect r = rect->screenRect(ui.screen());
  // A rectangle at x 100 with width 40 is tapped at x 120.
  const glm::vec2 middle{r.x + r.w / 2, r.y + r.h / 2};
  // A finger reaches only what is on top there.
  const hv::UiHit hit = ui.hitTest(middle);
  if (!hit.handler || !within(&hit.handler->object(), button)) {
    why = "'" + button->path() + "' is covered" + (hit.target ? " by '" + hit.target->path() + "'" : "");
    return false;
  }
  ui.tap(middle);
  return true;
}

}  // namespace harvona::autoplay
