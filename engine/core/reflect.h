/*
 * Turns C++ members into named, type-erased table entries. A Codec converts one value type to and
 * from JSON and throws FieldError for a value it refuses. TypeBuilder captures member pointers in
 * lambdas that call the matching codec, so code holding just an Object& can read, write, copy or
 * call a member. References to objects travel as paths through the RefContext, and copying passes
 * them through a RemapFn. The chained calls fill one TypeInfo, which build() hands over at the
 * end.
 */
#pragma once
// Building a class's type table. Beside each class:
//
//   const hv::TypeInfo& Splash::staticType() {
//     static const hv::TypeInfo info = hv::TypeBuilder<Splash>("Splash")
//         .field("time", &Splash::time)
//         .method("Close", &Splash::Close)
//         .build();
//     return info;
//   }
//
// and HV_TYPE(Splash, hv::Component) (engine/core/type.h) in the class body.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/error_text.h"
#include "engine/core/scene_object.h"
#include "engine/core/type.h"
#include "engine/core/type_info.h"

namespace hv {

// Whether a JSON number survives the conversion: a double beyond a float's range
// or an integer beyond an int's does not (the one is undefined, the other wraps).
inline bool fitsFloat(const nlohmann::json& j) {
  // The comparison is also false for NaN and infinity, so neither is accepted.
  return j.is_number() && std::fabs(j.get<double>()) <= std::numeric_limits<float>::max();
}
inline bool fitsInt(const nlohmann::json& j) {
  // Unsigned values are compared as uint64_t first. Read as int64_t, 18446744073709551615 would
  // turn into -1 and pass the range test below.
  if (j.is_number_unsigned()) return j.get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max());
  return j.is_number_integer() && j.get<int64_t>() >= std::numeric_limits<int>::min() &&
         j.get<int64_t>() <= std::numeric_limits<int>::max();
}

template <>
struct Codec<bool> {
  static constexpr const char* name = "bool";
  static void read(bool& v, const nlohmann::json& j, RefContext&) {
    if (!j.is_boolean()) throw FieldError("expected a bool");
    v = j.get<bool>();
  }
  static nlohmann::json write(const bool& v, RefContext&) { return v; }
};

template <>
struct Codec<int> {
  static constexpr const char* name = "int";
  static void read(int& v, const nlohmann::json& j, RefContext&) {
    // A number written with a fraction is refused even when it is whole: 3 is accepted, 3.0 is
    // not.
    if (!j.is_number_integer()) throw FieldError("expected an int");
    if (!fitsInt(j)) throw FieldError("int out of range");
    v = j.get<int>();
  }
  static nlohmann::json write(const int& v, RefContext&) { return v; }
};

template <>
struct Codec<float> {
  static constexpr const char* name = "float";
  static void read(float& v, const nlohmann::json& j, RefContext&) {
    // Integers are accepted here too, so 2 reads as 2.0f.
    if (!j.is_number()) throw FieldError("expected a number");
    if (!fitsFloat(j)) throw FieldError("number out of range of a float");
    v = j.get<float>();
  }
  static nlohmann::json write(const float& v, RefContext&) { return v; }
};

template <>
struct Codec<std::string> {
  static constexpr const char* name = "string";
  static void read(std::string& v, const nlohmann::json& j, RefContext&) {
    if (!j.is_string()) throw FieldError("expected a string");
    v = j.get<std::string>();
  }
  static nlohmann::json write(const std::string& v, RefContext&) { return v; }
};

// Shared by the vector codecs. The elements are stored one at a time, so a throw at [2] leaves [0]
// and [1] already changed in v; callers that must keep the old value read into a copy, as
// TypeBuilder::field() does.
template <int N>
struct VecCodec {
  template <class V>
  static void read(V& v, const nlohmann::json& j, RefContext&) {
    if (!j.is_array() || j.size() != N) throw FieldError("expected an array of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i) {
      if (!j[i].is_number()) throw FieldError("expected an array of " + std::to_string(N) + " numbers");
      if (!fitsFloat(j[i])) throw FieldError("[" + std::to_string(i) + "]: number out of range of a float");
      v[i] = j[i].get<float>();
    }
  }
  template <class V>
  static nlohmann::json write(const V& v, RefContext&) {
    nlohmann::json a = nlohmann::json::array();
    for (int i = 0; i < N; ++i) a.push_back(v[i]);
    return a;
  }
};

template <>
struct Codec<glm::vec2> : VecCodec<2> {
  static constexpr const char* name = "vec2";
};
template <>
struct Codec<glm::vec3> : VecCodec<3> {
  static constexpr const char* name = "vec3";
};
template <>
struct Codec<glm::vec4> : VecCodec<4> {
  static constexpr const char* name = "vec4";
};

// Enums are stored as their integer value, so renumbering the enumerators changes the meaning of
// data already written.
template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr const char* name = "int";
  static void read(E& v, const nlohmann::json& j, RefContext& c) {
    int i = 0;
    Codec<int>::read(i, j, c);
    v = static_cast<E>(i);
  }
  static nlohmann::json write(const E& v, RefContext&) { return static_cast<int>(v); }
};

