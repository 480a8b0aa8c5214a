#pragma once
// Draws the user interface over the scene: every active, enabled outermost
// Canvas by sorting order (both render modes, flat over the scene), and in each
// its objects parents first, children over them, an object's graphics in the
// order of its components. A canvas nested in another is drawn in its place in
// that order, as the pointer finds it. Layout uses the services' screen size,
// stretched over the frame. Called by GlRenderer with its context current and
// the frame bound; one draw call per change of texture.
//
// How things look:
//   - Text in DejaVu Sans (bold from 40 units up), fontSize UI units tall, so it
//     stays sharp at any window size; wrapped at its rectangle's width and at
//     "\n", never shrunk, placed by its alignment (it may spill out of the
//     rectangle when it does not fit).
//   - Image: its sprite tinted by its colour, or without one a rectangle in its
//     colour with slightly rounded, smooth corners, except one that covers the
//     whole screen (backdrops, fades), which stays sharp. Horizontal and vertical
//     fills cut it, a radial fill keeps a turn from the top, clockwise.
//   - RawImage: the uvRect part of its texture, or a plain rectangle like Image.
//   - UiRect.rotation turns the object and everything under it, counter-
//     clockwise in degrees, about its pivot.
//   - An Image with a Button on its object stands on a darker lower edge; while
//     a pointer holds the button (UiSystem) it is darker and sunk, with
//     everything on it; a button that is not interactable is greyed and faded,
//     with everything on it.
//   - RoundMask (engine/ui/round_mask.h) clips to the circle in its rectangle.
//   - A button counts as held while UiSystem has it as the press of one of the
//     pointers 0..9.
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/world.h"
#include "engine/render/text_cache.h"

namespace hv {

class TextureCache;

// Text of this fontSize (UI units) and larger is drawn in the bold face.
inline constexpr int kBoldFrom = 40;

class UiRenderer {
public:
  struct Stats {
    int drawCalls = 0;
    int quads = 0;
    int texts = 0;           // labels drawn
    size_t textTextures = 0; // strings kept after the frame
    size_t textBytes = 0;
    uint64_t textRenders = 0;  // strings rendered so far
  };

  explicit UiRenderer(FontFiles fonts = FontFiles::dejaVu());
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Empty on success, else why (shaders). A missing font is logged once and
  // only the text goes undrawn.
  std::string init();
  void draw(World& world, glm::ivec2 frame, TextureCache& textures);
  // Of the last draw.
  const Stats& stats() const { return stats_; }

private:
  struct Gl;
  std::unique_ptr<Gl> gl_;
  FontFiles fonts_;
  Stats stats_;
};

}  // namespace hv
