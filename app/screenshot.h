#pragma once
// Writing the current frame of a world as PNG, with or without a display.
#include <memory>
#include <string>

#include "engine/core/world.h"

namespace hv {
class GlRenderer;
}

namespace harvona {

class Screenshots {
public:
  Screenshots();
  ~Screenshots();
  // Frames are drawn this many pixels (a window's size); 0 x 0, the default:
  // the world's screen size, one pixel a UI unit.
  void setFrameSize(int width, int height);

  // Renders the world's current frame into `file` (a .png); an empty string, or
  // what went wrong.
  std::string take(hv::World& world, const std::string& file);
  // The renderer, open at the frame size with the current frame drawn; null and
  // `error` set when there is none.
  hv::GlRenderer* frame(hv::World& world, std::string& error);

private:
  std::unique_ptr<hv::GlRenderer> renderer_;
  int width_ = 0, height_ = 0;
};

}  // namespace harvona