template <>
struct Codec<Ref<SceneObject>> {
  static constexpr const char* name = "object";
  static void read(Ref<SceneObject>& v, const nlohmann::json& j, RefContext& c) {
    if (j.is_null()) {
      // Null is a valid value that clears the reference, unlike a path that resolves to nothing,
      // which is an error.
      v.reset();
      return;
    }
    if (!j.is_string()) throw FieldError("expected an object path or null");
    SceneObject* o = c.resolveObject(j.get<std::string>());
    if (!o) throw FieldError("no object at '" + shownText(j.get<std::string>()) + "'");
    v = o;
  }
  static nlohmann::json write(const Ref<SceneObject>& v, RefContext& c) {
    // A Ref whose target has been destroyed tests false, so it is written as null just like an
    // empty one.
    return v ? nlohmann::json(c.pathOf(*v)) : nlohmann::json(nullptr);
  }
  static Ref<SceneObject> remap(const Ref<SceneObject>& v, const RemapFn& f) { return v ? f(v.get()) : nullptr; }
};

// A reference to a component is written as the path of its object.
template <class C>
struct Codec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static constexpr const char* name = "component";
  static void read(Ref<C>& v, const nlohmann::json& j, RefContext& c) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    if (!j.is_string()) throw FieldError("expected an object path or null");
    SceneObject* o = c.resolveObject(j.get<std::string>());
    if (!o) throw FieldError("no object at '" + shownText(j.get<std::string>()) + "'");
    // The path names just the object, so the component is looked up by type. When an object holds
    // several that match, the lookup decides which one the reference gets.
    C* comp = o->getComponent<C>();
    if (!comp) throw FieldError("object '" + j.get<std::string>() + "' has no " + C::staticType().name);
    v = comp;
  }
  static nlohmann::json write(const Ref<C>& v, RefContext& c) {
    return v ? nlohmann::json(c.pathOf(v->object())) : nlohmann::json(nullptr);
  }
  // Finds the counterpart of a component in a copied object by position: if v is component 2 of
  // the source object, the result is component 2 of the mapped one. The static_cast relies on both
  // lists having the same types in the same order. f must return an object here, since its result
  // is used without a null test.
  static Ref<C> remap(const Ref<C>& v, const RemapFn& f) {
    if (!v) return nullptr;
    SceneObject* mapped = f(&v->object());
    // When f maps the object to itself there is no copy to look in, and the reference stays as it
    // is.
    if (mapped == &v->object()) return v;
    // The copy has the same components in the same order.
    const auto& src = v->object().components();
    const auto& dst = mapped->components();
    for (size_t i = 0; i < src.size() && i < dst.size(); ++i)
      if (src[i].get() == v.get()) return static_cast<C*>(dst[i].get());
    return nullptr;
  }
};

template <class T>
struct Codec<std::vector<T>> {
  // The readable name, such as "int[]" for a vector of int. codecName() prefers it to the plain
  // name. A nested vector takes the inner codec's name, so a vector of int vectors reads
  // "array[]".
  static inline const std::string nameStr = std::string(Codec<T>::name) + "[]";
  static constexpr const char* name = "array";
  static void read(std::vector<T>& v, const nlohmann::json& j, RefContext& c) {
    if (!j.is_array()) throw FieldError("expected an array");
    // Elements are decoded into a separate vector, so v is untouched when one of them is refused.
    std::vector<T> out(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        Codec<T>::read(out[i], j[i], c);
      } catch (const FieldError& e) {
        // Each level puts its index in front, so a bad second number in the fifth vec3 is reported
        // as "[4]: [1]: ..." and can be found in nested data.
        throw FieldError("[" + std::to_string(i) + "]: " + e.what());
      }
    }
    v = std::move(out);
  }
  static nlohmann::json write(const std::vector<T>& v, RefContext& c) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto& e : v) a.push_back(Codec<T>::write(e, c));
    return a;
  }
};

template <class T>
T remapValue(const T& v, const RemapFn& f) {
  // Just the codecs that define remap() take part, which here are the two Ref codecs; other values
  // are copied unchanged.
  if constexpr (requires { Codec<T>::remap(v, f); }) {
    return Codec<T>::remap(v, f);
  } else {
    return v;
  }
}

// Chosen over the general overload for vectors. Without it a vector of Refs would be copied as it
// is, since the vector codec has no remap(), and its elements would keep pointing at the source's
// objects.
template <class T>
std::vector<T> remapValue(const std::vector<T>& v, const RemapFn& f) {
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& e : v) out.push_back(remapValue(e, f));
  return out;
}

template <class T>
std::string codecName() {
  if constexpr (requires { Codec<T>::nameStr; })
    return Codec<T>::nameStr;
  else
    return Codec<T>::name;
}

