#pragma once
// The sun's shadows: a depth picture of the scene seen from the sun, covering a
// ball round the near part of the camera's view (out to the shadow distance).
// The ball's size and its place in texel steps stay put while the camera only
// turns or moves a little, so shadow edges do not crawl.
#include <epoxy/gl.h>

#include <string>

#include <glm/glm.hpp>

#include "engine/render/camera.h"

namespace hv {

struct ShadowFrame {
  bool enabled = false;
  glm::mat4 lightView{1.0f};
  glm::mat4 lightViewProjection{1.0f};
  glm::vec3 centre{0.0f};  // of the covered ball, in light view space
  float radius = 0.0f;
  float depth = 0.0f;      // from the light's near plane to its far one
  float texel = 0.0f;      // metres per shadow-map texel
  float distance = 0.0f;   // from the eye, where shadows have faded out

  // Whether something within `radius` of `worldCentre` can throw a shadow into the ball.
  bool casts(glm::vec3 worldCentre, float radius) const;
};

// Disabled when `distance` is not above 0.
ShadowFrame fitShadow(const CameraView& view, glm::vec3 towardsSun, float distance, int mapSize);

class ShadowMap {
public:
  ShadowMap() = default;
  ~ShadowMap();
  ShadowMap(const ShadowMap&) = delete;
  ShadowMap& operator=(const ShadowMap&) = delete;

  // A map of size x size texels. Empty on success, else why (shaders, an
  // incomplete depth target).
  std::string init(int size);
  int size() const { return size_; }
  // Binds the map as the target, cleared, with the caster program in use; the
  // caller draws the casters' instances (attributes as the scene pass's).
  void begin(const ShadowFrame& frame);
  // Back to `target` at the frame's size.
  void end(GLuint target, glm::ivec2 frame);
  GLuint texture() const { return texture_; }

private:
  int size_ = 0;
  GLuint fbo_ = 0, texture_ = 0, program_ = 0;
  GLint uLightViewProjection_ = -1;
};

}  // namespace hv
