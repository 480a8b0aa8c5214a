/*
 * Paints a gradient dome and an additive sun square into the pixels that still hold the far depth.
 * init links two programs, builds the dome's vertex and index buffers once, and stores everything
 * in gl_ as its last act. draw strips the camera's translation, sends the same matrix and sun
 * direction to both programs, then draws the dome first, since the sun's light is added to the
 * colour already there. Run init before draw, and draw after the meshes whose depth should hide
 * the sky.
 */
#include "engine/render/sky_pass.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/gl_program.h"

namespace hv {

namespace {

// Dome vertices are directions; `xyww` puts them on the far plane.
const char* kDomeVertex = R"(
layout(location = 0) in vec3 aDirection;
uniform mat4 uRotationProjection;  // the view without its translation
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uTowardsSun;
uniform vec3 uSunColor;
out vec3 vColor;
void main() {
  vec3 d = aDirection;
  vec3 sky = mix(uHorizon, uTop, pow(clamp(d.y, 0.0, 1.0), 0.6));
  // Below the horizon a slightly deeper haze, for scenes without ground to the edge.
  sky *= 1.0 - 0.12 * clamp(-d.y * 3.0, 0.0, 1.0);
  float s = max(dot(d, uTowardsSun), 0.0);
  vColor = sky + uSunColor * (0.22 * pow(s, 16.0));
  gl_Position = (uRotationProjection * vec4(d, 1.0)).xyww;
}
)";

const char* kDomeFragment = R"(
precision mediump float;
in vec3 vColor;
out vec4 fragColor;
void main() {
  fragColor = vec4(vColor, 1.0);
}
)";

// The sun's disc: a small square facing the eye, added over the dome.
const char* kSunVertex = R"(
uniform mat4 uRotationProjection;
uniform vec3 uTowardsSun;
uniform float uRadius;  // of the square, as a tangent of the angle
out vec2 vCorner;
void main() {
  const vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
  vCorner = corners[gl_VertexID];
  vec3 side = abs(uTowardsSun.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
  vec3 right = normalize(cross(side, uTowardsSun));
  vec3 up = cross(uTowardsSun, right);
  vec3 d = uTowardsSun + (right * vCorner.x + up * vCorner.y) * uRadius;
  gl_Position = (uRotationProjection * vec4(d, 1.0)).xyww;
}
)";

// The disc is full to r = 0.45 and gone at 0.55; the halo fades from 0.35 to nothing at r = 1. So
// the centre gets 1.35 times the sun colour, and the square's sides, where r is at least 1, add
// nothing and stay invisible.
const char* kSunFragment = R"(
precision mediump float;
in vec2 vCorner;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
  float r = length(vCorner);
  float disc = 1.0 - smoothstep(0.45, 0.55, r);
  float halo = 0.35 * (1.0 - smoothstep(0.5, 1.0, r));
  fragColor = vec4(uSunColor * (disc + halo), 1.0);
}
)";

// Finer near the horizon, where the colour changes fastest.
const float kElevations[] = {-90, -40, -15, -6, -2, 0, 1.5f, 4, 8, 13, 20, 28, 38, 50, 63, 76, 90};
// Steps round a ring. With 17 elevations this gives 17 * 49 = 833 vertices and 16 * 48 * 6 = 4608
// indices.
constexpr int kAround = 48;
constexpr float kSunRadius = 0.05f;  // about 2.9 degrees to the square's side

}  // namespace

struct SkyPass::Gl {
  GLuint dome = 0, sun = 0;
  GLint uDomeRotation = -1, uTop = -1, uHorizon = -1, uDomeSun = -1, uDomeSunColor = -1;
  GLint uSunRotation = -1, uSunTowards = -1, uSunRadius = -1, uSunColor = -1;
  GLuint vao = 0, vbo = 0, ibo = 0, emptyVao = 0;
  GLsizei count = 0;

  // Also runs when init gives up halfway: GL ignores deletes of name 0, so members not yet made do
  // no harm.
  ~Gl() {
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteProgram(dome);
    glDeleteProgram(sun);
  }
};

// Defaulted here, where Gl is complete; the unique_ptr could not delete it from the header.
SkyPass::SkyPass() = default;
SkyPass::~SkyPass() = default;

