#pragma once
// A clickable widget. Each of its events calls methods by name on components of
// other objects, as the scene wires them (the pointer reaches it through
// UiSystem: down = press, up = release, up over it again = click):
//   "onClick": [{"target": "Splash", "component": "Splash", "method": "Close"}]
//   "onClick": [{"target": "Dialog", "component": "UIScript", "method": "Stars", "arg": 3}]
#include <string>
#include <vector>

#include "engine/core/binding.h"
#include "engine/core/type.h"
#include "engine/ui/pointer_events.h"

namespace hv {

class Button : public Component, public PointerHandler {
  HV_TYPE(Button, Component)
public:
  bool interactable = true;
  std::vector<Binding> onClick;
  std::vector<Binding> onPress;
  std::vector<Binding> onRelease;

  // False (nothing called) when the button is inactive, disabled or not interactable.
  bool canReceive() const { return interactable && isActiveAndEnabled(); }
  bool click();
  bool press();
  bool release();

  void pointerDown(const PointerEvent&) override { press(); }
  void pointerUp(const PointerEvent&) override { release(); }
  void pointerClick(const PointerEvent&) override { click(); }

private:
  bool fire(const std::vector<Binding>& bindings, const char* event);
};

}  // namespace hv
