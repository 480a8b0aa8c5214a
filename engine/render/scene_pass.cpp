#include "engine/render/scene_pass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/physics/physics_system.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_program.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitive_geometry.h"
#include "engine/render/render_settings.h"
#include "engine/render/shadow_map.h"
#include "engine/render/sky_pass.h"
#include "engine/render/texture_cache.h"

namespace hv {

namespace {

// As mesh_program.h reads it.
struct Instance {
  glm::vec4 rows[3];      // the model matrix's top three rows
  glm::vec4 color;
  glm::vec4 uvTransform;  // texture offset (xy) and scale (zw)
};
static_assert(sizeof(Instance) == 20 * sizeof(float));

constexpr int kMeshKinds = 5;
// Round meshes in three levels of detail by the radius of their round section
// on the screen: each level's polygon stays within about half a pixel of the
// circle up to the next one's size.
struct Detail {
  int segments;
  float fromPixels;
};
constexpr Detail kDetails[] = {{24, 10.0f}, {10, 2.5f}, {5, 0.0f}};
constexpr int kLevels = 3;
constexpr int kShadowMap = 2048, kSoftwareShadowMap = 1024;  // texels a side
constexpr GLuint kFirstInstanceAttribute = 3;
constexpr GLuint kInstanceAttributes = 5;

bool isRound(PrimitiveMesh mesh) { return mesh != PrimitiveMesh::Box && mesh != PrimitiveMesh::Plane; }
int meshSlot(PrimitiveMesh mesh, int level) { return static_cast<int>(mesh) * kLevels + level; }
PrimitiveMesh slotMesh(int slot) { return static_cast<PrimitiveMesh>(slot / kLevels); }
int detailLevel(float pixels) {
  int level = 0;
  while (level + 1 < kLevels && pixels < kDetails[level].fromPixels) ++level;
  return level;
}

// Casters go in batches of their own, apart from any seen one (and last).
constexpr GLuint kCasterTexture = 0xFFFFFFFFu;

enum CapsLeftOut : int { kNoCapLeftOut = 0, kBottomLeftOut = 1, kTopLeftOut = 2 };

// What may share one instanced draw.
struct DrawKey {
  int slot = 0;
  int capsLeftOut = kNoCapLeftOut;  // caps turned away from the eye
  GLuint texture = 0;
  bool mirrored = false;  // a negative determinant turns the winding round

  uint64_t packed() const {
    return (uint64_t{texture} << 8) | (uint64_t(slot) << 3) | (uint64_t(capsLeftOut) << 1) | (mirrored ? 1u : 0u);
  }
  friend bool operator==(const DrawKey& a, const DrawKey& b) { return a.packed() == b.packed(); }
};

struct Batch {
  DrawKey key;
  std::vector<Instance> instances;
};

struct Blended {
  float distance2;
  DrawKey key;
  Instance instance;
};

struct DrawRange {
  DrawKey key;
  GLint first;
  GLsizei count;
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  GLsizei topCap = 0, bottomCap = 0;  // indices at the start and the end
};

// Planes of the view volume, normalised, pointing inwards.
std::array<glm::vec4, 6> frustumPlanes(const glm::mat4& m) {
  auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  std::array<glm::vec4, 6> planes{row(3) + row(0), row(3) - row(0), row(3) + row(1),
                                  row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  for (auto& p : planes) {
    float length = glm::length(glm::vec3(p));
    if (length > 0.0f) p /= length;
  }
  return planes;
}

bool outside(const std::array<glm::vec4, 6>& planes, glm::vec3 centre, float radius) {
  for (const auto& p : planes)
    if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return true;
  return false;
}

}  // namespace

struct ScenePass::Gl {
  std::array<MeshProgram, 4> programs;  // by program(textured, shadowed)
  SkyPass sky;
  ShadowMap shadowMap;
  std::array<GpuMesh, kMeshKinds * kLevels> meshes{};
  // Filled in turn, so a frame's writes never wait for the draws of the one before.
  std::array<GLuint, 3> instanceBuffers{};
  std::array<GLsizeiptr, 3> instanceCapacity{};
  size_t instanceTurn = 0;
  const MeshProgram* bound = nullptr;

