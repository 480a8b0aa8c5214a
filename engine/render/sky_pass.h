#pragma once
// The sky behind everything: a dome round the eye that turns with the view,
// from the horizon colour to the top colour, a glow round the sun and its disc.
// Drawn at the far plane after the opaque meshes, so it fills only what they
// left. The colours are worked out per vertex of the dome: the frame's pixels
// only blend them, which keeps a software renderer's full-screen cost low.
// Needs the GL context current.
#include <memory>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/render_settings.h"

namespace hv {

class SkyPass {
public:
  SkyPass();
  ~SkyPass();
  SkyPass(const SkyPass&) = delete;
  SkyPass& operator=(const SkyPass&) = delete;

  // Empty on success, else why (shaders).
  std::string init();
  // Leaves depth writes off, blending off and the depth test on.
  void draw(const CameraView& view, const SceneLook& look);

private:
  struct Gl;
  std::unique_ptr<Gl> gl_;
};

}  // namespace hv