template <class T>
class TypeBuilder {
public:
  explicit TypeBuilder(std::string name) {
    info_.name = std::move(name);
    // Object is the root and has no Super. For other classes the call to the base's staticType()
    // also makes sure the base table exists before this one refers to it.
    if constexpr (!std::is_same_v<T, Object>) info_.base = &T::Super::staticType();
    // Abstract classes and those without a default constructor get no factory;
    // SceneObject::addComponent() refuses such types.
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      info_.factory = [] { return std::unique_ptr<Object>(new T()); };
    // The type of &T::onUpdate names the class that declares the function. If T merely inherits it
    // from Component, the type is void (Component::*)() and the hook stays false; an override in T
    // or in a class between the two gives another type and sets it. The hook must not be
    // overloaded in T, or its address is ambiguous.
    if constexpr (std::is_base_of_v<Component, T>) {
      info_.hooks.update = !std::is_same_v<decltype(&T::onUpdate), void (Component::*)()>;
      info_.hooks.lateUpdate = !std::is_same_v<decltype(&T::onLateUpdate), void (Component::*)()>;
      info_.hooks.fixedUpdate = !std::is_same_v<decltype(&T::onFixedUpdate), void (Component::*)()>;
    }
  }

  template <class V>
  TypeBuilder& field(std::string name, V T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = codecName<V>();
    // The static_cast here and in the other lambdas is unchecked: the object passed in must be a T
    // or derive from it.
    f.read = [member](Object& o, const nlohmann::json& j, RefContext& c) {
      // Read into a copy: a value refused half-way (a vector's third number) leaves the field whole.
      V v = static_cast<T&>(o).*member;
      Codec<V>::read(v, j, c);
      static_cast<T&>(o).*member = std::move(v);
    };
    f.write = [member](const Object& o, RefContext& c) { return Codec<V>::write(static_cast<const T&>(o).*member, c); };
    // Reads straight from one object into the other without JSON. References pass through remap,
    // so a copied tree can point at its own objects instead of the source's.
    f.copy = [member](const Object& src, Object& dst, const RemapFn& remap) {
      static_cast<T&>(dst).*member = remapValue(static_cast<const T&>(src).*member, remap);
    };
    // Set for direct members alone; property() does not set it, since its value is reached through
    // calls.
    f.plainMember = true;
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A value behind a getter and a setter; copied through them too.
  template <class V>
  TypeBuilder& property(std::string name, V (T::*getter)() const, void (T::*setter)(V)) {
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = codecName<std::decay_t<V>>();
    f.read = [setter](Object& o, const nlohmann::json& j, RefContext& c) {
      // Decoding finishes before the setter is called, so a refused value never reaches the
      // setter. It starts from a default value, not from the object's current one.
      std::decay_t<V> v{};
      Codec<std::decay_t<V>>::read(v, j, c);
      (static_cast<T&>(o).*setter)(v);
    };
    f.write = [getter](const Object& o, RefContext& c) {
      return Codec<std::decay_t<V>>::write((static_cast<const T&>(o).*getter)(), c);
    };
    // The setter runs on the destination, so whatever it does besides storing the value happens in
    // the copy as well.
    f.copy = [getter, setter](const Object& src, Object& dst, const RemapFn& remap) {
      (static_cast<T&>(dst).*setter)(remapValue((static_cast<const T&>(src).*getter)(), remap));
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // The overloads pick the ArgKind from the signature of fn and wrap it in one common call shape.
  // The caller has to pass an argument of the recorded kind, because each wrapper extracts exactly
  // that type with std::get.
  TypeBuilder& method(std::string name, void (T::*fn)()) {
    return add(std::move(name), ArgKind::None, [fn](Object& o, const MethodArg&) { (static_cast<T&>(o).*fn)(); });
  }
  TypeBuilder& method(std::string name, void (T::*fn)(int)) {
    return add(std::move(name), ArgKind::Int,
               [fn](Object& o, const MethodArg& a) { (static_cast<T&>(o).*fn)(std::get<int>(a)); });
  }
  TypeBuilder& method(std::string name, void (T::*fn)(float)) {
    return add(std::move(name), ArgKind::Float,
               [fn](Object& o, const MethodArg& a) { (static_cast<T&>(o).*fn)(std::get<float>(a)); });
  }
  TypeBuilder& method(std::string name, void (T::*fn)(const std::string&)) {
    return add(std::move(name), ArgKind::String,
               [fn](Object& o, const MethodArg& a) { (static_cast<T&>(o).*fn)(std::get<std::string>(a)); });
  }
  TypeBuilder& method(std::string name, void (T::*fn)(SceneObject*)) {
    // The argument is held as a Ref, so if its object has been destroyed before the call, fn
    // receives a null pointer.
    return add(std::move(name), ArgKind::Object,
               [fn](Object& o, const MethodArg& a) { (static_cast<T&>(o).*fn)(std::get<Ref<SceneObject>>(a).get()); });
  }

  // Moves the table out, so the builder is spent afterwards; call it last and once.
  TypeInfo build() { return std::move(info_); }

private:
  TypeBuilder& add(std::string name, ArgKind kind, std::function<void(Object&, const MethodArg&)> call) {
    info_.methods.push_back(MethodInfo{std::move(name), kind, std::move(call)});
    return *this;
  }

  TypeInfo info_;
};

}  // namespace hv
