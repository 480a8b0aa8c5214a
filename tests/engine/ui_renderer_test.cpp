// The user interface drawn offscreen: text, pictures, fills, rotation, button
// states, masks and canvas order, judged by where the ink lands.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/log.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/png_file.h"
#include "engine/render/texture_cache.h"
#include "engine/render/ui_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/round_mask.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "support/offscreen_frame.h"
#include "support/test_world.h"

namespace {

using testing_support::TestWorld;

// One UI unit is one frame pixel.
constexpr int kWidth = testing_support::kFrameWidth;
constexpr int kHeight = testing_support::kFrameHeight;

// Channels are widened from bytes to int, so sums and differences can't wrap; sum() runs from 0
// for black to 765 for white.
struct Pixel {
  int r = 0, g = 0, b = 0;
  int sum() const { return r + g + b; }
};

// Where pixels passing a test lie, in UI coordinates (origin bottom left, y up).
struct Ink {
  int count = 0;
  // The extremes start inverted so the first pixel found sets both ends. While count is 0 they
  // keep these values, so check the count before reading a bound directly.
  int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
  double sumX = 0, sumY = 0;
  double meanX() const { return count ? sumX / count : 0; }
  double meanY() const { return count ? sumY / count : 0; }
  // Bounds are inclusive, hence the + 1: ink from 100 to 219 is 120 wide. The count test also
  // keeps the inverted start values out of the subtraction, where they would overflow.
  int width() const { return count ? maxX - minX + 1 : 0; }
  int height() const { return count ? maxY - minY + 1 : 0; }
};

struct Frame {
  std::vector<uint8_t> rgba;  // top row first
  Pixel at(int x, int y) const {
    // Rows are stored top first while y counts up, so y = 0 reads row kHeight - 1. Four bytes make
    // a pixel and alpha is dropped. x and y must lie inside the frame, as nothing checks them
    // here.
    const uint8_t* p = rgba.data() + (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4;
    return {p[0], p[1], p[2]};
  }
  // Anything brighter than the black backdrop.
  Ink ink(int threshold = 60) const {
    // The comparison is strict and on the sum of the channels, so a pixel summing to exactly 60
    // isn't ink. A higher threshold picks out bright parts, such as a white label on a coloured
    // face.
    Ink k;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (at(x, y).sum() > threshold) {
          ++k.count;
          k.minX = std::min(k.minX, x), k.maxX = std::max(k.maxX, x);
          k.minY = std::min(k.minY, y), k.maxY = std::max(k.maxY, y);
          k.sumX += x, k.sumY += y;
        }
    return k;
  }
};

// Tests build a scene with canvas(), image() and text(), keep the returned references, change
// fields through them and call frame() again to see the effect.
class UiRendererTest : public testing_support::OffscreenFrameTest {
protected:
  // One UI unit is one frame pixel.
  UiRendererTest() : OffscreenFrameTest({kWidth, kHeight}) {}

  // A canvas over a black backdrop, so ink is whatever is not black.
  hv::SceneObject& canvas(int sortingOrder = 0, bool backdrop = true) {
    // Each call makes a further root canvas. The backdrop sits on the canvas object itself, so it
    // lies beneath the children added later.
    auto& o = world->createObject("Canvas");
    o.addComponent<hv::Canvas>().sortingOrder = sortingOrder;
    o.addComponent<hv::UiRect>();
    if (backdrop) o.addComponent<hv::Image>().color = {0, 0, 0, 1};
    return o;
  }

  // An object at x, y (its lower left corner, from the parent's lower left) of w x h units.
  static hv::UiRect& place(hv::SceneObject& o, float x, float y, float w, float h) {
    auto& r = o.addComponent<hv::UiRect>();
    // With anchors and pivot all at zero, the position is the lower left corner and sizeDelta the
    // full size. 100, 60, 120, 60 thus covers pixels 100..219 across and 60..119 up.
    r.anchorMin = r.anchorMax = r.pivot = glm::vec2(0.0f);
    r.anchoredPosition = {x, y};
    r.sizeDelta = {w, h};
    return r;
  }

