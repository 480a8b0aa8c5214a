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
  // Renders the world's current frame at its screen size into `file` (a .png);
  // an empty string, or what went wrong.
  std::string take(hv::World& world, const std::string& file);
  // The renderer, open at the world's screen size with its current frame drawn;
  // null and `error` set when there is none.
  hv::GlRenderer* frame(hv::World& world, std::string& error);

private:
  std::unique_ptr<hv::GlRenderer> renderer_;
};

}  // namespace harvona
