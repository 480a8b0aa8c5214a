#pragma once
// Draws a primitive mesh with a material on its object. Data only for now: the
// renderer, when there is one, draws every active and enabled MeshRenderer; a
// disabled one is not drawn.
#include <optional>
#include <string_view>

#include "engine/core/type.h"
#include "engine/render/material.h"

namespace hv {

// Unit-sized and centred on the object's origin (a 1 m cube's worth); the plane
// is a 1 m square lying in the object's xz plane, facing +y.
enum class PrimitiveMesh { Box, Cylinder, Sphere, Plane, Cone };

// "box", "cylinder", "sphere", "plane", "cone".
const char* primitiveMeshName(PrimitiveMesh mesh);
std::optional<PrimitiveMesh> primitiveMeshFromName(std::string_view name);

// Written in scene files as its name; any other name is a load error.
template <>
struct Codec<PrimitiveMesh> {
  static constexpr const char* name = "mesh";
  static void read(PrimitiveMesh& v, const nlohmann::json& j, RefContext& c);
  static nlohmann::json write(const PrimitiveMesh& v, RefContext& c);
};

class MeshRenderer : public Component {
  HV_TYPE(MeshRenderer, Component)
public:
  PrimitiveMesh mesh = PrimitiveMesh::Box;
  Material material;
};

}  // namespace hv
