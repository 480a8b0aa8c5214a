/*
 * Finds the widget under a point and delivers press, drag, release and click to it. uiHitTest
 * picks the topmost blocking object and its handler; pointerDown stores that handler in presses_
 * under the pointer's id, and later moves and the release use the stored entry instead of a new
 * hit test. Handlers may change the scene or call back in, so they are held by Ref and looked up
 * again before each event.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include <climits>

#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"

namespace hv {

namespace {

// The cast goes sideways from Component to PointerHandler, which are unrelated bases. A component
// disabled during a press gives null here too, so it stops receiving drags, the up and the click.
PointerHandler* handlerOf(Component& c) {
  if (!c.isActiveAndEnabled()) return nullptr;
  return dynamic_cast<PointerHandler*>(&c);
}

// The outermost canvas above (or on) the object, or null when it is not UI.
SceneObject* rootCanvas(SceneObject& o) {
  SceneObject* found = nullptr;
  // The walk continues past the first canvas found, so a nested canvas never decides the sorting
  // order.
  for (SceneObject* p = &o; p; p = p->parent())
    if (p->getComponent<Canvas>()) found = p;
  return found;
}

// Searches from the target up to and including stop, the root canvas object. On one object the
// first enabled handler in component order wins.
Component* handlerFor(SceneObject& target, SceneObject* stop) {
  for (SceneObject* o = &target; o; o = o->parent()) {
    for (auto& c : o->components())
      if (handlerOf(*c)) return c.get();
    if (o == stop) break;
  }
  return nullptr;
}

bool hasHandler(const SceneObject& o) {
  for (auto& c : o.components())
    if (handlerOf(*c)) return true;
  return false;
}

}  // namespace

UiHit uiHitTest(const World& world, glm::vec2 point, glm::vec2 screen) {
  SceneObject* best = nullptr;
  SceneObject* bestCanvas = nullptr;
  int bestOrder = INT_MIN;
  world.forEachObject(
      [&](SceneObject& o) {
        const UiRect* rect = o.getComponent<UiRect>();
        if (!rect) return;
        std::optional<bool> blocks = blocksPointer(o);
        // An object with a graphic follows that graphic's answer, even if it carries a handler;
        // only without an answer does having a handler decide.
        if (blocks ? !*blocks : !hasHandler(o)) return;
        SceneObject* canvasObject = rootCanvas(o);
        if (!canvasObject) return;
        const Canvas* canvas = canvasObject->getComponent<Canvas>();
        if (!canvas->isActiveAndEnabled()) return;
        // Visited in drawing order, so an equal order later on is on top.
        if (canvas->sortingOrder < bestOrder) return;
        if (!rect->screenRect(screen).contains(point)) return;
        best = &o;
        bestCanvas = canvasObject;
        bestOrder = canvas->sortingOrder;
      },
      false);
  if (!best) return {};
  return {best, handlerFor(*best, bestCanvas)};
}

UiSystem& UiSystem::of(World& world) {
  if (auto* s = world.system<UiSystem>()) return *s;
  return static_cast<UiSystem&>(world.addSystem(std::make_unique<UiSystem>(world)));
}

glm::vec2 UiSystem::screen() const {
  return {float(world_.services.screenWidth()), float(world_.services.screenHeight())};
}

PointerEvent UiSystem::event(int pointerId, glm::vec2 point, glm::vec2 pressAt) const {
  return PointerEvent{pointerId, point, pressAt, screen()};
}

std::vector<Component*> UiSystem::held() const {
  std::vector<Component*> out;
  // Two fingers on one component give two presses but a single entry.
  for (const auto& [id, press] : presses_)
    if (Component* c = press.handler.get(); c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  return out;
}

Component* UiSystem::pressed(int pointerId) const {
  auto it = presses_.find(pointerId);
  return it == presses_.end() ? nullptr : it->second.handler.get();
}

void UiSystem::pointerDown(glm::vec2 point, int pointerId) {
  if (isDown(pointerId)) pointerUp(point, pointerId);  // a lost up: finish the old press first
  UiHit hit = hitTest(point);
  // Stored before the handler runs, so isDown() is already true inside it. A press that hit
  // nothing is stored as well, with a null handler.
  presses_[pointerId] = Press{hit.handler, point};
  if (hit.handler)
    if (auto* h = handlerOf(*hit.handler)) h->pointerDown(event(pointerId, point, point));
}

void UiSystem::pointerMove(glm::vec2 point, int pointerId) {
  auto it = presses_.find(pointerId);
  // A pointer that is not down has no entry, so hovering sends nothing.
  if (it == presses_.end()) return;
  Component* c = it->second.handler.get();
  if (!c) return;
  if (auto* h = handlerOf(*c)) h->pointerDrag(event(pointerId, point, it->second.at));
}

void UiSystem::pointerUp(glm::vec2 point, int pointerId) {
  auto it = presses_.find(pointerId);
  if (it == presses_.end()) return;
  // Copied and erased before any handler runs, so a handler that starts or cancels presses finds
  // this one already finished.
  const Press press = it->second;
  presses_.erase(it);
  Component* c = press.handler.get();
  if (!c) return;
  const PointerEvent e = event(pointerId, point, press.at);
  if (auto* h = handlerOf(*c)) h->pointerUp(e);
  // The up handler may have hidden or destroyed things: look again.
  c = press.handler.get();
  // The handlers are compared, not the targets: going down on a button's label and up on its
  // background still clicks the button.
  if (!c || hitTest(point).handler != c) return;
  if (auto* h = handlerOf(*c)) h->pointerClick(e);
}

void UiSystem::cancelAll() {
  std::map<int, Press> presses;
  // Emptied before the calls, so a handler that presses again does not disturb this loop. No
  // current point is known here, so the up reports the place of the press.
  presses.swap(presses_);
  for (const auto& [id, press] : presses)
    if (Component* c = press.handler.get())
      if (auto* h = handlerOf(*c)) h->pointerUp(event(id, press.at, press.at));
}

void UiSystem::tap(glm::vec2 point, int pointerId) {
  pointerDown(point, pointerId);
  pointerUp(point, pointerId);
}

}  // namespace hv
