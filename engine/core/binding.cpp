/*
 * Moves a persistent call between its JSON form and a Binding, and carries it out. Reading
 * resolves the target path, then the component on it, then the method on that, as each lookup
 * needs the one before; the method's declared argument kind then decides which JSON is accepted
 * and how it is converted. Calling keeps no component pointer: it finds the component again by
 * name each time. Writing and remapping treat the target and an object argument alike, since both
 * are references.
 */
#include "engine/core/binding.h"

#include "engine/core/json_record.h"
#include "engine/core/error_text.h"
#include "engine/core/guarded.h"
#include "engine/core/reflect.h"

namespace hv {

MethodArg methodArgFromJson(const nlohmann::json& a, ArgKind kind,
                            const std::function<SceneObject*(const std::string&)>& find) {
  if (a.is_null()) return std::monostate{};
  // An int method refuses a whole number that does not fit, instead of letting it fall through to
  // the float branch: 3000000000 throws IntRange here, while for a text method it would come out
  // as a float.
  if (a.is_number_integer() && kind == ArgKind::Int) {
    if (!fitsInt(a)) throw MethodArgError(ArgFault::IntRange, {});
    return a.get<int>();
  }
  // Float methods are kept out so that 3 reaches them as 3.0f and not as an int.
  if (a.is_number_integer() && kind != ArgKind::Float && fitsInt(a)) return a.get<int>();
  if (a.is_number()) {
    if (!fitsFloat(a)) throw MethodArgError(ArgFault::FloatRange, {});
    return a.get<float>();
  }
  if (a.is_string() && kind == ArgKind::Object) {
    const std::string& path = a.get_ref<const std::string&>();
    SceneObject* o = find(path);
    if (!o) throw MethodArgError(ArgFault::NoObject, path);
    return Ref<SceneObject>(o);
  }
  // Reached by a string for any kind but Object, even Int or Float; the caller has to check the
  // fit.
  if (a.is_string()) return a.get<std::string>();
  throw MethodArgError(ArgFault::Shape, {});
}

// The target may have been destroyed since the binding was read, so it is tested on every call.
// Errors come back by two ways: callMethod returns its own text, and an exception turns into
// "Component.method failed: reason".
std::string Binding::call() const {
  SceneObject* t = target.get();
  if (!t) return "the target object is gone";
  Component* c = t->getComponent(component);
  if (!c) return "'" + t->path() + "' has no " + component;
  std::string error;
  const auto failure = failureOf([&] { error = callMethod(*c, method, arg); });
  // Test `failure` itself, not its text: a throw that is no std::exception gives an empty reason,
  // and `error` is still empty then, which would read as success.
  return failure ? failedLine(component + "." + method, *failure) : error;
}

void Codec<Binding>::read(Binding& b, const nlohmann::json& j, RefContext& c) {
  static constexpr JsonRecordWording kWording{
      [](const std::string&) {
        return JsonRecordError("", "a binding is {\"target\", \"component\", \"method\"[, \"arg\"]}");
      },
      [](const std::string& where, const std::string& key) {
        return JsonRecordError(where, "unknown key '" + shownText(key) + "'");
      }};
  try {
    // Built only for the checks in its constructor. Once it has passed, `j` is known to be an
    // object with no key beyond these four.
    JsonRecord(j, "binding", {"target", "component", "method", "arg"}, kWording);
  } catch (const JsonRecordError& e) {
    throw FieldError(e.what());
  }
  // contains() must come before each [], because [] on a const JSON object may not be used with an
  // absent key.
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
  // A missing "arg" and an explicit null become the same value, which only methods without an
  // argument accept.
  const nlohmann::json arg = j.value("arg", nlohmann::json());
  // Stricter than methodArgFromJson: for an int method 3 passes and 3.0 does not, while a float
  // method takes both.
  const bool shaped = m->arg == ArgKind::None     ? arg.is_null()
                      : m->arg == ArgKind::Int    ? arg.is_number_integer()
                      : m->arg == ArgKind::Float  ? arg.is_number()
                                                  : arg.is_string();
  if (!shaped) throw FieldError("binding: " + b.component + "." + b.method + " takes " + argKindName(m->arg));
  try {
    b.arg = methodArgFromJson(arg, m->arg, [&](const std::string& p) { return c.resolveObject(p); });
  } catch (const MethodArgError& e) {
    if (e.fault == ArgFault::IntRange) throw FieldError("binding: arg: int out of range");
    if (e.fault == ArgFault::FloatRange) throw FieldError("binding: arg: number out of range of a float");
    // Only NoObject can arrive here: the shape check above has ruled out Shape, and the two range
    // faults are handled before.
    throw FieldError("binding: no object at '" + shownText(e.path) + "'");
  }
}

nlohmann::json Codec<Binding>::write(const Binding& b, RefContext& c) {
  nlohmann::json j;
  j["target"] = b.target ? nlohmann::json(c.pathOf(*b.target)) : nlohmann::json(nullptr);
  j["component"] = b.component;
  j["method"] = b.method;
  // The variant holds one alternative, so at most one of these tests writes "arg"; a binding
  // without an argument leaves the key out, which reads back as none.
  if (std::holds_alternative<int>(b.arg)) j["arg"] = std::get<int>(b.arg);
  if (std::holds_alternative<float>(b.arg)) j["arg"] = std::get<float>(b.arg);
  if (std::holds_alternative<std::string>(b.arg)) j["arg"] = std::get<std::string>(b.arg);
  if (const auto* o = std::get_if<Ref<SceneObject>>(&b.arg))
    j["arg"] = *o ? nlohmann::json(c.pathOf(**o)) : nlohmann::json(nullptr);
  return j;
}

// The copy still refers to the original objects, so both references are replaced; names and plain
// arguments stay as copied.
Binding Codec<Binding>::remap(const Binding& b, const RemapFn& f) {
  Binding out = b;
  out.target = remapValue(b.target, f);
  if (const auto* o = std::get_if<Ref<SceneObject>>(&b.arg)) out.arg = remapValue(*o, f);
  return out;
}

}  // namespace hv
