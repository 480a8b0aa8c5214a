#pragma once
// Pointer dispatch: which widget a screen point reaches, and the press, drag,
// release and click that follow.
//
// Points are screen pixels, origin bottom left, y up (as Rect; a window layer
// converts with fromWindowPoint). The screen size is the services' screen size.
//
// The target under a point is the topmost object that
//   - is active in the hierarchy and lies under an enabled Canvas;
//   - has a UiRect whose screen rectangle contains the point (rotation is not
//     taken into account);
//   - stops the pointer: one of its graphics (Image, RawImage, Text) is a raycast
//     target; an object without any graphic stops it when it carries a handler
//     (a bare Button or Scrollbar is hit by its rectangle).
// Topmost: the canvas with the higher sortingOrder (of the outermost canvas),
// then the later object in hierarchy order (children over their parent, later
// siblings over earlier ones, kept objects over the scene's). Both canvas render
// modes are hit in screen space.
// The events go to the first enabled PointerHandler on the target or its parents.
// A target without a handler still swallows the pointer, and so does a button
// that is not interactable (it gets the events and ignores them).
#include <map>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/pointer_events.h"

namespace hv {

struct UiHit {
  SceneObject* target = nullptr;  // the object that stopped the pointer
  Component* handler = nullptr;   // who gets the events; null when nobody takes them
};

UiHit uiHitTest(const World& world, glm::vec2 point, glm::vec2 screen);

// Lives with its world (a System), so presses never outlive their objects' scene.
class UiSystem : public System {
public:
  explicit UiSystem(World& world) : world_(world) {}
  // The world's UiSystem, added on first use.
  static UiSystem& of(World& world);

  UiHit hitTest(glm::vec2 point) const { return uiHitTest(world_, point, screen()); }
  // One pointer per id (fingers). Events are delivered at once, on the main loop.
  void pointerDown(glm::vec2 point, int pointerId = 0);
  void pointerMove(glm::vec2 point, int pointerId = 0);
  void pointerUp(glm::vec2 point, int pointerId = 0);
  // Down and up at one point.
  void tap(glm::vec2 point, int pointerId = 0);
  // Lets go of every pointer without a click (the window lost the pointer: focus
  // gone, minimised), so nothing stays held.
  void cancelAll();

  bool isDown(int pointerId = 0) const { return presses_.count(pointerId) > 0; }
  // The component that took this pointer's press, if it is still there.
  Component* pressed(int pointerId = 0) const;
  // Every component some pointer holds down now (each once).
  std::vector<Component*> held() const;
  glm::vec2 screen() const;

  void sceneUnloading(World&) override { presses_.clear(); }

private:
  struct Press {
    Ref<Component> handler;
    glm::vec2 at{0.0f};
  };
  PointerEvent event(int pointerId, glm::vec2 point, glm::vec2 pressAt) const;

  World& world_;
  std::map<int, Press> presses_;
};

}  // namespace hv
