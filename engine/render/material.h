#pragma once
// How a surface looks: a value, copied into each renderer that uses it, so
// changing one object's look never changes another's.
#include <string>

#include <glm/glm.hpp>

#include "engine/core/type.h"

namespace hv {

struct Material {
  std::string name;              // for logs, tools and tests
  glm::vec4 color{1.0f};         // multiplies the texture
  std::string texture;           // resource name; empty draws plain `color`
  glm::vec2 textureOffset{0.0f};  // in texture widths, added to the mesh's UVs
  glm::vec2 textureScale{1.0f};   // repeats of the texture across the mesh's UVs, before the offset

  friend bool operator==(const Material&, const Material&) = default;
};

// {"name": "Ploughed", "color": [r, g, b, a], "texture": "soil", "textureOffset": [u, v],
//  "textureScale": [u, v]}, every key optional; unknown keys are errors.
template <>
struct Codec<Material> {
  static constexpr const char* name = "material";
  static void read(Material& m, const nlohmann::json& j, RefContext& c);
  static nlohmann::json write(const Material& m, RefContext& c);
};

}  // namespace hv