  // Kept between frames so a steady scene allocates nothing.
  std::vector<MeshRenderer*> renderers;
  PhysicsSystem* physics = nullptr;  // of the world being drawn, if it has one
  std::vector<Batch> batches;  // seen ones, then casters (their own keys never meet)
  size_t batchesUsed = 0;
  std::vector<Blended> blended;
  std::vector<Instance> upload;
  std::vector<DrawRange> ranges;

  static size_t program(bool textured, bool shadowed) { return (textured ? 1 : 0) + (shadowed ? 2 : 0); }

  // What one frame is drawn with.
  struct Frame {
    SceneLook look;
    CameraView view;
    glm::vec3 towardsSun{0, 1, 0};
    ShadowFrame shadow;
    float focal = 1.0f;  // pixels per metre at a metre's distance, for the detail level
  };

  // Where each part of `ranges` ends: the seen opaque batches, then the
  // casters, then the blended runs to the end.
  struct Order {
    size_t seen = 0, opaque = 0;
  };

  // One walk finds the renderers, the camera and the settings.
  void gather(World& world, const Camera*& camera, const RenderSettings*& settings) {
    renderers.clear();
    physics = world.system<PhysicsSystem>();
    world.forEachObject([&](SceneObject& o) {
      for (const auto& c : o.components()) {
        if (!c->isActiveAndEnabled()) continue;
        const TypeInfo& type = c->type();
        if (type.isA(MeshRenderer::staticType())) {
          renderers.push_back(static_cast<MeshRenderer*>(c.get()));
        } else if (type.isA(Camera::staticType())) {
          auto* candidate = static_cast<const Camera*>(c.get());
          if (!camera || candidate->depth > camera->depth) camera = candidate;
        } else if (!settings && type.isA(RenderSettings::staticType())) {
          settings = static_cast<const RenderSettings*>(c.get());
        }
      }
    }, false);
  }

