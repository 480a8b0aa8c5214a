#pragma once
// Drives an object's animation from named boolean parameters. The parameters a
// controller has are declared in the scene; setting an undeclared one is a
// content fault, logged as a warning and otherwise ignored.
#include <string>
#include <vector>

#include "engine/core/reflect.h"

namespace hv {

class AnimationController : public Component {
  HV_TYPE(AnimationController, Component)
public:
  std::vector<std::string> bools;  // declared parameter names

  void setBool(const std::string& name, bool value);
  bool getBool(const std::string& name) const;
  bool hasParameter(const std::string& name) const;
  const std::vector<char>& values() const { return values_; }

private:
  int indexOf(const std::string& name) const;
  std::vector<char> values_;  // parallel to `bools`
};

}  // namespace hv
