#pragma once
// A persistent call: a method by name on a component of a target object, with
// one argument, as scenes store it (button events, tween ends, scrollbar moves):
//   {"target": "Dialog", "component": "UIScript", "method": "Stars", "arg": 3}
#include <string>

#include "engine/core/reflect.h"

namespace hv {

struct Binding {
  Ref<SceneObject> target;
  std::string component;
  std::string method;
  MethodArg arg;
  Ref<SceneObject> objectArg;  // kept weak; MethodArg holds it only during the call

  // Calls the method; returns an error text, empty on success.
  std::string call() const;
};

template <>
struct Codec<Binding> {
  static constexpr const char* name = "binding";
  static void read(Binding& b, const nlohmann::json& j, RefContext& c);
  static nlohmann::json write(const Binding& b, RefContext& c);
  static Binding remap(const Binding& b, const RemapFn& f);
};

}  // namespace hv
