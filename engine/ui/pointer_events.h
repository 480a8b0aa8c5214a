#pragma once
// What a widget receives from the pointer (mouse or finger). Positions are screen
// pixels with the origin at the bottom left and y up, as in Rect; a window layer
// that counts y downwards converts with fromWindowPoint.
#include <glm/glm.hpp>

namespace hv {

struct PointerEvent {
  int pointerId = 0;
  glm::vec2 position{0.0f};       // where the pointer is now
  glm::vec2 pressPosition{0.0f};  // where it went down
  glm::vec2 screen{0.0f};         // screen size in pixels
};

// A component that takes pointer events. The pointer goes down on the topmost
// target; the event goes to the first handler on that object or its parents.
// That handler then gets the drags and the up wherever the pointer goes, and a
// click if the pointer comes up over it again.
class PointerHandler {
public:
  virtual ~PointerHandler() = default;
  virtual void pointerDown(const PointerEvent& e) {}
  virtual void pointerDrag(const PointerEvent& e) {}
  virtual void pointerUp(const PointerEvent& e) {}
  virtual void pointerClick(const PointerEvent& e) {}
};

// A window point (origin top left, y down) as a screen point.
inline glm::vec2 fromWindowPoint(glm::vec2 window, glm::vec2 screen) { return {window.x, screen.y - window.y}; }

}  // namespace hv
