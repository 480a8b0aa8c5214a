/*
 * Generates the vertices and triangles of the primitive meshes. primitiveGeometry hands a Builder
 * to one shape function, which adds vertices and triangles without minding their winding. The
 * Builder's finish then turns the triangles outwards, using the vertex normals, and merges
 * duplicates. Shapes therefore have to give normals that point outwards, and may add the same
 * vertex repeatedly.
 */
#include "engine/render/primitive_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace hv {

namespace {

constexpr float kTau = 6.28318530718f;

class Builder {
public:
  explicit Builder(int segments) : segments_(segments) {}

  uint32_t add(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    g_.vertices.push_back({p, n, uv});
    return static_cast<uint32_t>(g_.vertices.size() - 1);
  }
  void triangle(uint32_t a, uint32_t b, uint32_t c) { g_.indices.insert(g_.indices.end(), {a, b, c}); }
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }

  // The unit direction i/segments of the way round, in the xz plane.
  glm::vec3 around(int i) const {
    float a = kTau * static_cast<float>(i) / static_cast<float>(segments_);
    return {std::cos(a), 0.0f, std::sin(a)};
  }
  int segments() const { return segments_; }

  // A flat disc of radius 0.5 at height y facing `up` (+1 or -1), mapped from
  // above; a cap of the mesh.
  void disc(float y, float up) {
    (up > 0 ? g_.topCapIndices : g_.bottomCapIndices) += static_cast<uint32_t>(3 * segments_);
    glm::vec3 n{0, up, 0};
    uint32_t centre = add({0, y, 0}, n, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(g_.vertices.size());
    // Goes one past the last segment, so the rim's first point is added again at the end and the
    // fan below needs no wrap-around.
    for (int i = 0; i <= segments_; ++i) {
      glm::vec3 p = around(i) * 0.5f;
      add(p + glm::vec3(0, y, 0), n, {p.x + 0.5f, p.z + 0.5f});
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(segments_); ++i) triangle(centre, first + i, first + i + 1);
  }

  // Winds every triangle outwards, drops the ones without area (sphere poles)
  // and merges equal vertices.
  MeshGeometry finish() {
    // Compares bytes, so only vertices identical in position, normal and UV merge. Corners that
    // share a position but not a normal stay apart, which keeps hard edges hard. It relies on
    // MeshVertex having no padding.
    auto less = [](const MeshVertex& a, const MeshVertex& b) { return std::memcmp(&a, &b, sizeof a) < 0; };
    std::map<MeshVertex, uint32_t, decltype(less)> unique(less);
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> kept;
    kept.reserve(g_.indices.size());
    for (size_t t = 0; t + 2 < g_.indices.size(); t += 3) {
      uint32_t a = g_.indices[t], b = g_.indices[t + 1], c = g_.indices[t + 2];
      const MeshVertex &va = g_.vertices[a], &vb = g_.vertices[b], &vc = g_.vertices[c];
      glm::vec3 face = glm::cross(vb.position - va.position, vc.position - va.position);
      // The squared length of the cross product is compared with a small bound, not zero, since
      // rounding can leave a pole's points slightly apart.
      if (glm::dot(face, face) < 1e-14f) continue;
      // Swapping two corners reverses the winding. The plane's first triangle has the cross
      // product (0, -1, 0) against normals of +y, so it is swapped.
      if (glm::dot(face, va.normal + vb.normal + vc.normal) < 0.0f) std::swap(b, c);
      for (uint32_t i : {a, b, c}) {
        // A vertex seen for the first time takes the next free index. Vertices used only by
        // dropped triangles are never copied.
        auto [at, added] = unique.try_emplace(g_.vertices[i], static_cast<uint32_t>(vertices.size()));
        if (added) vertices.push_back(g_.vertices[i]);
        kept.push_back(at->second);
      }
    }
    g_.vertices = std::move(vertices);
    g_.indices = std::move(kept);
    // Moves the mesh out, so the Builder must not be used afterwards.
    return std::move(g_);
  }

private:
  int segments_;
  MeshGeometry g_;
};

MeshGeometry box(Builder b) {
  const glm::vec3 up{0, 1, 0};
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (glm::vec3 n : normals) {
    // u runs to the right and v upwards as seen from outside (+z up the picture on the top and bottom).
    glm::vec3 v = std::abs(n.y) > 0.5f ? glm::vec3(0, 0, 1) : up;
    // The cross product with up is zero for the top and bottom faces, so they need axes of their
    // own.
    glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(n.y, 0, 0) : glm::cross(n, up);
    glm::vec3 c = n * 0.5f;
    b.quad(b.add(c - u * 0.5f - v * 0.5f, n, {0, 0}), b.add(c + u * 0.5f - v * 0.5f, n, {1, 0}),
           b.add(c + u * 0.5f + v * 0.5f, n, {1, 1}), b.add(c - u * 0.5f + v * 0.5f, n, {0, 1}));
  }
  return b.finish();
}

MeshGeometry plane(Builder b) {
  glm::vec3 n{0, 1, 0};
  b.quad(b.add({-0.5f, 0, -0.5f}, n, {0, 0}), b.add({0.5f, 0, -0.5f}, n, {1, 0}), b.add({0.5f, 0, 0.5f}, n, {1, 1}),
         b.add({-0.5f, 0, 0.5f}, n, {0, 1}));
  return b.finish();
}

MeshGeometry cylinder(Builder b) {
  // With the top disc added first and the bottom one last, the caps sit at the two ends of the
  // index list, and finish keeps that order. With 8 segments that is 24 indices, 48 for the side,
  // then 24.
  b.disc(0.5f, 1.0f);
  const float s = static_cast<float>(b.segments());
  for (int i = 0; i < b.segments(); ++i) {
    glm::vec3 p = b.around(i), q = b.around(i + 1);
    float u0 = static_cast<float>(i) / s, u1 = static_cast<float>(i + 1) / s;
    // Neighbouring strips repeat their shared edge, which finish merges. Where the side closes, u
    // is 1 on one strip and 0 on the other, so those vertices stay separate.
    b.quad(b.add(p * 0.5f + glm::vec3(0, -0.5f, 0), p, {u0, 0}), b.add(q * 0.5f + glm::vec3(0, -0.5f, 0), q, {u1, 0}),
           b.add(q * 0.5f + glm::vec3(0, 0.5f, 0), q, {u1, 1}), b.add(p * 0.5f + glm::vec3(0, 0.5f, 0), p, {u0, 1}));
  }
  b.disc(-0.5f, -1.0f);
  return b.finish();
}

MeshGeometry cone(Builder b) {
  const float s = static_cast<float>(b.segments());
  // The side leans back by the slope of radius 0.5 over height 1.
  auto slope = [](glm::vec3 d) { return glm::normalize(glm::vec3(d.x, 0.5f, d.z)); };
  for (int i = 0; i < b.segments(); ++i) {
    // The sum p + q cannot be zero, because the Builder gets at least 3 segments; with 2 they
    // would be opposite.
    glm::vec3 p = b.around(i), q = b.around(i + 1), mid = glm::normalize(p + q);
    // Each segment has its own tip vertex, with the normal and u of its middle, as no single
    // normal suits the whole tip.
    b.triangle(b.add(p * 0.5f + glm::vec3(0, -0.5f, 0), slope(p), {static_cast<float>(i) / s, 0}),
               b.add(q * 0.5f + glm::vec3(0, -0.5f, 0), slope(q), {static_cast<float>(i + 1) / s, 0}),
               b.add({0, 0.5f, 0}, slope(mid), {(static_cast<float>(i) + 0.5f) / s, 1}));
  }
  b.disc(-0.5f, -1.0f);
  return b.finish();
}

MeshGeometry sphere(Builder b) {
  // Two rings at least: 3 segments would give 3 / 2 = 1, with nothing between the poles.
  const int rings = std::max(2, b.segments() / 2);
  const uint32_t row = static_cast<uint32_t>(b.segments() + 1);
  for (int r = 0; r <= rings; ++r) {
    float phi = kTau * 0.5f * static_cast<float>(r) / static_cast<float>(rings);
    for (int i = 0; i <= b.segments(); ++i) {
      glm::vec3 d = b.around(i) * std::sin(phi) + glm::vec3(0, std::cos(phi), 0);
      b.add(d * 0.5f, d, {static_cast<float>(i) / static_cast<float>(b.segments()),
                          1.0f - static_cast<float>(r) / static_cast<float>(rings)});
    }
  }
  for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
    for (uint32_t i = 0; i < static_cast<uint32_t>(b.segments()); ++i) {
      // a is the upper corner and c the one below it. With 8 segments a row holds 9 vertices, so r
      // = 1, i = 2 gives a = 11 and c = 20.
      uint32_t a = r * row + i, c = a + row;
      b.quad(a, a + 1, c + 1, c);
    }
  return b.finish();
}

}  // namespace

MeshGeometry primitiveGeometry(PrimitiveMesh mesh, int segments) {
  // Fewer than 3 segments cannot enclose an area. The box and the plane ignore the number.
  Builder b(std::max(3, segments));
  switch (mesh) {
    case PrimitiveMesh::Box: return box(b);
    case PrimitiveMesh::Cylinder: return cylinder(b);
    case PrimitiveMesh::Sphere: return sphere(b);
    case PrimitiveMesh::Plane: return plane(b);
    case PrimitiveMesh::Cone: return cone(b);
  }
  // Reached only by a value outside the enum, which becomes a box, as it does in
  // primitiveMeshName.
  return box(b);
}

}  // namespace hv