  // Sorts every renderer's instance into the batches it is drawn in.
  void collect(const Frame& f, TextureCache& textures, const Resources& resources, Stats& stats) {
    const auto planes = frustumPlanes(f.view.viewProjection());
    batchesUsed = 0;
    blended.clear();
    size_t hint = 0, casterHint = 0;
    for (MeshRenderer* r : renderers) {
      const Material& material = r->material;
      if (!(material.color.w > 0.0f)) continue;  // nothing to see
      // Moving bodies between their last two steps, so motion is even at any frame rate.
      const glm::mat4 model = physics ? physics->drawnMatrix(r->transform()) : r->transform().localToWorld();
      const glm::mat3 m3(model);
      const float det = glm::determinant(m3);
      // A zero scale has no inverse and nothing to see.
      if (!(std::abs(det) >= 1e-12f)) continue;
      const float a = glm::length(m3[0]), b = glm::length(m3[1]), c = glm::length(m3[2]);
      const float radius = 0.5f * std::min(a + b + c, 1.7320508f * std::max({a, b, c}));
      const glm::vec3 centre(model[3]);
      const bool seen = !outside(planes, centre, radius);
      const bool opaque = material.color.w >= 1.0f;
      // How high a point or a direction lies in the mesh's own space (the middle
      // row of the inverse): a cap whose plane the eye (or the sun) is above, or
      // below, shows only its back.
      const glm::vec3 upRow = glm::cross(m3[2], m3[0]) / det;
      // A plane lying flat (ground, water, a field's patches) shades nothing worth
      // a shadow, and would fill the whole map.
      const bool flat = r->mesh == PrimitiveMesh::Plane && std::abs(upRow.y) > 0.9f * glm::length(upRow);
      const bool casts = opaque && !flat && f.shadow.casts(centre, radius);
      if (!seen) ++stats.culled;
      if (!seen && !casts) continue;

      const float distance = std::max(glm::length(centre - f.view.eye), 1e-3f);
      const int level = isRound(r->mesh) ? detailLevel(0.5f * std::max(a, c) * f.focal / distance) : 0;
      const bool capped = r->mesh == PrimitiveMesh::Cone || r->mesh == PrimitiveMesh::Cylinder;
      auto capsAwayFrom = [&](float height) {
        return (height > -0.5f ? kBottomLeftOut : 0) |
               (r->mesh == PrimitiveMesh::Cylinder && height < 0.5f ? kTopLeftOut : 0);
      };
      const Instance instance{{glm::vec4(model[0][0], model[1][0], model[2][0], model[3][0]),
                               glm::vec4(model[0][1], model[1][1], model[2][1], model[3][1]),
                               glm::vec4(model[0][2], model[1][2], model[2][2], model[3][2])},
                              material.color,
                              glm::vec4(material.textureOffset, material.textureScale)};
      if (casts) {
        DrawKey key;
        // The finest ring is lost in a shadow's texels.
        key.slot = meshSlot(r->mesh, isRound(r->mesh) ? std::max(level, 1) : 0);
        // The sun is a point far off along its direction.
        key.capsLeftOut = capped ? capsAwayFrom(glm::dot(upRow, f.towardsSun) * 1e6f) : kNoCapLeftOut;
        key.texture = kCasterTexture;
        batchFor(key, casterHint).instances.push_back(instance);
      }
      if (!seen) continue;
      DrawKey key;
      key.slot = meshSlot(r->mesh, level);
      key.texture = material.texture.empty() ? 0 : textures.get(resources, material.texture).id;
      key.mirrored = det < 0.0f;
      key.capsLeftOut = capped ? capsAwayFrom(glm::dot(upRow, f.view.eye - centre)) : kNoCapLeftOut;
      if (opaque)
        batchFor(key, hint).instances.push_back(instance);
      else
        blended.push_back({distance * distance, key, instance});
      ++stats.drawn;
    }
  }

  // Lays the instances out in one buffer and the draws over them: the seen
  // opaque batches (plain ones first, so each program is bound once), the
  // casters, then the blended ones farthest first in runs that share a draw.
  Order arrange(Stats& stats) {
    // Equal distances keep hierarchy order.
    std::stable_sort(blended.begin(), blended.end(),
                     [](const Blended& x, const Blended& y) { return x.distance2 > y.distance2; });
    std::sort(batches.begin(), batches.begin() + static_cast<std::ptrdiff_t>(batchesUsed),
              [](const Batch& x, const Batch& y) { return x.key.packed() < y.key.packed(); });
    upload.clear();
    ranges.clear();
    Order order;
    for (size_t i = 0; i < batchesUsed; ++i) {
      const Batch& batch = batches[i];
      if (batch.key.texture != kCasterTexture)
        order.seen = i + 1;
      else
        stats.shadowCasters += static_cast<int>(batch.instances.size());
      ranges.push_back({batch.key, static_cast<GLint>(upload.size()), static_cast<GLsizei>(batch.instances.size())});
      upload.insert(upload.end(), batch.instances.begin(), batch.instances.end());
    }
    order.opaque = ranges.size();
    for (const Blended& e : blended) {
      if (ranges.size() > order.opaque && ranges.back().key == e.key)
        ++ranges.back().count;
      else
        ranges.push_back({e.key, static_cast<GLint>(upload.size()), 1});
      upload.push_back(e.instance);
    }
    stats.drawCalls = static_cast<int>(order.seen + (ranges.size() - order.opaque));
    return order;
  }

