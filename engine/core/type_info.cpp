/*
 * Looks up and calls reflected fields and methods by name, and keeps two process-wide name tables.
 * A TypeInfo links to its base, so lookups walk from the class itself up the chain. callMethod()
 * ties this together: it takes the target's type, finds the method, checks the argument against
 * the declared kind and only then makes the call, returning a mismatch as text instead of
 * throwing. Registry and Statics hold plain pointers they do not own, so whatever is registered
 * must outlive its entry.
 */
#include "engine/core/type_info.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/scene_object.h"

namespace hv {

const char* argKindName(ArgKind k) {
  switch (k) {
    case ArgKind::None: return "none";
    case ArgKind::Int: return "int";
    case ArgKind::Float: return "float";
    case ArgKind::String: return "string";
    case ArgKind::Object: return "object";
  }
  return "none";
}

// The search starts at the class itself, so a field declared again in a derived class hides the
// base's field of that name.
const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const auto& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::method(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const auto& m : t->methods)
      if (m.name == n) return &m;
  return nullptr;
}

// The chain is gathered from this class upwards and read backwards to put bases first. Nothing is
// merged: a name declared in both base and derived class is listed twice.
std::vector<const FieldInfo*> TypeInfo::allFields() const {
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
  std::vector<const FieldInfo*> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& f : (*it)->fields) out.push_back(&f);
  return out;
}

static bool argFits(ArgKind want, const MethodArg& arg) {
  switch (want) {
    case ArgKind::None: return std::holds_alternative<std::monostate>(arg);
    case ArgKind::Int: return std::holds_alternative<int>(arg);
    // An int also fits a float parameter; callMethod() converts it before the call, so 3 arrives
    // as 3.0f.
    case ArgKind::Float: return std::holds_alternative<float>(arg) || std::holds_alternative<int>(arg);
    case ArgKind::String: return std::holds_alternative<std::string>(arg);
    case ArgKind::Object: return std::holds_alternative<Ref<SceneObject>>(arg);
  }
  return false;
}

std::string callMethod(Object& target, std::string_view name, const MethodArg& arg) {
  const TypeInfo& type = target.type();
  const MethodInfo* m = type.method(name);
  if (!m) return type.name + " has no method '" + std::string(name) + "'";
  if (!argFits(m->arg, arg)) {
    const bool vowel = m->arg == ArgKind::Int || m->arg == ArgKind::Object;
    const std::string what = m->arg == ArgKind::None
                                 ? std::string("no argument")
                                 : std::string(vowel ? "an " : "a ") + argKindName(m->arg) + " argument";
    return type.name + "." + std::string(name) + " takes " + what;
  }
  if (m->arg == ArgKind::Float && std::holds_alternative<int>(arg))
    m->call(target, MethodArg(static_cast<float>(std::get<int>(arg))));
  else
    m->call(target, arg);
  return {};
}

Registry& Registry::global() {
  static Registry r;
  return r;
}

void Registry::add(const TypeInfo& type) {
  auto [it, added] = types_.emplace(type.name, &type);
  // A second class under a taken name would make scenes build the wrong one.
  if (!added && it->second != &type)
    throw std::logic_error("type name '" + type.name + "' is already registered by another class");
}

const TypeInfo* Registry::find(std::string_view name) const {
  auto it = types_.find(std::string(name));
  return it == types_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& [n, t] : types_) out.push_back(t);
  // The hash map has no defined order, so sorting by name keeps the listing stable.
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return out;
}

Statics& Statics::global() {
  static Statics s;
  return s;
}

// Unlike Registry::add, a second pointer under the same name replaces the first without an error.
void Statics::addInt(std::string name, int* value) { ints_[std::move(name)] = value; }

int* Statics::findInt(std::string_view name) const {
  auto it = ints_.find(std::string(name));
  return it == ints_.end() ? nullptr : it->second;
}

std::vector<std::string> Statics::names() const {
  std::vector<std::string> out;
  for (auto& [n, v] : ints_) out.push_back(n);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace hv
