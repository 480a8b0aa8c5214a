#include "engine/render/gl_renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/camera.h"
#include "engine/render/gl_program.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/render/ui_renderer.h"

// Only this file writes PNGs; static keeps stb's symbols out of the library's.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace hv {

namespace {

constexpr int kMaxSide = 16384;
constexpr glm::vec3 kEye{0.0f, 1.0f, -5.0f};
constexpr float kFieldOfView = 60.0f;  // degrees, vertical
// From the sun towards the ground.
const glm::vec3 kSunDirection = glm::normalize(glm::vec3(-0.4f, -1.0f, 0.3f));

const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
void main() {
  vNormal = uNormalMatrix * aNormal;
  gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0);
}
)";

const char* kMeshFragment = R"(
precision mediump float;
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uSunDirection;
out vec4 fragColor;
void main() {
  float sun = max(dot(normalize(vNormal), -uSunDirection), 0.0);
  fragColor = vec4(uColor.rgb * (0.35 + 0.65 * sun), uColor.a);
}
)";

struct Vertex {
  glm::vec3 position;
  glm::vec3 normal;
};

struct Geometry {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;

  uint32_t add(glm::vec3 p, glm::vec3 n) {
    vertices.push_back({p, n});
    return static_cast<uint32_t>(vertices.size() - 1);
  }
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { indices.insert(indices.end(), {a, b, c, a, c, d}); }
};

constexpr int kSegments = 24;
constexpr float kTau = 6.28318530718f;

glm::vec3 around(int i) {
  float a = kTau * static_cast<float>(i) / kSegments;
  return {std::cos(a), 0.0f, std::sin(a)};
}

// A flat disc of radius 0.5 at height y facing `up` (+1 or -1).
void disc(Geometry& g, float y, float up) {
  glm::vec3 n{0, up, 0};
  uint32_t centre = g.add({0, y, 0}, n);
  uint32_t first = static_cast<uint32_t>(g.vertices.size());
  for (int i = 0; i <= kSegments; ++i) g.add(around(i) * 0.5f + glm::vec3(0, y, 0), n);
  for (uint32_t i = 0; i < kSegments; ++i) g.indices.insert(g.indices.end(), {centre, first + i, first + i + 1});
}

Geometry box() {
  Geometry g;
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (glm::vec3 n : normals) {
    glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    glm::vec3 v = glm::cross(n, u);
    glm::vec3 c = n * 0.5f;
    g.quad(g.add(c - u * 0.5f - v * 0.5f, n), g.add(c + u * 0.5f - v * 0.5f, n), g.add(c + u * 0.5f + v * 0.5f, n),
           g.add(c - u * 0.5f + v * 0.5f, n));
  }
  return g;
}

Geometry plane() {
  Geometry g;
  glm::vec3 n{0, 1, 0};
  g.quad(g.add({-0.5f, 0, -0.5f}, n), g.add({0.5f, 0, -0.5f}, n), g.add({0.5f, 0, 0.5f}, n), g.add({-0.5f, 0, 0.5f}, n));
  return g;
}

Geometry cylinder() {
  Geometry g;
  for (int i = 0; i < kSegments; ++i) {
    glm::vec3 a = around(i), b = around(i + 1);
    g.quad(g.add(a * 0.5f + glm::vec3(0, -0.5f, 0), a), g.add(b * 0.5f + glm::vec3(0, -0.5f, 0), b),
           g.add(b * 0.5f + glm::vec3(0, 0.5f, 0), b), g.add(a * 0.5f + glm::vec3(0, 0.5f, 0), a));
  }
  disc(g, 0.5f, 1.0f);
  disc(g, -0.5f, -1.0f);
  return g;
}

Geometry cone() {
  Geometry g;
  for (int i = 0; i < kSegments; ++i) {
    glm::vec3 a = around(i), b = around(i + 1), mid = glm::normalize(a + b);
    // The side leans back by the slope of radius 0.5 over height 1.
    auto slope = [](glm::vec3 d) { return glm::normalize(glm::vec3(d.x, 0.5f, d.z)); };
    uint32_t p = g.add(a * 0.5f + glm::vec3(0, -0.5f, 0), slope(a));
    uint32_t q = g.add(b * 0.5f + glm::vec3(0, -0.5f, 0), slope(b));
    uint32_t tip = g.add({0, 0.5f, 0}, slope(mid));
    g.indices.insert(g.indices.end(), {p, q, tip});
  }
  disc(g, -0.5f, -1.0f);
  return g;
}

