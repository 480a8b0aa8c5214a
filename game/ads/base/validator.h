#pragma once
// Adapter classes by their full dotted name ("Orvane.Adpater.Admob.AdmobBanner"),
// each with a way to create it without arguments: the ad layer finds its
// networks here, so a network whose adapters are not built in is simply absent.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/ref.h"

namespace harvona::Orvane::Base {

class Validator {
public:
  using Factory = std::function<std::unique_ptr<hv::Object>()>;

  // Makes a class known under `fullName`; false (nothing changed) when the name is taken.
  static bool Register(std::string fullName, Factory create);
  // Forgets a class; for tests and tools that stand in for a network for a while.
  static bool Unregister(std::string_view fullName);
  // How the class of that name is created; empty when none bears it.
  static Factory factory(std::string_view fullName);

  // Whether a class "<_namespace>.<_classname>" is known.
  static bool validateScript(std::string_view _namespace, std::string_view _classname);
  // A new object of "<_namespace>.<_classname>" as a T; null when no class bears
  // the name or it is no T.
  template <class T>
  static std::unique_ptr<T> validateScript(std::string_view _namespace, std::string_view _classname) {
    return as<T>(create(std::string(_namespace) + "." + std::string(_classname)));
  }
  // The same, by the class name alone.
  template <class T>
  static std::unique_ptr<T> validateScript(std::string_view _classname) {
    return as<T>(create(std::string(_classname)));
  }

private:
  static std::unique_ptr<hv::Object> create(const std::string& fullName);
  template <class T>
  static std::unique_ptr<T> as(std::unique_ptr<hv::Object> o) {
    if (auto* t = dynamic_cast<T*>(o.get())) {
      o.release();
      return std::unique_ptr<T>(t);
    }
    return nullptr;
  }
};

}  // namespace harvona::Orvane::Base
