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

private:
  std::unique_ptr<hv::GlRenderer> renderer_;
};

}  // namespace harvona
