/*
 * Finds the visible pixels of an object by rendering the world twice with its graphics tinted in
 * two opposite colours and comparing the frames. The colours are reached through pointers into the
 * live components, so they are saved first and restored before the result is worked out. The
 * differing pixels give the count, the bounding box and one point to click.
 */
#include "app/screen_probe.h"

#include <climits>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/render/gl_renderer.h"
#include "engine/ui/graphic.h"

namespace harvona {

namespace {

// Every colour of the object's user-interface graphics, to tint and restore.
std::vector<glm::vec4*> graphicColours(hv::SceneObject& root) {
  // These pointers lead into the components themselves, so they hold only while no graphic is
  // added or removed.
  std::vector<glm::vec4*> out;
  std::function<void(hv::SceneObject&)> walk = [&](hv::SceneObject& o) {
    for (auto* g : o.getComponents<hv::Image>()) out.push_back(&g->color);
    for (auto* g : o.getComponents<hv::RawImage>()) out.push_back(&g->color);
    for (auto* g : o.getComponents<hv::Text>()) out.push_back(&g->color);
    for (int i = 0; i < o.childCount(); ++i) walk(*o.child(i));
  };
  walk(root);
  return out;
}

std::vector<uint8_t> frameTinted(hv::World& world, hv::GlRenderer& renderer, const std::vector<glm::vec4*>& colours,
                                 glm::vec3 tint) {
  // Alpha is kept, so a transparent graphic stays as faint as it really is.
  for (auto* c : colours) *c = glm::vec4(tint, c->w);
  renderer.renderFrame(world);
  return renderer.readPixels();
}

}  // namespace

DrawnArea drawnArea(hv::World& world, hv::GlRenderer& renderer, hv::SceneObject& object) {
  DrawnArea area;
  std::vector<glm::vec4*> colours = graphicColours(object);
  if (colours.empty()) return area;
  std::vector<glm::vec4> saved;
  for (auto* c : colours) saved.push_back(*c);
  std::vector<uint8_t> a = frameTinted(world, renderer, colours, {1, 0, 1});
  std::vector<uint8_t> b = frameTinted(world, renderer, colours, {0, 1, 0});
  for (size_t i = 0; i < colours.size(); ++i) *colours[i] = saved[i];
  // Drawn once more so that the renderer's last frame shows the true colours, not the tint.
  renderer.renderFrame(world);
  if (a.size() != b.size() || a.empty()) return area;

  const int w = renderer.width(), h = renderer.height();
  // Only what shows clearly counts: edge pixels, and what is seen through a
  // dimming overlay (which takes the clicks), differ much less than 765.
  auto differs = [&](size_t p) {
    int d = 0;
    for (int k = 0; k < 3; ++k) d += std::abs(int(a[p + k]) - int(b[p + k]));
    // Magenta against green differs by 255 in each of three channels, 765 in all; under a
    // half-opaque overlay about 382 remains, which does not count.
    return d > 500;
  };
  int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
  long sumX = 0, sumY = 0;
  std::vector<bool> seen(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      size_t i = static_cast<size_t>(y) * w + x;
      // Pixels take four bytes each; the fourth, alpha, is not compared.
      if (!differs(i * 4)) continue;
      seen[i] = true;
      ++area.pixels;
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
      sumX += x, sumY += y;
    }
  // Nothing visible returns a zero area, and the centroid division below never sees a zero count.
  if (!area.pixels) return area;
  // Both edges are inclusive, hence the 1: columns 10 to 14 are 5 wide.
  area.left = minX, area.top = minY, area.width = maxX - minX + 1, area.height = maxY - minY + 1;
  // The visible pixel nearest the centroid: the centroid of a ring or an L lies outside it.
  const int cx = static_cast<int>(sumX / area.pixels), cy = static_cast<int>(sumY / area.pixels);
  long best = LONG_MAX;
  for (int y = minY; y <= maxY; ++y)
    for (int x = minX; x <= maxX; ++x) {
      if (!seen[static_cast<size_t>(y) * w + x]) continue;
      // Squared distance is enough to compare; on a tie the first pixel in row order wins.
      long d = long(x - cx) * (x - cx) + long(y - cy) * (y - cy);
      if (d < best) best = d, area.x = x, area.y = y;
    }
  return area;
}

}  // namespace harvona
