#pragma once
// Draws the 3D scene into the bound frame: every active, enabled MeshRenderer
// seen by the drawing camera (camera.h), lit, shadowed (shadow_map.h) and fogged
// by the scene's RenderSettings (render_settings.h), with the sky behind
// (sky_pass.h). Objects sharing a
// mesh and a texture go in one instanced draw; materials with alpha below 1
// are blended after the rest, farthest first, without writing depth. Needs the
// GL context current.
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/world.h"

namespace hv {

class TextureCache;

class ScenePass {
public:
  // What the last draw did.
  struct Stats {
    int drawn = 0;      // objects drawn
    int culled = 0;     // outside the view
    int drawCalls = 0;  // mesh draws, the sky and shadows not counted
    int shadowCasters = 0;  // objects drawn into the shadow map
  };

  ScenePass();
  ~ScenePass();
  ScenePass(const ScenePass&) = delete;
  ScenePass& operator=(const ScenePass&) = delete;

  // Empty on success, else why (shaders). A software driver gets a coarser
  // shadow map: it fills every texel on the CPU each frame.
  std::string init(bool softwareDriver = false);
  // Into `target`, the framebuffer bound, of `frame` pixels.
  void draw(World& world, unsigned target, glm::ivec2 frame, TextureCache& textures);
  const Stats& stats() const { return stats_; }
  // The sun's shadows at all (a scene's settings still choose their reach).
  void setShadows(bool on) { shadows_ = on; }
  bool shadows() const { return shadows_; }

private:
  struct Gl;
  std::unique_ptr<Gl> gl_;
  Stats stats_;
  bool shadows_ = true;
};

}  // namespace hv