  // Siblings are drawn in the order they are created, so a later image covers an earlier one. The
  // rect is reached through object() on the returned component.
  hv::Image& image(hv::SceneObject& parent, float x, float y, float w, float h, glm::vec4 color) {
    auto& o = world->createObject("Image", &parent);
    place(o, x, y, w, h);
    auto& i = o.addComponent<hv::Image>();
    i.color = color;
    return i;
  }

  // Alignment 4 centres the text both ways. The ink is pure red unless the test sets another
  // colour on the returned component.
  hv::Text& text(hv::SceneObject& parent, float x, float y, float w, float h, const std::string& s, int size,
                 int alignment = 4) {
    auto& o = world->createObject("Text", &parent);
    place(o, x, y, w, h);
    auto& t = o.addComponent<hv::Text>();
    t.text = s;
    t.fontSize = size;
    t.alignment = alignment;
    t.color = {1, 0, 0, 1};
    return t;
  }

  Frame frame() {
    // Drawing and reading back go together: the Frame holds its own copy of the pixels, so frames
    // taken before and after a change can be compared.
    renderer.renderFrame(world.world());
    return {renderer.readPixels()};
  }

};

TEST_F(UiRendererTest, TextInksItsColourInsideItsRectOnly) {
  auto& ui = canvas();
  text(ui, 100, 60, 120, 60, "Hello", 24);
  Frame f = frame();
  Ink k = f.ink();
  // Fatal on purpose: without ink the bounds below would still be INT_MAX and INT_MIN, and the
  // margin arithmetic would overflow.
  ASSERT_GT(k.count, 80);
  EXPECT_GE(k.minX, 100);
  EXPECT_LE(k.maxX, 219);
  EXPECT_GE(k.minY, 60);
  EXPECT_LE(k.maxY, 119);
  // Centred both ways, within a few pixels.
  EXPECT_NEAR(k.minX - 100, 219 - k.maxX, 4);
  // The vertical margin is looser because "Hello" has no descender, so its ink sits above the
  // middle of its line.
  EXPECT_NEAR(k.minY - 60, 119 - k.maxY, 8);
  // Red ink: the strongest pixels are pure red.
  int red = 0;
  for (int y = k.minY; y <= k.maxY; ++y)
    for (int x = k.minX; x <= k.maxX; ++x) {
      Pixel p = f.at(x, y);
      // Pixels on a glyph's edge are blended with the backdrop, so the colour is judged on the
      // strong ones alone.
      if (p.r > 200) {
        ++red;
        EXPECT_LT(p.g + p.b, 20) << x << "," << y;
      }
    }
  EXPECT_GT(red, 30);
}

TEST_F(UiRendererTest, AlignmentPlacesTheInk) {
  auto& ui = canvas();
  auto& t = text(ui, 20, 20, 280, 140, "Wheat", 24);
  struct Case {
    int alignment;
    const char* where;
  };
  // The number is row * 3 + column, counted from the top left: 8 is row 2, column 2, the bottom
  // right.
  const Case cases[] = {{0, "top left"}, {2, "top right"}, {4, "middle centre"}, {6, "bottom left"}, {8, "bottom right"}};
  std::vector<Ink> inks;
  for (const Case& c : cases) {
    t.alignment = c.alignment;
    // One Text serves all cases, so this also shows that a changed alignment reaches the very next
    // frame.
    inks.push_back(frame().ink());
    ASSERT_GT(inks.back().count, 50) << c.where;
    EXPECT_GE(inks.back().minX, 20) << c.where;
    EXPECT_LE(inks.back().maxX, 299) << c.where;
  }
  // The names follow the order of the cases above. The references stay valid because the vector no
  // longer grows.
  const Ink &topLeft = inks[0], &topRight = inks[1], &middle = inks[2], &bottomLeft = inks[3], &bottomRight = inks[4];
  // The rect covers 20..299 by 20..159, so these bounds allow about six pixels of side bearing and
  // ten of line spacing.
  EXPECT_LT(topLeft.minX, 26);
  EXPECT_GT(topRight.maxX, 293);
  EXPECT_GT(topLeft.maxY, 150);
  EXPECT_LT(bottomLeft.minY, 30);
  EXPECT_GT(topRight.meanX(), middle.meanX() + 50);
  EXPECT_LT(topLeft.meanX(), middle.meanX() - 50);
  EXPECT_GT(topLeft.meanY(), middle.meanY() + 30);
  EXPECT_LT(bottomRight.meanY(), middle.meanY() - 30);
  EXPECT_NEAR(bottomRight.meanY(), bottomLeft.meanY(), 1.0);
  // The same word, only moved.
  EXPECT_EQ(topLeft.count, bottomRight.count);
  // Out of range reads as the nearest valid one instead of drawing nowhere.
  t.alignment = 42;
  // 42 is clamped to 8, hence the comparison with the bottom right.
  Ink clamped = frame().ink();
  EXPECT_EQ(clamped.minX, bottomRight.minX);
  EXPECT_EQ(clamped.minY, bottomRight.minY);
}

TEST_F(UiRendererTest, ALargerFontHasMoreInkAndStaysSharpWhenTheWindowScales) {
  auto& ui = canvas();
  auto& t = text(ui, 10, 10, 300, 160, "Harvest", 16);
  Ink small = frame().ink();
  t.fontSize = 32;
  Ink large = frame().ink();
  // Doubling the size gives up to four times the area; two and a half leaves room for thin
  // strokes. Multiplying before dividing keeps the half: 101 * 5 / 2 is 252, while 101 * (5 / 2)
  // would be 202.
  EXPECT_GT(large.count, small.count * 5 / 2);
  EXPECT_GT(large.width(), small.width() * 3 / 2);
  EXPECT_GT(large.height(), small.height() * 3 / 2);
  // Half the UI space on the same frame: every unit is two pixels, the text twice as tall.
  world->services.setScreenSize(kWidth / 2, kHeight / 2);
  t.fontSize = 16;
  // The rect is halved along with the space: 5, 5, 150, 80 at two pixels a unit covers the same
  // pixels as 10, 10, 300, 160 before, and 16 units of font are again 32 pixels.
  auto* r = t.object().getComponent<hv::UiRect>();
  r->anchoredPosition = {5, 5};
  r->sizeDelta = {150, 80};
  Ink scaled = frame().ink();
  EXPECT_NEAR(scaled.height(), large.height(), 3);
  EXPECT_NEAR(scaled.count, large.count, large.count / 10);
}

TEST_F(UiRendererTest, WrapsAtTheRectWidthAndAtNewLines) {
  auto& ui = canvas();
  auto& t = text(ui, 110, 10, 100, 160, "Plough the field before you sow the seed", 18);
  Ink wrapped = frame().ink();
  ASSERT_GT(wrapped.count, 100);
  EXPECT_GE(wrapped.minX, 110);
  EXPECT_LE(wrapped.maxX, 209);
  // More than 54 pixels of ink can't come from one line at size 18.
  EXPECT_GT(wrapped.height(), 3 * 18);  // several lines

  t.text = "Sow";
  Ink one = frame().ink();
  t.text = "Sow\nSow";
  Ink two = frame().ink();
  // The ink grows by the distance between two baselines, whatever the height of the word itself,
  // so one line's measure is taken first.
  EXPECT_GT(two.height(), one.height() + 15);
  EXPECT_NEAR(two.count, 2 * one.count, one.count / 5);
}

TEST_F(UiRendererTest, RadialFillKeepsATurnFromTheTopClockwise) {
  auto& ui = canvas();
  auto& disc = image(ui, 110, 40, 100, 100, {1, 1, 1, 1});
  disc.filled = true;
  // Method 2 is the radial fill; the linear test below leaves the method at its default.
  disc.fillMethod = 2;
  struct Case {
    float amount;
    bool topRight, bottomRight, bottomLeft, topLeft;
  };
  // The amounts are whole quarter turns, so a cut runs along a quadrant's border and never through
  // a sampled centre.
  const Case cases[] = {{0.25f, true, false, false, false},
                        {0.5f, true, true, false, false},
                        {0.75f, true, true, true, false},
                        {1.0f, true, true, true, true},
                        {0.0f, false, false, false, false}};
  for (const Case& c : cases) {
    disc.setFillAmount(c.amount);
    Frame f = frame();
    // White sums to 765, so 600 accepts a filled pixel and rejects one half covered.
    auto lit = [&](int x, int y) { return f.at(x, y).sum() > 600; };
    // Quadrant centres, the disc's centre at (160, 90).
    EXPECT_EQ(lit(185, 115), c.topRight) << c.amount;
    EXPECT_EQ(lit(185, 65), c.bottomRight) << c.amount;
    EXPECT_EQ(lit(135, 65), c.bottomLeft) << c.amount;
    EXPECT_EQ(lit(135, 115), c.topLeft) << c.amount;
    if (c.amount == 0.25f) {
      Ink k = f.ink();
      // A quarter turn leaves ink right of 160 and above 90; the bounds grant one pixel for a
      // softened edge.
      EXPECT_GE(k.minX, 159);
      EXPECT_GE(k.minY, 89);
    }
  }
}

TEST_F(UiRendererTest, LinearFillCutsFromItsOrigin) {
  auto& ui = canvas();
  auto& bar = image(ui, 60, 80, 200, 20, {1, 1, 1, 1});
  bar.filled = true;
  // A quarter of 200 is 50, so the fill ends near 110 when it starts at the left. With origin 1 it
  // starts at the right and covers 210..259.
  bar.setFillAmount(0.25f);
  Ink left = frame().ink();
  EXPECT_NEAR(left.minX, 60, 1);
  EXPECT_NEAR(left.maxX, 110, 2);
  bar.fillOrigin = 1;
  Ink right = frame().ink();
  EXPECT_NEAR(right.minX, 210, 2);
  EXPECT_NEAR(right.maxX, 259, 1);
}

TEST_F(UiRendererTest, RotationTurnsTheObjectAndItsChildrenAboutThePivot) {
  auto& ui = canvas();
  auto& bar = image(ui, 0, 0, 160, 10, {1, 1, 1, 1});  // 80..240 x 85..95
  auto* rect = bar.object().getComponent<hv::UiRect>();
  // Moving the pivot to the middle makes anchoredPosition the bar's centre: 160 - 80 = 80 and 90 -
  // 5 = 85 give its lower left corner.
  rect->pivot = {0.5f, 0.5f};
  rect->anchoredPosition = {160, 90};
  // The child is placed from the bar's lower left, so it covers 230..239 across and (235, 90)
  // falls inside it.
  image(bar.object(), 150, 0, 10, 10, {1, 0, 0, 1});  // a red tip at the right end
  auto lit = [](const Frame& f, int x, int y) { return f.at(x, y).sum() > 200; };
  Frame flat = frame();
  EXPECT_TRUE(lit(flat, 200, 90));
  EXPECT_FALSE(lit(flat, 160, 130));
  EXPECT_GT(flat.at(235, 90).r, 200);
  EXPECT_LT(flat.at(235, 90).g, 30);

  // A quarter turn about (160, 90) takes (235, 90), 75 to the right, to (160, 165), 75 up. The
  // white left end goes down to (160, 15), where green tells it from the red tip.
  rect->rotation = 90.0f;  // counter-clockwise: the right end points up
  Frame turned = frame();
  Ink k = turned.ink();
  EXPECT_FALSE(lit(turned, 200, 90));
  EXPECT_TRUE(lit(turned, 160, 130));
  EXPECT_NEAR(k.width(), 10, 2);
  EXPECT_NEAR(k.height(), 160, 2);
  EXPECT_GT(turned.at(160, 165).r, 200);  // the tip went up with it
  EXPECT_LT(turned.at(160, 165).g, 30);
  EXPECT_GT(turned.at(160, 15).g, 200);

  rect->rotation = 45.0f;
  Ink diagonal = frame().ink();
  // At 45 degrees both sides of the bounding box are (160 + 10) / 1.414, about 120, which is why
  // width and height agree.
  EXPECT_NEAR(diagonal.width(), diagonal.height(), 3);
  EXPECT_GT(diagonal.width(), 100);
  EXPECT_LT(diagonal.width(), 130);
}

TEST_F(UiRendererTest, PlainImagesAreRoundedUnlessTheyCoverTheScreen) {
  auto& ui = canvas(0, false);
  image(ui, 100, 50, 120, 80, {1, 1, 1, 1});
  Frame f = frame();
  EXPECT_GT(f.at(160, 90).sum(), 750);
  EXPECT_GT(f.at(101, 90).sum(), 750);    // the edge's middle is full
  // The corner is compared with the edge rather than with a fixed value, since the cut pixel shows
  // whatever lies beneath and there is no backdrop here.
  EXPECT_LT(f.at(100, 50).sum(), f.at(101, 90).sum() - 150);  // the corner is cut
  // A screen-filling image keeps its corners.
  auto& full = image(ui, 0, 0, kWidth, kHeight, {0, 1, 0, 1});
  (void)full;
  Frame g = frame();
  // Rounding would let the white image or the background through at these corners; pure green
  // shows that the full image reaches them.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{kWidth - 1, kHeight - 1}, std::pair{0, kHeight - 1}})
    EXPECT_GT(g.at(x, y).g, 250) << x << "," << y;
}

TEST_F(UiRendererTest, AButtonStandsOnAnEdgeAndSinksDarkerWhilePressed) {
  auto& ui = canvas();
  auto& face = image(ui, 110, 70, 100, 40, {0.3f, 0.6f, 1.0f, 1});
  face.object().addComponent<hv::Button>();
  auto& label = text(face.object(), 0, 0, 100, 40, "Go", 24);
  label.color = {1, 1, 1, 1};
  Frame up = frame();
  // The face covers 110..209 by 70..109. This point is on it but clear of the centred label, so
  // label ink can't disturb the reading.
  Pixel faceUp = up.at(120, 100);
  Pixel edge = up.at(160, 68);  // below the face
  EXPECT_GT(edge.sum(), 60);
  EXPECT_LT(edge.sum(), faceUp.sum() - 100);
  // The face sums to about (0.3 + 0.6 + 1.0) * 255 = 485, so a threshold of 700 keeps just the
  // white label.
  Ink labelUp = up.ink(700);

  auto& pointer = hv::UiSystem::of(world.world());
  // The point lies over both the label and the face. The press is held by the UiSystem across
  // frames until the matching pointerUp.
  pointer.pointerDown({160, 90});
  Frame down = frame();
  Pixel faceDown = down.at(120, 100);
  EXPECT_LT(faceDown.sum(), faceUp.sum() - 60);
  EXPECT_GT(faceDown.b, faceDown.r);  // still the button's blue
  Ink labelDown = down.ink(700);
  EXPECT_LT(labelDown.meanY(), labelUp.meanY() - 1.5);  // sunk with the face
  EXPECT_NEAR(labelDown.count, labelUp.count, labelUp.count / 10);

  pointer.pointerUp({160, 90});
  // Exact equality: releasing must restore the first look completely, with no shade left over.
  EXPECT_EQ(frame().at(120, 100).sum(), faceUp.sum());
  // Any finger holds it down, whatever its number.
  pointer.pointerDown({160, 90}, 42);
  EXPECT_EQ(frame().at(120, 100).sum(), faceDown.sum());
  pointer.pointerUp({160, 90}, 42);
}

TEST_F(UiRendererTest, ANonInteractableButtonIsGreyedAndFaded) {
  auto& ui = canvas();
  auto& face = image(ui, 110, 70, 100, 40, {0.2f, 0.5f, 1.0f, 1});
  auto& button = face.object().addComponent<hv::Button>();
  Pixel live = frame().at(130, 95);
  button.interactable = false;
  Pixel dead = frame().at(130, 95);
  // The gap between the strongest and weakest channel measures colourfulness. The live blue spans
  // about 51..255, a spread of 204, so the greyed one must stay below 102.
  auto spread = [](Pixel p) { return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}); };
  EXPECT_LT(spread(dead), spread(live) / 2);
  EXPECT_LT(dead.sum(), live.sum());
  // Pressing it changes nothing: it takes no press.
  hv::UiSystem::of(world.world()).pointerDown({160, 90});
  Pixel pressed = frame().at(130, 95);
  EXPECT_EQ(pressed.sum(), dead.sum());
}

