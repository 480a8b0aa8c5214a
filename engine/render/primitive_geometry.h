#pragma once
// The triangles of the primitive meshes, built once on the CPU. Every triangle
// winds so that cross(b - a, c - a) points out of the surface; texture
// coordinates run 0..1 across each box face, the plane and the caps, and once
// around (u) and up (v) the round sides. Corners that agree in position,
// normal and texture coordinate are one vertex.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/mesh_renderer.h"

namespace hv {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
};

// `indices` hold the top cap's triangles first and the bottom cap's last, so a
// cap turned away from the eye (never seen) is left out by a shorter range.
struct MeshGeometry {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  uint32_t topCapIndices = 0;     // cylinder
  uint32_t bottomCapIndices = 0;  // cylinder, cone
};

// `segments` around the round ones (cylinder, cone, sphere), at least 3; the
// sphere has half as many rings. Box and plane ignore it.
MeshGeometry primitiveGeometry(PrimitiveMesh mesh, int segments = 24);

}  // namespace hv