  ~Gl() {
    for (auto& m : meshes) {
      // Box and plane share one upload between their levels.
      if (!m.vao) continue;
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
      glDeleteVertexArrays(1, &m.vao);
      const GLuint vao = m.vao;
      for (auto& other : meshes)
        if (other.vao == vao) other = {};
    }
    glDeleteBuffers(static_cast<GLsizei>(instanceBuffers.size()), instanceBuffers.data());
  }

  GpuMesh uploadMesh(const MeshGeometry& g) {
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(MeshVertex)), g.vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &m.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(uint32_t)),
                 g.indices.data(), GL_STATIC_DRAW);
    auto attribute = [](GLuint i, GLint size, size_t offset) {
      glEnableVertexAttribArray(i);
      glVertexAttribPointer(i, size, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offset));
    };
    attribute(0, 3, offsetof(MeshVertex, position));
    attribute(1, 3, offsetof(MeshVertex, normal));
    attribute(2, 2, offsetof(MeshVertex, uv));
    for (GLuint i = 0; i < kInstanceAttributes; ++i) {
      glEnableVertexAttribArray(kFirstInstanceAttribute + i);
      glVertexAttribDivisor(kFirstInstanceAttribute + i, 1);
    }
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(g.indices.size());
    m.topCap = static_cast<GLsizei>(g.topCapIndices);
    m.bottomCap = static_cast<GLsizei>(g.bottomCapIndices);
    return m;
  }

  Batch& batchFor(const DrawKey& key, size_t& hint) {
    if (hint < batchesUsed && batches[hint].key == key) return batches[hint];
    for (size_t i = 0; i < batchesUsed; ++i)
      if (batches[i].key == key) return batches[hint = i];
    if (batchesUsed == batches.size()) batches.emplace_back();
    Batch& b = batches[batchesUsed];
    b.key = key;
    b.instances.clear();
    hint = batchesUsed++;
    return b;
  }

  void uploadInstances() {
    instanceTurn = (instanceTurn + 1) % instanceBuffers.size();
    const auto bytes = static_cast<GLsizeiptr>(upload.size() * sizeof(Instance));
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffers[instanceTurn]);
    GLsizeiptr& capacity = instanceCapacity[instanceTurn];
    if (bytes > capacity) {
      capacity = std::max<GLsizeiptr>(bytes + bytes / 2, 64 * static_cast<GLsizeiptr>(sizeof(Instance)));
      glBufferData(GL_ARRAY_BUFFER, capacity, nullptr, GL_STREAM_DRAW);
    }
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, upload.data());
  }

  // The mesh, its instances and the right triangles of it; the program is the caller's.
  void drawInstances(const DrawRange& r) {
    const GpuMesh& m = meshes[r.key.slot];
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffers[instanceTurn]);
    for (GLuint i = 0; i < kInstanceAttributes; ++i)
      glVertexAttribPointer(kFirstInstanceAttribute + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(static_cast<size_t>(r.first) * sizeof(Instance) +
                                                    i * sizeof(glm::vec4)));
    const GLsizei first = (r.key.capsLeftOut & kTopLeftOut) ? m.topCap : 0;
    const GLsizei count = m.count - first - ((r.key.capsLeftOut & kBottomLeftOut) ? m.bottomCap : 0);
    glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<size_t>(first) * sizeof(uint32_t)), r.count);
  }

  void drawRanges(size_t from, size_t to, bool opaque, bool shadowed) {
    // Each program starts with its own opacity set.
    for (bool textured : {false, true}) {
      const MeshProgram& p = programs[program(textured, shadowed)];
      glUseProgram(p.id);
      glUniform1f(p.opaque, opaque ? 1.0f : 0.0f);
    }
    bound = nullptr;
    for (size_t i = from; i < to; ++i) {
      const DrawRange& r = ranges[i];
      const MeshProgram& p = programs[program(r.key.texture != 0, shadowed)];
      if (bound != &p) glUseProgram(p.id);
      bound = &p;
      // Only the plane has a back worth seeing; the closed meshes hide theirs.
      const bool plane = slotMesh(r.key.slot) == PrimitiveMesh::Plane;
      if (plane)
        glDisable(GL_CULL_FACE);
      else
        glEnable(GL_CULL_FACE);
      glUniform1f(p.twoSided, plane ? 1.0f : 0.0f);
      // Outward triangles wind clockwise on the screen in this left-handed view.
      glFrontFace(r.key.mirrored ? GL_CCW : GL_CW);
      if (r.key.texture) glBindTexture(GL_TEXTURE_2D, r.key.texture);
      drawInstances(r);
    }
  }
};