// Works on a local set and moves it into gl_ at the end, so a failed link leaves gl_ as it was and
// frees the partial set on return.
std::string SkyPass::init() {
  auto g = std::make_unique<Gl>();
  std::string error;
  g->dome = linkProgram(kDomeVertex, kDomeFragment, error);
  if (!g->dome) return error;
  g->sun = linkProgram(kSunVertex, kSunFragment, error);
  if (!g->sun) return error;
  g->uDomeRotation = glGetUniformLocation(g->dome, "uRotationProjection");
  g->uTop = glGetUniformLocation(g->dome, "uTop");
  g->uHorizon = glGetUniformLocation(g->dome, "uHorizon");
  g->uDomeSun = glGetUniformLocation(g->dome, "uTowardsSun");
  g->uDomeSunColor = glGetUniformLocation(g->dome, "uSunColor");
  g->uSunRotation = glGetUniformLocation(g->sun, "uRotationProjection");
  g->uSunTowards = glGetUniformLocation(g->sun, "uTowardsSun");
  g->uSunRadius = glGetUniformLocation(g->sun, "uRadius");
  g->uSunColor = glGetUniformLocation(g->sun, "uSunColor");

  std::vector<glm::vec3> directions;
  for (float elevation : kElevations) {
    float e = glm::radians(elevation);
    // Runs to kAround inclusive: the 49th vertex repeats the first direction, so the indices need
    // no wrap at the seam.
    for (int i = 0; i <= kAround; ++i) {
      float a = 6.28318530718f * static_cast<float>(i) / kAround;
      directions.push_back({std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)});
    }
  }
  std::vector<uint32_t> indices;
  const uint32_t rings = sizeof kElevations / sizeof kElevations[0], row = kAround + 1;
  for (uint32_t r = 0; r + 1 < rings; ++r)
    for (uint32_t i = 0; i < kAround; ++i) {
      // a is on the lower ring and b straight above it. For r = 0, i = 0 they are 0 and 49, giving
      // triangles 0, 1, 50 and 0, 50, 49. At the poles a whole ring is one point, so half of those
      // triangles have no area.
      uint32_t a = r * row + i, b = a + row;
      indices.insert(indices.end(), {a, a + 1, b + 1, a, b + 1, b});
    }
  glGenVertexArrays(1, &g->vao);
  glBindVertexArray(g->vao);
  glGenBuffers(1, &g->vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(directions.size() * sizeof(glm::vec3)), directions.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &g->ibo);
  // The vertex array records this binding, so it must be made while g->vao is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
  glBindVertexArray(0);
  g->count = static_cast<GLsizei>(indices.size());
  // The sun's corners come from gl_VertexID, but a core profile still wants some vertex array
  // bound to draw.
  glGenVertexArrays(1, &g->emptyVao);
  gl_ = std::move(g);
  return {};
}

void SkyPass::draw(const CameraView& view, const SceneLook& look) {
  if (!gl_) return;
  Gl& g = *gl_;
  glm::mat4 rotation = view.view;
  // Clears the translation column, so the dome stays centred on the eye wherever the camera goes.
  rotation[3] = glm::vec4(0, 0, 0, 1);
  const glm::mat4 rotationProjection = view.projection * rotation;
  const glm::vec3 towardsSun = look.towardsSun();

  // On the far plane: wherever a mesh was drawn the depth test keeps it.
  glEnable(GL_DEPTH_TEST);
  // xyww gives a depth of exactly 1, the usual cleared value; GL_LESS would reject the sky
  // everywhere.
  glDepthFunc(GL_LEQUAL);
  // Still off on return. glClear obeys this mask too, so turn it on before the next depth clear.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(g.dome);
  glUniformMatrix4fv(g.uDomeRotation, 1, GL_FALSE, glm::value_ptr(rotationProjection));
  glUniform3fv(g.uTop, 1, glm::value_ptr(look.skyTop));
  glUniform3fv(g.uHorizon, 1, glm::value_ptr(look.skyHorizon));
  glUniform3fv(g.uDomeSun, 1, glm::value_ptr(towardsSun));
  glUniform3fv(g.uDomeSunColor, 1, glm::value_ptr(look.sunColor));
  glBindVertexArray(g.vao);
  glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);

  glEnable(GL_BLEND);
  // Adds the sun's colour to the dome's and keeps the target's alpha.
  glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
  glUseProgram(g.sun);
  glUniformMatrix4fv(g.uSunRotation, 1, GL_FALSE, glm::value_ptr(rotationProjection));
  glUniform3fv(g.uSunTowards, 1, glm::value_ptr(towardsSun));
  glUniform1f(g.uSunRadius, kSunRadius);
  glUniform3fv(g.uSunColor, 1, glm::value_ptr(look.sunColor));
  glBindVertexArray(g.emptyVao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace hv
