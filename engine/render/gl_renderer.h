#pragma once
// Draws the world with OpenGL 3.3 core into an offscreen frame the size of the
// window: the primitive meshes of every active, enabled MeshRenderer under one
// sun, seen from the drawing Camera (camera.h), or without one from (0, 1, -5)
// looking at the origin; then every
// active, enabled Image of every active, enabled Canvas as a flat rectangle (its
// filled part, alpha blended), canvases by sorting order, children over
// parents. UI layout uses the services' screen size, stretched over the frame.
//
// Shaders keep to what GLES 3.0 also has, so the same sources can serve there.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/world.h"

struct SDL_Window;

namespace hv {

class GlRenderer : public System {
public:
  static constexpr glm::vec4 kSkyColor{0.53f, 0.74f, 0.92f, 1.0f};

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
  // Shows the last frame in a visible window and swaps; nothing for a hidden one.
  void present();

  // Does nothing while closed.
  void renderFrame(World& world);
  void lateFrame(World& world) override { renderFrame(world); }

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