ScenePass::ScenePass() = default;
ScenePass::~ScenePass() = default;

std::string ScenePass::init(bool softwareDriver) {
  auto g = std::make_unique<Gl>();
  std::string error;
  for (bool textured : {false, true})
    for (bool shadowed : {false, true})
      if (error.empty()) error = g->programs[Gl::program(textured, shadowed)].link(textured, shadowed);
  if (error.empty()) error = g->sky.init();
  if (error.empty()) error = g->shadowMap.init(softwareDriver ? kSoftwareShadowMap : kShadowMap);
  if (!error.empty()) return error;
  glGenBuffers(static_cast<GLsizei>(g->instanceBuffers.size()), g->instanceBuffers.data());
  for (int kind = 0; kind < kMeshKinds; ++kind) {
    auto mesh = static_cast<PrimitiveMesh>(kind);
    for (int level = 0; level < kLevels; ++level)
      g->meshes[meshSlot(mesh, level)] = isRound(mesh) || level == 0
                                             ? g->uploadMesh(primitiveGeometry(mesh, kDetails[level].segments))
                                             : g->meshes[meshSlot(mesh, 0)];
  }
  gl_ = std::move(g);
  return {};
}

void ScenePass::draw(World& world, unsigned target, glm::ivec2 frame, TextureCache& textures) {
  stats_ = {};
  if (!gl_ || frame.x < 1 || frame.y < 1) return;
  Gl& g = *gl_;

  const Camera* camera = nullptr;
  const RenderSettings* settings = nullptr;
  g.gather(world, camera, settings);
  Gl::Frame f;
  f.look = settings ? settings->look() : SceneLook{};
  f.view = cameraView(camera, static_cast<float>(frame.x) / static_cast<float>(frame.y));
  f.towardsSun = f.look.towardsSun();
  // No sun from below the horizon, no shadows from it.
  const bool sunUp = f.towardsSun.y > 0.0f;
  f.shadow = fitShadow(f.view, f.towardsSun, shadows_ && sunUp ? f.look.shadowDistance : 0.0f, g.shadowMap.size());
  f.focal = f.view.projection[1][1] * 0.5f * static_cast<float>(frame.y);
  g.collect(f, textures, world.resources, stats_);
  const Gl::Order order = g.arrange(stats_);
  g.uploadInstances();

  if (f.shadow.enabled) {
    g.shadowMap.begin(f.shadow);
    for (size_t i = order.seen; i < order.opaque; ++i) g.drawInstances(g.ranges[i]);
    g.shadowMap.end(target, frame);
  }

  for (bool textured : {false, true})
    g.programs[Gl::program(textured, f.shadow.enabled)].setFrame(f.view, f.look, f.shadow);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, f.shadow.enabled ? g.shadowMap.texture() : 0);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  g.drawRanges(0, order.seen, true, f.shadow.enabled);

  // The sky where nothing was drawn, before the blended meshes that show it through.
  g.sky.draw(f.view, f.look);

  if (g.ranges.size() > order.opaque) {
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    // The frame's own alpha stays whole, so screenshots are opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    g.drawRanges(order.opaque, g.ranges.size(), false, f.shadow.enabled);
  }

  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glDisable(GL_BLEND);
  glUseProgram(0);
}

}  // namespace hv
