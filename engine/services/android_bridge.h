#pragma once
// Calls into Android classes by name, as far as the game needs them (the share
// intent): a class, a new object by its no-argument constructor, static fields,
// and calls with string, int, bool or object arguments.
//
//   AndroidBridge& a = world().services.android();
//   AndroidRef intentClass = a.findClass("android.content.Intent");
//   AndroidRef intent = a.newObject("android.content.Intent");
//   a.call(intent, "setAction", {a.getStatic(intentClass, "ACTION_SEND")});
//   a.call(intent, "putExtra", {a.getStatic(intentClass, "EXTRA_TEXT"), body});
//   AndroidRef activity = a.getStaticObject(a.findClass(kAndroidPlayerClass), "currentActivity");
//   a.call(activity, "startActivity", {intent});
//
// Off Android the stand-ins of android_standins.h answer. Nothing here throws:
// a call the bridge cannot make logs a warning and returns nothing.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hv {

// The engine's own Android activity class; its static "currentActivity" is the
// running activity.
inline constexpr const char* kAndroidPlayerClass = "org.harvona.engine.Player";

// A class or object held by a bridge; empty (id 0) when a lookup failed.
struct AndroidRef {
  int id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(AndroidRef, AndroidRef) = default;
};

// One argument or result: nothing (void, null), a string, an int, a bool or an object.
struct AndroidValue {
  std::variant<std::monostate, std::string, int, bool, AndroidRef> v;

  AndroidValue() = default;
  AndroidValue(std::string s) : v(std::move(s)) {}
  AndroidValue(const char* s) : v(std::string(s)) {}
  AndroidValue(int i) : v(i) {}
  AndroidValue(bool b) : v(b) {}
  AndroidValue(AndroidRef r) : v(r) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(v); }
  const std::string* string() const { return std::get_if<std::string>(&v); }
  AndroidRef object() const {
    const AndroidRef* r = std::get_if<AndroidRef>(&v);
    return r ? *r : AndroidRef{};
  }
  friend bool operator==(const AndroidValue&, const AndroidValue&) = default;
};

class AndroidBridge {
public:
  virtual ~AndroidBridge() = default;

  virtual AndroidRef findClass(std::string_view name) = 0;
  // An object made by the class's constructor without arguments.
  virtual AndroidRef newObject(std::string_view className) = 0;
  virtual AndroidValue getStatic(AndroidRef cls, std::string_view field) = 0;
  // A method of an object, or a static method when `target` is a class.
  virtual AndroidValue call(AndroidRef target, std::string_view method, const std::vector<AndroidValue>& args) = 0;

  // The field as a string, "" when it is not one.
  std::string getStaticString(AndroidRef cls, std::string_view field) {
    AndroidValue v = getStatic(cls, field);
    return v.string() ? *v.string() : std::string();
  }
  AndroidRef getStaticObject(AndroidRef cls, std::string_view field) { return getStatic(cls, field).object(); }
};

}  // namespace hv
