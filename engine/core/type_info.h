#pragma once
// Run-time type descriptions: name, factory, fields by name (for scene files and
// tools) and methods callable by name (buttons, animation events, delayed calls).
// Each class fills its own table beside its definition (see reflect.h).
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/ref.h"

namespace hv {

class SceneObject;
struct TypeInfo;

// Thrown by field codecs; the loader adds file, object path and field name.
struct FieldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What field codecs need to turn object paths into references and back.
class RefContext {
public:
  virtual ~RefContext() = default;
  virtual SceneObject* resolveObject(std::string_view path) = 0;
  virtual std::string pathOf(const SceneObject& object) = 0;
};

// Maps objects of a copied tree to their copies; anything else maps to itself.
using RemapFn = std::function<SceneObject*(SceneObject*)>;

struct FieldInfo {
  std::string name;
  std::string typeName;
  std::function<void(Object&, const nlohmann::json&, RefContext&)> read;
  std::function<nlohmann::json(const Object&, RefContext&)> write;
  std::function<void(const Object&, Object&, const RemapFn&)> copy;
  // A data member that `read` only assigns: copying it from an object read from
  // the same value gives what reading would (a property's setter may do more).
  bool plainMember = false;
};

enum class ArgKind { None, Int, Float, String, Object };
const char* argKindName(ArgKind k);

// An object argument is held weak: a stored call never keeps a destroyed object.
using MethodArg = std::variant<std::monostate, int, float, std::string, Ref<SceneObject>>;

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Object&, const MethodArg&)> call;
};

// Per-frame hooks a component class overrides; classes that don't are kept out of
// the per-frame lists altogether.
struct UpdateHooks {
  bool update = false;
  bool lateUpdate = false;
  bool fixedUpdate = false;
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  std::function<std::unique_ptr<Object>()> factory;  // empty for abstract classes
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  UpdateHooks hooks;

  bool isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
      if (t == &other) return true;
    return false;
  }
  // Both look through the base classes too.
  const FieldInfo* field(std::string_view name) const;
  const MethodInfo* method(std::string_view name) const;
  // Every field of this class and its bases, bases first.
  std::vector<const FieldInfo*> allFields() const;
};

// Calls a method by name; returns an error text, empty on success.
std::string callMethod(Object& target, std::string_view method, const MethodArg& arg);

// Name -> type, for scene files, the driver and class lookup by name.
class Registry {
public:
  static Registry& global();
  // The same type again is a no-op; a different type under a taken name throws
  // std::logic_error and the first stays.
  void add(const TypeInfo& type);
  const TypeInfo* find(std::string_view name) const;
  std::vector<const TypeInfo*> all() const;

private:
  std::unordered_map<std::string, const TypeInfo*> types_;
};

// Plain static values that tools may read and set by "Class.field".
class Statics {
public:
  static Statics& global();
  void addInt(std::string name, int* value);
  int* findInt(std::string_view name) const;
  std::vector<std::string> names() const;

private:
  std::unordered_map<std::string, int*> ints_;
};

}  // namespace hv
