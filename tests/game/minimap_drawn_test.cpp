// The radar as the UI renderer draws it, with the tractor facing east: where the
// east marker's icon and the arrow's tip land on the screen, north up and with
// the map turning. Catches a turn the wrong way round anywhere between the
// controller and the pixels.
#include <gtest/gtest.h>

#include <climits>

#include <nlohmann/json.hpp>

#include "game/shell/pref_keys.h"
#include "support/offscreen_frame.h"

using nlohmann::json;

namespace {

constexpr int kW = testing_support::kFrameWidth;
constexpr int kH = testing_support::kFrameHeight;

struct Centroid {
  int count = 0;
  double x = 0, y = 0;  // frame pixels, origin bottom left
};

json rect(glm::vec2 size, glm::vec2 pos = {0, 0}) {
  return {{"type", "UiRect"}, {"sizeDelta", {size.x, size.y}}, {"anchoredPosition", {pos.x, pos.y}}};
}

std::string radarScene(bool rotateMap) {
  json markers = {{"name", "Markers"},
                  {"components", json::array({{{"type", "UiRect"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}},
                                               {"sizeDelta", {0, 0}}},
                                              {{"type", "MarkerGroup"}}})}};
  json inner = {{"name", "InnerMap"},
                {"components", json::array({rect({160, 160}), {{"type", "InnerMap"}}, {{"type", "RoundMask"}}})},
                {"children", json::array({markers})}};
  // A red bar pointing up, with a green tip at its upper end.
  json arrow = {{"name", "Arrow"},
                {"components", json::array({rect({6, 30}), {{"type", "Image"}, {"color", {1, 0, 0, 1}}},
                                            {{"type", "MapArrow"}}})},
                {"children", json::array({{{"name", "Tip"},
                                           {"components", json::array({rect({6, 8}, {0, 15}),
                                                                       {{"type", "Image"},
                                                                        {"color", {0, 1, 0, 1}}}})}}})}};
  json radar = {{"name", "Radar"},
                {"components", json::array({rect({160, 160}),
                                            {{"type", "MapCanvasController"},
                                             {"vehicles", {"Tractor"}},
                                             {"rotateMap", rotateMap}}})},
                {"children", json::array({inner, arrow})}};
  json objects = json::array(
      {{{"name", "Canvas"},
        {"components", json::array({{{"type", "Canvas"}}, {{"type", "UiRect"}},
                                    {{"type", "Image"}, {"color", {0, 0, 0, 1}}}})},
        {"children", json::array({radar})}},
       {{"name", "Tractor"}, {"rotation", {0, 90, 0}}},
       // No sprite: the icon is a plain white square.
       {{"name", "East"}, {"position", {5, 0, 0}}, {"components", json::array({{{"type", "MapMarker"},
                                                                               {"markerSize", 16}}})}}});
  return json{{"objects", objects}}.dump();
}

class MinimapDrawn : public testing_support::OffscreenFrameTest {
protected:
  MinimapDrawn() : OffscreenFrameTest({kW, kH}) {}

  // Where pixels of one kind land; `kind` gets r, g, b.
  template <class F>
  Centroid find(F kind) {
    renderer.renderFrame(world.world());
    const std::vector<uint8_t> rgba = renderer.readPixels();  // top row first
    Centroid c;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t* p = rgba.data() + (static_cast<size_t>(kH - 1 - y) * kW + x) * 4;
        if (!kind(p[0], p[1], p[2])) continue;
        ++c.count;
        c.x += x;
        c.y += y;
      }
    if (c.count) c.x /= c.count, c.y /= c.count;
    return c;
  }
  Centroid icon() {
    return find([](int r, int g, int b) { return r > 200 && g > 200 && b > 200; });
  }
  Centroid tip() {
    return find([](int r, int g, int b) { return g > 200 && r < 80 && b < 80; });
  }
};

TEST_F(MinimapDrawn, FacingEastTheEastMarkerIsRightNorthUpAndAboveWhenTheMapTurns) {
  struct Case {
    bool rotateMap;
    glm::vec2 iconOffset;  // from the map's centre, frame pixels
    glm::vec2 tipSide;     // the arrow tip's direction from the centre
  };
  // 5 of 10 units away: half of (radius 80 less half the icon, 8).
  const Case cases[] = {{false, {36, 0}, {1, 0}}, {true, {0, 36}, {0, 1}}};
  const glm::vec2 centre{kW / 2.0f, kH / 2.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotateMap ? "the map turns" : "north up");
    world->prefs().setInt(harvona::keys::kSelectedVehicle, 0);
    ASSERT_TRUE(world.loadText(radarScene(c.rotateMap)));
    world.stepFrames(2);
    const Centroid i = icon();
    ASSERT_GT(i.count, 100);
    EXPECT_NEAR(i.x - centre.x, c.iconOffset.x, 1.5);
    EXPECT_NEAR(i.y - centre.y, c.iconOffset.y, 1.5);
    const Centroid t = tip();
    ASSERT_GT(t.count, 10);
    EXPECT_NEAR(t.x - centre.x, 15 * c.tipSide.x, 2.0);
    EXPECT_NEAR(t.y - centre.y, 15 * c.tipSide.y, 2.0);
  }
}

}  // namespace
