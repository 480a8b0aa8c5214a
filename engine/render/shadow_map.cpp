#include "engine/render/shadow_map.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/gl_program.h"

namespace hv {

namespace {

// Casters up to this far beyond the ball towards the sun still reach into it.
constexpr float kCasterReach = 60.0f;

// The scene pass's instance rows; only the position counts here.
const char* kCasterVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iRow0;
layout(location = 4) in vec4 iRow1;
layout(location = 5) in vec4 iRow2;
uniform mat4 uLightViewProjection;
void main() {
  vec4 p = vec4(aPosition, 1.0);
  gl_Position = uLightViewProjection * vec4(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p), 1.0);
}
)";

const char* kCasterFragment = R"(
precision mediump float;
void main() {
}
)";

}  // namespace

ShadowFrame fitShadow(const CameraView& view, glm::vec3 towardsSun, float distance, int mapSize) {
  ShadowFrame f;
  if (!(distance > 0.0f) || mapSize < 1) return f;
  // Shadows fade out by `distance` from the eye, so the ball need only hold the
  // view's cone cut off by that sphere: round the cap when the cone is wide,
  // else through the eye and the cap's rim.
  const float tanX = 1.0f / view.projection[0][0], tanY = 1.0f / view.projection[1][1];
  const float halfAngle = std::atan(std::sqrt(tanX * tanX + tanY * tanY));
  const bool wide = halfAngle >= 0.785398f;
  const float along = wide ? distance * std::cos(halfAngle) : distance / (2.0f * std::cos(halfAngle));
  const float radius = std::ceil(wide ? distance * std::sin(halfAngle) : along);  // whole metres: a steady size
  const glm::vec3 forward = glm::normalize(glm::vec3(glm::inverse(view.view)[2]));
  const glm::vec3 worldCentre = view.eye + forward * along;

  const glm::vec3 up = std::abs(towardsSun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  f.lightView = glm::lookAtLH(glm::vec3(0.0f), -towardsSun, up);
  glm::vec3 c(f.lightView * glm::vec4(worldCentre, 1.0f));
  f.texel = 2.0f * radius / static_cast<float>(mapSize);
  c.x = std::floor(c.x / f.texel) * f.texel;
  c.y = std::floor(c.y / f.texel) * f.texel;
  f.centre = c;
  f.radius = radius;
  f.depth = 2.0f * radius + kCasterReach;
  f.distance = distance;
  f.lightViewProjection =
      glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - kCasterReach, c.z + radius) *
      f.lightView;
  f.enabled = true;
  return f;
}

bool ShadowFrame::casts(glm::vec3 worldCentre, float r) const {
  if (!enabled) return false;
  const glm::vec3 p(lightView * glm::vec4(worldCentre, 1.0f));
  return std::abs(p.x - centre.x) <= radius + r && std::abs(p.y - centre.y) <= radius + r &&
         p.z - r <= centre.z + radius && p.z + r >= centre.z - radius - kCasterReach;
}

ShadowMap::~ShadowMap() {
  glDeleteFramebuffers(1, &fbo_);
  glDeleteTextures(1, &texture_);
  glDeleteProgram(program_);
}

std::string ShadowMap::init(int size) {
  size_ = size;
  std::string error;
  program_ = linkProgram(kCasterVertex, kCasterFragment, error);
  if (!program_) return error;
  uLightViewProjection_ = glGetUniformLocation(program_, "uLightViewProjection");

  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size_, size_, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // Compared on lookup, four texels blended: softer, steadier edges.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);

  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return complete ? std::string() : "shadow map incomplete";
}

void ShadowMap::begin(const ShadowFrame& frame) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, size_, size_);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_BLEND);
  // Planes and left-out caps have no back to draw instead.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(program_);
  glUniformMatrix4fv(uLightViewProjection_, 1, GL_FALSE, glm::value_ptr(frame.lightViewProjection));
}

void ShadowMap::end(GLuint target, glm::ivec2 frame) {
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, frame.x, frame.y);
}

}  // namespace hv
