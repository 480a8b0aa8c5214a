/*
 * Maps full dotted class names to factories in one function-local static table, built on first
 * use, so a registration made during static initialisation already finds it constructed.
 */
#include "game/ads/base/validator.h"

#include <unordered_map>

namespace harvona::Orvane::Base {

namespace {

std::unordered_map<std::string, Validator::Factory>& classes() {
  static std::unordered_map<std::string, Validator::Factory> c;
  return c;
}

}  // namespace

bool Validator::Register(std::string fullName, Factory create) {
  // An empty factory is refused here because create calls whatever it finds without testing it.
  if (!create) return false;
  return classes().emplace(std::move(fullName), std::move(create)).second;
}

bool Validator::Unregister(std::string_view fullName) { return classes().erase(std::string(fullName)) > 0; }

Validator::Factory Validator::factory(std::string_view fullName) {
  auto it = classes().find(std::string(fullName));
  return it == classes().end() ? Factory() : it->second;
}

bool Validator::validateScript(std::string_view _namespace, std::string_view _classname) {
  return classes().contains(std::string(_namespace) + "." + std::string(_classname));
}

std::unique_ptr<hv::Object> Validator::create(const std::string& fullName) {
  auto it = classes().find(fullName);
  // Null for an unknown name, which as<T> passes on as null.
  return it == classes().end() ? nullptr : it->second();
}

}  // namespace harvona::Orvane::Base