TEST_F(UiRendererTest, CanvasesDrawBySortingOrderInBothModes) {
  auto& red = canvas(2, false);
  image(red, 0, 0, kWidth, kHeight, {1, 0, 0, 1});
  auto& blue = canvas(1, false);
  // The two canvases differ in render mode, yet the order alone decides: red with 2 covers blue
  // with 1, although red was created first.
  blue.getComponent<hv::Canvas>()->renderMode = 1;
  image(blue, 0, 0, kWidth, kHeight, {0, 0, 1, 1});
  image(blue, 0, 0, 50, 50, {0, 1, 0, 1});
  Frame f = frame();
  EXPECT_GT(f.at(160, 90).r, 250);
  EXPECT_GT(f.at(10, 10).r, 250);
  // The order is read again for the next frame. With 0 red drops below blue, and blue's green
  // square appears over its own background.
  red.getComponent<hv::Canvas>()->sortingOrder = 0;
  Frame g = frame();
  EXPECT_GT(g.at(160, 90).b, 250);
  EXPECT_GT(g.at(25, 25).g, 250);
}

TEST_F(UiRendererTest, ANestedCanvasIsDrawnWhereThePointerFindsIt) {
  auto& outer = canvas(0, false);
  auto& nested = world->createObject("Nested", &outer);
  nested.addComponent<hv::Canvas>().sortingOrder = 10;  // the outermost canvas's order counts
  nested.addComponent<hv::UiRect>();
  // The nested canvas's 10 would beat the middle canvas's 5 if it counted. The outer canvas's 0
  // applies instead, so red wins wherever the two overlap, from x = 100 on.
  auto& blue = image(nested, 0, 0, kWidth, kHeight, {0, 0, 1, 1});
  auto& middle = canvas(5, false);
  auto& red = image(middle, 100, 0, 220, kHeight, {1, 0, 0, 1});
  Frame f = frame();
  EXPECT_GT(f.at(50, 90).b, 250);
  EXPECT_GT(f.at(200, 90).r, 250);
  glm::vec2 screen{kWidth, kHeight};
  // The object drawn on top and the object hit must be the same. At (200, 90) both images lie
  // under the point, so the order decides there.
  EXPECT_EQ(hv::uiHitTest(world.world(), {50, 90}, screen).target, &blue.object());
  EXPECT_EQ(hv::uiHitTest(world.world(), {200, 90}, screen).target, &red.object());
  nested.getComponent<hv::Canvas>()->setEnabled(false);
  EXPECT_LT(frame().at(50, 90).b, 250);
}

