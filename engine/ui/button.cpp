/*
 * Passes a click, press or release on to the methods the scene has bound to it, one after another
 * in list order, and logs the bindings that fail.
 */
#include "engine/ui/button.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace hv {

bool Button::fire(const std::vector<Binding>& bindings, const char* event) {
  if (!canReceive()) return false;
  // Copied: a handler may change the list (or destroy this button).
  auto calls = bindings;
  // Taken before the calls for the same reason: from the first handler on, no member of this
  // button may be touched.
  std::string where = object().path();
  for (const auto& b : calls) {
    std::string error = b.call();
    if (!error.empty()) logError(Module::Ui, "button '" + where + "' " + event + ": " + error);
  }
  // True means the button took the event, even if its list was empty or a binding failed.
  return true;
}

bool Button::click() { return fire(onClick, "onClick"); }
bool Button::press() { return fire(onPress, "onPress"); }
bool Button::release() { return fire(onRelease, "onRelease"); }

const TypeInfo& Button::staticType() {
  static const TypeInfo info = TypeBuilder<Button>("Button")
                                   .field("interactable", &Button::interactable)
                                   .field("onClick", &Button::onClick)
                                   .field("onPress", &Button::onPress)
                                   .field("onRelease", &Button::onRelease)
                                   .build();
  return info;
}

}  // namespace hv
