#pragma once
// Where an object is drawn, found from the frame itself: its graphics are drawn
// once in one colour and once in another, and the pixels that differ are the
// ones a player sees of it (whatever covers it, even half, stays out). Lets tests and bots
// click what is on the screen rather than what the layout says.
#include <string>

#include "engine/core/world.h"

namespace hv {
class GlRenderer;
}

namespace harvona {

struct DrawnArea {
  int pixels = 0;                           // visible pixels of the object and its children
  int left = 0, top = 0, width = 0, height = 0;  // their bounding box, window pixels from the top left
  int x = 0, y = 0;                          // a visible pixel at the middle of the area
};

// The renderer must be open at the world's screen size. Colours are put back
// afterwards; nothing else of the world changes.
DrawnArea drawnArea(hv::World& world, hv::GlRenderer& renderer, hv::SceneObject& object);

}  // namespace harvona