TEST_F(UiRendererTest, ARoundMaskClipsToItsCircle) {
  auto& ui = canvas();
  auto& radar = world->createObject("Radar", &ui);
  place(radar, 110, 40, 100, 100);
  radar.addComponent<hv::RoundMask>();
  // Offset by -50 from the radar's corner at (110, 40), the map spans 60..259 across, well past
  // the circle of radius 50 around (160, 90).
  auto& map = image(radar, -50, -50, 200, 200, {1, 1, 1, 1});  // larger than the mask
  Frame f = frame();
  EXPECT_GT(f.at(160, 90).sum(), 700);
  EXPECT_GT(f.at(160, 138).sum(), 700);  // just inside the top
  // This point is 48 off the centre both ways, about 68 away, so it is inside the rect but outside
  // the circle.
  EXPECT_LT(f.at(112, 42).sum(), 60);    // the rect's corner, outside the circle
  EXPECT_LT(f.at(160, 145).sum(), 60);   // beyond the rect
  Ink k = f.ink();
  EXPECT_NEAR(k.width(), 100, 2);
  EXPECT_NEAR(k.count, 3.14159 * 50 * 50, 150);
  radar.getComponent<hv::RoundMask>()->setEnabled(false);
  (void)map;
  // The whole circle holds about 7854 pixels; 190 * 170 = 32300 can be reached only if the map is
  // no longer clipped.
  EXPECT_GT(frame().ink().count, 190 * 170);
}

