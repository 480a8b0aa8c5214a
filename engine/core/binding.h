#pragma once
// A persistent call: a method by name on a component of a target object, with
// one argument, as scenes store it (button events, tween ends, scrollbar moves):
//   {"target": "Dialog", "component": "UIScript", "method": "Stars", "arg": 3}
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/type.h"

namespace hv {

// Why JSON is no argument for a method; callers word it for their readers.
enum class ArgFault { Shape, IntRange, FloatRange, NoObject };
struct MethodArgError : std::runtime_error {
  MethodArgError(ArgFault f, std::string p) : std::runtime_error("bad method argument"), fault(f), path(std::move(p)) {}
  ArgFault fault;
  std::string path;  // the object path that found nothing (NoObject)
};

// JSON as the argument of a method taking `kind`, by its shape: null is none, a
// whole number an int (a float for float methods), another number a float, a
// string the object at that path (`find`) for object methods, else text. Whether
// the result fits `kind` is left to the caller (argFits, callMethod).
MethodArg methodArgFromJson(const nlohmann::json& arg, ArgKind kind,
                            const std::function<SceneObject*(const std::string&)>& find);

struct Binding {
  Ref<SceneObject> target;
  std::string component;
  std::string method;
  MethodArg arg;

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