Geometry sphere() {
  Geometry g;
  constexpr int rings = 16;
  for (int r = 0; r <= rings; ++r) {
    float phi = 3.14159265f * static_cast<float>(r) / rings;
    for (int i = 0; i <= kSegments; ++i) {
      glm::vec3 d = around(i) * std::sin(phi) + glm::vec3(0, std::cos(phi), 0);
      g.add(d * 0.5f, d);
    }
  }
  for (uint32_t r = 0; r < rings; ++r)
    for (uint32_t i = 0; i < kSegments; ++i) {
      uint32_t a = r * (kSegments + 1) + i, b = a + kSegments + 1;
      g.quad(a, a + 1, b + 1, b);
    }
  return g;
}

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
};

GpuMesh upload(const Geometry& g) {
  GpuMesh m;
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(Vertex)), g.vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &m.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(uint32_t)), g.indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glBindVertexArray(0);
  m.count = static_cast<GLsizei>(g.indices.size());
  return m;
}

// Projection times view of the drawing camera, or of the default view.
glm::mat4 cameraMatrix(World& world, float aspect) {
  const Camera* best = nullptr;
  for (auto* c : world.findAll<Camera>())
    if (c->isActiveAndEnabled() && (!best || c->depth > best->depth)) best = c;
  if (!best)
    return glm::perspectiveLH_NO(glm::radians(kFieldOfView), aspect, 0.1f, 1000.0f) *
           glm::lookAtLH(kEye, glm::vec3(0.0f), glm::vec3(0, 1, 0));
  // Bad clip values from content would make a degenerate projection.
  float nearClip = std::max(best->nearClip, 0.001f);
  float farClip = std::max(best->farClip, nearClip * 1.001f);
  float fov = std::clamp(best->fieldOfView, 1.0f, 179.0f);
  const Transform& t = best->transform();
  glm::mat4 pose = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  return glm::perspectiveLH_NO(glm::radians(fov), aspect, nearClip, farClip) * glm::inverse(pose);
}

std::string sdlError(const char* what) {
  std::string e = SDL_GetError();
  return std::string(what) + ": " + (e.empty() ? "unknown error" : e);
}

}  // namespace

struct GlRenderer::Gl {
  bool video = false;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint meshProgram = 0;
  GLint uModel = -1, uViewProjection = -1, uNormalMatrix = -1, uMeshColor = -1, uSun = -1;
  std::array<GpuMesh, 5> meshes{};  // indexed by PrimitiveMesh
  std::unique_ptr<UiRenderer> ui;
  std::unique_ptr<TextureCache> textures;
  GLuint fbo = 0, colorBuffer = 0, depthBuffer = 0;

  ~Gl() {
    if (context && window && SDL_GL_MakeCurrent(window, context) == 0) {
      for (auto& m : meshes) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
      }
      ui.reset();
      textures.reset();
      glDeleteFramebuffers(1, &fbo);
      glDeleteRenderbuffers(1, &colorBuffer);
      glDeleteRenderbuffers(1, &depthBuffer);
      glDeleteProgram(meshProgram);
    }
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool visible = false;