TEST(RoundMaskContent, IsWrittenInAScene) {
  TestWorld world;
  ASSERT_TRUE(world.loadText(R"({"objects": [{"name": "Radar", "components": [{"type": "RoundMask"}]}]})"));
  EXPECT_NE(world->find("Radar")->getComponent<hv::RoundMask>(), nullptr);
}

class UiRendererPictureTest : public UiRendererTest {
protected:
  void SetUp() override {
    UiRendererTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so it has to be checked before
    // going on.
    if (IsSkipped()) return;
    // The process id keeps test programs running side by side out of each other's directory.
    dir = std::filesystem::temp_directory_path() / ("ui_renderer_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    world->resources.setRoot(dir);
    // Left half red, right half blue.
    constexpr int w = 64, h = 4;
    std::vector<uint8_t> px(w * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = px.data() + (y * w + x) * 4;
        p[0] = x < w / 2 ? 255 : 0, p[1] = 0, p[2] = x < w / 2 ? 0 : 255, p[3] = 255;
      }
    ASSERT_TRUE(hv::writePng((dir / "halves.png").string(), hv::RgbaImage{w, h, px}));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(UiRendererPictureTest, SpritesAreTintedAndKeepTheirCorners) {
  auto& ui = canvas();
  auto& pic = image(ui, 100, 50, 120, 80, {1, 1, 1, 1});
  pic.sprite = "halves";
  Frame f = frame();
  EXPECT_GT(f.at(110, 90).r, 250);
  EXPECT_GT(f.at(210, 90).b, 250);
  EXPECT_GT(f.at(100, 50).r, 250);  // a picture is not rounded, nor does its far edge wrap round
  EXPECT_GT(f.at(219, 129).b, 250);
  pic.color = {0.5f, 0.5f, 0.5f, 1};
  // The tint multiplies the picture: 255 * 0.5 is about 128.
  EXPECT_NEAR(frame().at(110, 90).r, 128, 3);

  pic.sprite = "nowhere";  // a plain shape in the colour instead
  Pixel plain = frame().at(160, 90);
  EXPECT_NEAR(plain.r, 128, 3);
  EXPECT_NEAR(plain.b, 128, 3);
}

TEST_F(UiRendererPictureTest, ARawImageShowsItsUvRect) {
  auto& ui = canvas();
  auto& o = world->createObject("Raw", &ui);
  place(o, 100, 50, 120, 80);
  auto& raw = o.addComponent<hv::RawImage>();
  raw.texture = "halves";
  // The values are x, y, width and height in texture space, so this picks the blue half and
  // stretches it over the whole rect, which is why both edges are sampled.
  raw.uvRect = {0.5f, 0.0f, 0.5f, 1.0f};
  Frame f = frame();
  for (int x : {102, 160, 218}) {
    EXPECT_GT(f.at(x, 90).b, 250) << x;
    EXPECT_LT(f.at(x, 90).r, 5) << x;
  }
  raw.uvRect = {0.0f, 0.0f, 0.5f, 1.0f};
  EXPECT_GT(frame().at(212, 90).r, 250);
  // Beyond 0..1 the texture repeats: two pairs of halves.
  raw.uvRect = {0.0f, 0.0f, 2.0f, 1.0f};
  Frame tiled = frame();
  // Two repeats over 120 pixels make each half 30 wide: red 100..129, blue 130..159, red 160..189,
  // blue 190..219.
  for (auto [x, red] : {std::pair{110, true}, std::pair{150, false}, std::pair{170, true}, std::pair{210, false}})
    EXPECT_EQ(tiled.at(x, 90).r > 250, red) << x;
}

// A renderer of its own on the frame's context, to see inside its caches.
class UiRendererCacheTest : public UiRendererTest {
protected:
  Frame draw(hv::UiRenderer& ui) {
    // Nothing is cleared here, so the drawing lands on top of what the frame already holds.
    ui.draw(world.world(), {kWidth, kHeight}, textures);
    return {renderer.readPixels()};
  }
  hv::TextureCache textures;
};

TEST_F(UiRendererCacheTest, TextChangingEveryFrameKeepsTheCacheBounded) {
  hv::UiRenderer ui;
  ASSERT_EQ(ui.init(), "");
  auto& root = canvas(0, false);
  text(root, 10, 10, 300, 40, "Score", 24);
  auto& typing = text(root, 10, 60, 300, 40, "", 24);
  size_t most = 0;
  for (int i = 0; i < 1000; ++i) {
    typing.text = "Typed " + std::to_string(i);
    draw(ui);
    // The peak is recorded after each draw, since the final count alone would hide a cache that
    // swelled and shrank again.
    most = std::max(most, ui.stats().textTextures);
    ASSERT_EQ(ui.stats().texts, 2);
  }
  EXPECT_EQ(ui.stats().textRenders, 1001u);  // the steady label once, each typed text once
  EXPECT_LE(most, 130u);
  // A text's picture is bounded by its rect: 300 * 40 pixels of four bytes, 48000 bytes, times the
  // 130 allowed.
  EXPECT_LT(ui.stats().textBytes, 130u * 300 * 40 * 4);
  // Once the text stops changing, the old strings go.
  for (int i = 0; i < 200; ++i) draw(ui);
  EXPECT_EQ(ui.stats().textTextures, 2u);
  // An unchanged count shows that the two texts in use were never dropped and rendered again.
  EXPECT_EQ(ui.stats().textRenders, 1001u);
}

TEST_F(UiRendererCacheTest, AMissingFontLogsOnceAndSkipsOnlyTheText) {
  hv::UiRenderer ui(hv::FontFiles{"/nonexistent/font.ttf", "/nonexistent/bold.ttf"});
  ASSERT_EQ(ui.init(), "");
  auto& root = canvas(0, false);
  image(root, 0, 0, 50, 50, {0, 1, 0, 1});
  text(root, 100, 60, 120, 60, "Hello", 24);
  // A second size makes a second request for the font, which must not bring a second error.
  text(root, 100, 10, 120, 60, "Big", 48);
  // Taken before any drawing, so messages from earlier tests aren't counted.
  uint64_t since = hv::Log::instance().nextSeq();
  renderer.renderFrame(world.world());  // the real renderer draws the text
  Ink withFont = Frame{renderer.readPixels()}.ink();
  for (int i = 0; i < 3; ++i) draw(ui);
  EXPECT_EQ(ui.stats().texts, 0);
  int errors = 0;
  for (const auto& line : hv::Log::instance().since(since))
    if (line.severity == hv::Severity::Error && line.text.find("font") != std::string::npos) ++errors;
  EXPECT_EQ(errors, 1);
  // Over the frame the real renderer left: nothing new, the image is still there.
  Frame f = draw(ui);
  EXPECT_GT(f.at(10, 10).g, 250);
  EXPECT_EQ(f.ink().count, withFont.count);
}

}  // namespace
