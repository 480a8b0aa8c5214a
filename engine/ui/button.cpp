#include "engine/ui/button.h"

#include "engine/core/guarded.h"
#include "engine/core/log.h"

namespace hv {

std::string Binding::call() const {
  SceneObject* t = target.get();
  if (!t) return "the target object is gone";
  Component* c = t->getComponent(component);
  if (!c) return "'" + t->path() + "' has no " + component;
  std::string error;
  const auto failure = failureOf([&] {
    error = std::holds_alternative<SceneObject*>(arg) ? callMethod(*c, method, MethodArg(objectArg.get()))
                                                      : callMethod(*c, method, arg);
  });
  return failure ? failedLine(component + "." + method, *failure) : error;
}

void Codec<Binding>::read(Binding& b, const nlohmann::json& j, RefContext& c) {
  if (!j.is_object()) throw FieldError("a binding is {\"target\", \"component\", \"method\"[, \"arg\"]}");
  for (auto& [k, v] : j.items())
    if (k != "target" && k != "component" && k != "method" && k != "arg")
      throw FieldError("binding: unknown key '" + shownText(k) + "'");
  if (!j.contains("target") || !j["target"].is_string() || !j.contains("component") || !j["component"].is_string() ||
      !j.contains("method") || !j["method"].is_string())
    throw FieldError("a binding needs \"target\", \"component\" and \"method\" strings");
  std::string path = j["target"].get<std::string>();
  SceneObject* target = c.resolveObject(path);
  if (!target) throw FieldError("binding: no object at '" + shownText(path) + "'");
  b.target = target;
  b.component = j["component"].get<std::string>();
  b.method = j["method"].get<std::string>();
  Component* comp = target->getComponent(b.component);
  if (!comp) throw FieldError("binding: '" + shownText(path) + "' has no component " + shownText(b.component));
  const MethodInfo* m = comp->type().method(b.method);
  if (!m) throw FieldError("binding: " + b.component + " has no method '" + shownText(b.method) + "'");
  const nlohmann::json arg = j.value("arg", nlohmann::json());
  auto wrong = [&] { return FieldError("binding: " + b.component + "." + b.method + " takes " + argKindName(m->arg)); };
  switch (m->arg) {
    case ArgKind::None:
      if (!arg.is_null()) throw wrong();
      b.arg = std::monostate{};
      break;
    case ArgKind::Int:
      if (!arg.is_number_integer()) throw wrong();
      if (!fitsInt(arg)) throw FieldError("binding: arg: int out of range");
      b.arg = arg.get<int>();
      break;
    case ArgKind::Float:
      if (!arg.is_number()) throw wrong();
      if (!fitsFloat(arg)) throw FieldError("binding: arg: number out of range of a float");
      b.arg = arg.get<float>();
      break;
    case ArgKind::String:
      if (!arg.is_string()) throw wrong();
      b.arg = arg.get<std::string>();
      break;
    case ArgKind::Object: {
      if (!arg.is_string()) throw wrong();
      SceneObject* o = c.resolveObject(arg.get<std::string>());
      if (!o) throw FieldError("binding: no object at '" + shownText(arg.get<std::string>()) + "'");
      b.objectArg = o;
      b.arg = static_cast<SceneObject*>(nullptr);
      break;
    }
  }
}

nlohmann::json Codec<Binding>::write(const Binding& b, RefContext& c) {
  nlohmann::json j;
  j["target"] = b.target ? nlohmann::json(c.pathOf(*b.target)) : nlohmann::json(nullptr);
  j["component"] = b.component;
  j["method"] = b.method;
  if (std::holds_alternative<int>(b.arg)) j["arg"] = std::get<int>(b.arg);
  if (std::holds_alternative<float>(b.arg)) j["arg"] = std::get<float>(b.arg);
  if (std::holds_alternative<std::string>(b.arg)) j["arg"] = std::get<std::string>(b.arg);
  if (std::holds_alternative<SceneObject*>(b.arg))
    j["arg"] = b.objectArg ? nlohmann::json(c.pathOf(*b.objectArg)) : nlohmann::json(nullptr);
  return j;
}

Binding Codec<Binding>::remap(const Binding& b, const RemapFn& f) {
  Binding out = b;
  out.target = remapValue(b.target, f);
  out.objectArg = remapValue(b.objectArg, f);
  return out;
}

bool Button::fire(const std::vector<Binding>& bindings, const char* event) {
  if (!canReceive()) return false;
  // Copied: a handler may change the list (or destroy this button).
  auto calls = bindings;
  std::string where = object().path();
  for (const auto& b : calls) {
    std::string error = b.call();
    if (!error.empty()) logError(Module::Ui, "button '" + where + "' " + event + ": " + error);
  }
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
