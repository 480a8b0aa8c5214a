/*
 * Renders the world to an image on demand and writes it as a PNG. The renderer is created at the
 * first frame, kept for later ones and reopened when the wanted size changes.
 */
#include "app/screenshot.h"

#include <algorithm>
#include <cstdlib>

#include "engine/render/gl_renderer.h"

namespace harvona {

// Defined here, where GlRenderer is a complete type, as destroying the owned renderer needs.
Screenshots::Screenshots() = default;
Screenshots::~Screenshots() = default;

void Screenshots::setFrameSize(int width, int height) {
  // Zero or less means no fixed size: frame() then takes that dimension from the world's screen.
  width_ = std::max(0, width);
  height_ = std::max(0, height);
}

hv::GlRenderer* Screenshots::frame(hv::World& world, std::string& error) {
  if (!renderer_) {
    // Without a display SDL's offscreen driver still gives a GL context.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
      setenv("SDL_VIDEODRIVER", "offscreen", 0);
    renderer_ = std::make_unique<hv::GlRenderer>();
  }
  const int w = width_ > 0 ? width_ : world.services.screenWidth();
  const int h = height_ > 0 ? height_ : world.services.screenHeight();
  if (!renderer_->isOpen() || renderer_->width() != w || renderer_->height() != h) {
    error = renderer_->open(w, h);
    if (!error.empty()) {
      error = "no frame to take: " + error;
      return nullptr;
    }
  }
  renderer_->renderFrame(world);
  return renderer_.get();
}

std::string Screenshots::take(hv::World& world, const std::string& file) {
  // At least one character must precede the lower-case ending, so "a.png" passes and ".png" does
  // not.
  if (file.size() < 5 || file.substr(file.size() - 4) != ".png") return "the file must end in .png";
  std::string error;
  hv::GlRenderer* renderer = frame(world, error);
  if (!renderer) return error;
  if (!renderer->writePng(file)) return "cannot write " + file;
  return {};
}

}  // namespace harvona
