#pragma once
// Draws the user interface over the scene: every active, enabled Canvas by
// sorting order, and in each its objects parents first, children over them.
// Layout uses the services' screen size, stretched over the frame. Called by
// GlRenderer with its context current and the frame bound.
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/world.h"

namespace hv {

class TextureCache;

class UiRenderer {
public:
  UiRenderer();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Empty on success, else why (shaders, font).
  std::string init();
  void draw(World& world, glm::ivec2 frame, TextureCache& textures);

private:
  struct Gl;
  std::unique_ptr<Gl> gl_;
};

}  // namespace hv
