#pragma once
// Draws the world with OpenGL 3.3 core into an offscreen frame the size of the
// window: the 3D scene (scene_pass.h: meshes, light and shadows, fog, sky)
// seen from the drawing Camera (camera.h), at the world's graphics options
// (world.h), then the user interface over it at full size (ui_renderer.h).
//
// Shaders keep to what GLES 3.0 also has, so the same sources can serve there.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/world.h"
#include "engine/render/scene_pass.h"

struct SDL_Window;

namespace hv {

// The size the 3D scene of a `frame` is drawn at for a scene scale: at least
// GraphicsOptions::kMinSceneScale of it and one pixel; 1 and above (or not a
// number) keep the frame.
glm::ivec2 scaledSceneSize(glm::ivec2 frame, float scale);

class GlRenderer : public System {
public:
  GlRenderer();
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Creates a window and its context: hidden (frames only for reading back) or
  // shown, resizable, for a player. Empty on success, else why it failed (no
  // display, no driver, no GL 3.3); the renderer then stays closed.
  std::string open(int width, int height, bool visible = false);
  bool isOpen() const;
  int width() const { return width_; }
  int height() const { return height_; }

  // The window, for the window layer's events, title and full screen; null while closed.
  SDL_Window* sdlWindow() const;
  // The frame takes a new size (the window's drawable pixels); false when out of range.
  bool resize(int width, int height);
  // Samples per pixel for smooth edges, 0 for none: a shown window on a GPU
  // starts with 4, anything else (hidden frames, software drivers) with none.
  // Returns what took effect (the driver's most at most); 0 while closed.
  int setMultisampling(int samples);
  int multisampling() const;
  // Shows the last frame in a visible window and swaps; nothing for a hidden one.
  void present();

  // Does nothing while closed. Returns once the frame is queued, not drawn:
  // readPixels, writePng and present wait for it as they need.
  void renderFrame(World& world);
  void lateFrame(World& world) override { renderFrame(world); }
  // Waits until the queued frames are drawn (for timing them).
  void finish();
  // What the last frame's scene pass drew.
  ScenePass::Stats sceneStats() const;
  // Whether this renderer may draw the sun's shadows at all (on by default);
  // the world's graphics options choose within that.
  void setShadows(bool on);
  // Whether the last frame drew them.
  bool shadows() const;
  // The size the last frame drew the 3D scene at (the frame's, unless the
  // world's graphics options scale it down); 0 x 0 before the first frame.
  glm::ivec2 sceneSize() const;
  // Whether the GL is a software rasterizer (Mesa's llvmpipe and the like); false while closed.
  bool softwareDriver() const;

  // The last frame, RGBA, top row first; empty while closed.
  std::vector<uint8_t> readPixels();
  // False when closed or the file cannot be written.
  bool writePng(const std::string& path);

private:
  struct Gl;
  std::unique_ptr<Gl> gl_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace hv