  std::string build(int width, int height, bool shown) {
    visible = shown;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return sdlError("no video");
    video = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window = SDL_CreateWindow("Harvona", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                              shown ? SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI
                                    : SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return sdlError("no window");
    context = SDL_GL_CreateContext(window);
    if (!context) return sdlError("no GL 3.3 core context");
    if (SDL_GL_MakeCurrent(window, context) != 0) return sdlError("context not current");
    if (epoxy_gl_version() < 33) return "GL 3.3 needed, driver has " + std::to_string(epoxy_gl_version());

    std::string error;
    meshProgram = linkProgram(kMeshVertex, kMeshFragment, error);
    if (!meshProgram) return error;
    uModel = glGetUniformLocation(meshProgram, "uModel");
    uViewProjection = glGetUniformLocation(meshProgram, "uViewProjection");
    uNormalMatrix = glGetUniformLocation(meshProgram, "uNormalMatrix");
    uMeshColor = glGetUniformLocation(meshProgram, "uColor");
    uSun = glGetUniformLocation(meshProgram, "uSunDirection");

    meshes[static_cast<int>(PrimitiveMesh::Box)] = upload(box());
    meshes[static_cast<int>(PrimitiveMesh::Cylinder)] = upload(cylinder());
    meshes[static_cast<int>(PrimitiveMesh::Sphere)] = upload(sphere());
    meshes[static_cast<int>(PrimitiveMesh::Plane)] = upload(plane());
    meshes[static_cast<int>(PrimitiveMesh::Cone)] = upload(cone());

    textures = std::make_unique<TextureCache>();
    ui = std::make_unique<UiRenderer>();
    error = ui->init();
    if (!error.empty()) return error;

    // The frame lives in our own buffers: the window's may be hidden, scaled or absent.
    glGenRenderbuffers(1, &colorBuffer);
    glGenRenderbuffers(1, &depthBuffer);
    glGenFramebuffers(1, &fbo);
    return frameSize(width, height) ? std::string() : "offscreen frame incomplete";
  }

  bool frameSize(int width, int height) {
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  bool current() { return SDL_GL_MakeCurrent(window, context) == 0; }
};

GlRenderer::GlRenderer() = default;
GlRenderer::~GlRenderer() = default;

std::string GlRenderer::open(int width, int height, bool visible) {
  gl_.reset();
  width_ = height_ = 0;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    return "frame size " + std::to_string(width) + "x" + std::to_string(height) + " out of range";
  auto gl = std::make_unique<Gl>();
  std::string error = gl->build(width, height, visible);
  if (!error.empty()) return error;
  gl_ = std::move(gl);
  width_ = width;
  height_ = height;
  return {};
}

bool GlRenderer::isOpen() const { return gl_ != nullptr; }

SDL_Window* GlRenderer::sdlWindow() const { return gl_ ? gl_->window : nullptr; }

bool GlRenderer::resize(int width, int height) {
  if (!gl_ || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  if (width == width_ && height == height_) return true;
  if (!gl_->current() || !gl_->frameSize(width, height)) return false;
  width_ = width;
  height_ = height;
  return true;
}

void GlRenderer::present() {
  if (!gl_ || !gl_->visible || !gl_->current()) return;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(gl_->window, &w, &h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  SDL_GL_SwapWindow(gl_->window);
}

void GlRenderer::renderFrame(World& world) {
  if (!gl_ || !gl_->current()) return;
  Gl& g = *gl_;
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glViewport(0, 0, width_, height_);
  glClearColor(kSkyColor.x, kSkyColor.y, kSkyColor.z, kSkyColor.w);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Scene. Left-handed world: the view keeps +x on the right.
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glm::mat4 viewProjection = cameraMatrix(world, static_cast<float>(width_) / static_cast<float>(height_));
  glUseProgram(g.meshProgram);
  glUniformMatrix4fv(g.uViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform3fv(g.uSun, 1, glm::value_ptr(kSunDirection));
  world.forEachObject([&](SceneObject& o) {
    for (auto* r : o.getComponents<MeshRenderer>()) {
      if (!r->isActiveAndEnabled()) continue;
      const glm::mat4& model = o.transform().localToWorld();
      // A zero scale has no inverse and nothing to see.
      if (std::abs(glm::determinant(glm::mat3(model))) < 1e-12f) continue;
      glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
      const GpuMesh& m = g.meshes[static_cast<int>(r->mesh)];
      glUniformMatrix4fv(g.uModel, 1, GL_FALSE, glm::value_ptr(model));
      glUniformMatrix3fv(g.uNormalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
      glUniform4fv(g.uMeshColor, 1, glm::value_ptr(r->material.color));
      glBindVertexArray(m.vao);
      glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
    }
  }, false);

  glBindVertexArray(0);
  // User interface over it.
  g.ui->draw(world, {width_, height_}, *g.textures);
  glBindVertexArray(0);
  glFinish();
}

std::vector<uint8_t> GlRenderer::readPixels() {
  if (!gl_ || !gl_->current()) return {};
  const size_t row = static_cast<size_t>(width_) * 4;
  std::vector<uint8_t> bottomUp(row * static_cast<size_t>(height_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<uint8_t> topDown(bottomUp.size());
  for (int y = 0; y < height_; ++y)
    std::memcpy(topDown.data() + static_cast<size_t>(y) * row, bottomUp.data() + static_cast<size_t>(height_ - 1 - y) * row,
                row);
  return topDown;
}

bool GlRenderer::writePng(const std::string& path) {
  std::vector<uint8_t> pixels = readPixels();
  if (pixels.empty()) return false;
  return stbi_write_png(path.c_str(), width_, height_, 4, pixels.data(), width_ * 4) != 0;
}

}  // namespace hv
