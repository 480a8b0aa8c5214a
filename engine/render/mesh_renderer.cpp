/*
 * Ties each primitive mesh to its name through one table, searched in both directions by the JSON
 * codec, and describes MeshRenderer's fields for reflection.
 */
#include "engine/render/mesh_renderer.h"

#include <array>
#include <utility>

#include "engine/core/reflect.h"

namespace hv {

namespace {

// A new mesh needs an entry here, a larger array size and a mention in the codec's error message.
constexpr std::array<std::pair<PrimitiveMesh, const char*>, 5> kMeshNames{{
    {PrimitiveMesh::Box, "box"},
    {PrimitiveMesh::Cylinder, "cylinder"},
    {PrimitiveMesh::Sphere, "sphere"},
    {PrimitiveMesh::Plane, "plane"},
    {PrimitiveMesh::Cone, "cone"},
}};

}  // namespace

const char* primitiveMeshName(PrimitiveMesh mesh) {
  for (auto& [m, n] : kMeshNames)
    if (m == mesh) return n;
  // A value without an entry is named, and so written, as a box.
  return "box";
}

std::optional<PrimitiveMesh> primitiveMeshFromName(std::string_view name) {
  for (auto& [m, n] : kMeshNames)
    if (name == n) return m;
  // Names must match exactly: "Box" is not found.
  return std::nullopt;
}

void Codec<PrimitiveMesh>::read(PrimitiveMesh& v, const nlohmann::json& j, RefContext&) {
  if (!j.is_string()) throw FieldError("expected a mesh name");
  auto mesh = primitiveMeshFromName(j.get<std::string>());
  if (!mesh) throw FieldError("unknown mesh '" + j.get<std::string>() + "' (box, cylinder, sphere, plane or cone)");
  v = *mesh;
}

nlohmann::json Codec<PrimitiveMesh>::write(const PrimitiveMesh& v, RefContext&) { return primitiveMeshName(v); }

const TypeInfo& MeshRenderer::staticType() {
  // Built on the first call; later calls return the same object, so references to it stay valid.
  static const TypeInfo info = TypeBuilder<MeshRenderer>("MeshRenderer")
                                   .field("mesh", &MeshRenderer::mesh)
                                   .field("material", &MeshRenderer::material)
                                   .build();
  return info;
}

}  // namespace hv
