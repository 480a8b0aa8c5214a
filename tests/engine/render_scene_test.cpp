// The 3D scene as a player sees it, drawn offscreen and judged by relations
// between pixels: light, fog, sky, textures, blending, instancing, culling.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"
#include "support/offscreen_frame.h"
#include "support/scene_pieces.h"
#include "support/test_world.h"

namespace {

using testing_support::TestWorld;

constexpr int kWidth = testing_support::kFrameWidth;
constexpr int kHeight = testing_support::kFrameHeight;

struct Pixel {
  int r = 0, g = 0, b = 0, a = 0;
  int sum() const { return r + g + b; }
  // Sum of the differences per channel, with c given in 0..1 and scaled to 0..255. It runs from 0
  // to 765: a black pixel is 510 away from the magenta {1, 0, 1}.
  int distance(glm::vec3 c) const {
    return std::abs(r - int(c.x * 255)) + std::abs(g - int(c.y * 255)) + std::abs(b - int(c.z * 255));
  }
};

enum class Hue { Red, Green, Blue, Yellow, Dark, Other };

// Sorts by ratio and not by exact value, so that shading does not change the answer. Dark is
// tested first, because ratios mean little near black. Yellow comes after the single colours:
// (200, 180, 40) fails the red test, as 200 is not over 360, and passes this one, as both 200 and
// 180 are over 80. White and grey are Other.
Hue hue(Pixel p) {
  if (std::max({p.r, p.g, p.b}) < 50) return Hue::Dark;
  if (p.r > 2 * p.g && p.r > 2 * p.b) return Hue::Red;
  if (p.g > 2 * p.r && p.g > 2 * p.b) return Hue::Green;
  if (p.b > 2 * p.r && p.b > 2 * p.g) return Hue::Blue;
  if (p.r > 2 * p.b && p.g > 2 * p.b) return Hue::Yellow;
  return Hue::Other;
}

class RenderScene : public testing_support::OffscreenFrameTest {
protected:
  hv::MeshRenderer& add(hv::PrimitiveMesh mesh, glm::vec3 at, glm::vec3 scale, glm::vec4 color) {
    return testing_support::mesh(world.world(), mesh, at, scale, color);
  }
  hv::MeshRenderer& box(glm::vec3 at, glm::vec3 scale, glm::vec4 color) {
    return add(hv::PrimitiveMesh::Box, at, scale, color);
  }

  // The position is set before lookAt, since the direction to the target depends on where the
  // camera stands.
  hv::Camera& camera(glm::vec3 at, glm::vec3 target) {
    auto& o = world->createObject("Camera");
    o.transform().setPosition(at);
    o.transform().lookAt(target);
    return o.addComponent<hv::Camera>();
  }

  // Each call creates another settings object, so a test that changes several values keeps the
  // reference instead of calling again.
  hv::RenderSettings& settings() { return world->createObject("Settings").addComponent<hv::RenderSettings>(); }

  // Draws the current world and reads the picture back as four bytes per pixel, rows from the top.
  // The result is a copy, so it can be compared with a later frame.
  std::vector<uint8_t> frame() {
    renderer.renderFrame(world.world());
    auto pixels = renderer.readPixels();
    EXPECT_EQ(pixels.size(), static_cast<size_t>(renderer.width() * renderer.height() * 4));
    return pixels;
  }

  // x, y as fractions of the frame, y from the top.
  Pixel at(const std::vector<uint8_t>& p, float fx, float fy) const {
    int w = renderer.width(), h = renderer.height();
    // The clamp lets 1.0 be passed for the last column or row: 1.0 * w would be one past the end.
    // It also means that a point outside the frame silently reads an edge pixel.
    int x = std::clamp(static_cast<int>(fx * w), 0, w - 1), y = std::clamp(static_cast<int>(fy * h), 0, h - 1);
    // Row times width plus column, four bytes each. In a frame 320 wide, x 160 and y 90 start at
    // byte (90 * 320 + 160) * 4 = 115840.
    const uint8_t* q = p.data() + (static_cast<size_t>(y) * w + x) * 4;
    return {q[0], q[1], q[2], q[3]};
  }

  // Where a world point lands, through the drawing camera.
  Pixel atWorld(const std::vector<uint8_t>& p, glm::vec3 point) {
    // Uses the camera and aspect ratio of the drawing itself, so the pixel matches the picture
    // even after a resize.
    auto view = hv::cameraView(hv::drawingCamera(world.world()),
                               static_cast<float>(renderer.width()) / static_cast<float>(renderer.height()));
    glm::vec4 clip = view.viewProjection() * glm::vec4(point, 1.0f);
    // Dividing by w gives -1..1 with y upwards, which becomes 0..1 with y downwards: 0.5 across
    // and 0.5 up turns into 0.75 and 0.25. The point has to be in front of the camera, and the
    // pixel shows whatever is nearest there, which may be something else.
    return at(p, (clip.x / clip.w + 1.0f) * 0.5f, (1.0f - clip.y / clip.w) * 0.5f);
  }

  // Pixels of one hue in 4-connected groups: one group per separate object.
  int groupsOf(const std::vector<uint8_t>& p, Hue h) const {
    const int w = renderer.width(), height = renderer.height();
    std::vector<int> seen(static_cast<size_t>(w) * height, 0);
    // Half a pixel is added to aim at the centre, so that rounding down in at() gives back the
    // same x and y.
    auto is = [&](int x, int y) { return hue(at(p, (x + 0.5f) / w, (y + 0.5f) / height)) == h; };
    int groups = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < w; ++x) {
        if (seen[y * w + x] || !is(x, y)) continue;
        ++groups;
        std::vector<std::pair<int, int>> todo{{x, y}};
        seen[y * w + x] = 1;
        while (!todo.empty()) {
          auto [cx, cy] = todo.back();
          todo.pop_back();
          for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            int nx = cx + dx, ny = cy + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= height || seen[ny * w + nx] || !is(nx, ny)) continue;
            // Marked when it is queued and not when it is taken out; otherwise several neighbours
            // could queue the same pixel.
            seen[ny * w + nx] = 1;
            todo.push_back({nx, ny});
          }
        }
      }
    return groups;
  }

};

TEST_F(RenderScene, FacesTowardsTheSunAreBrighterThanFacesAway) {
  // A mirroring scale must light and cull the same outside.
  for (glm::vec3 scale : {glm::vec3(2.0f), glm::vec3(-2.0f, 2.0f, 2.0f)}) {
    TestWorld fresh;
    // Each case starts with an empty world. The previous one moves into the local and is destroyed
    // at the end of the pass, so references into it must not be kept across passes.
    std::swap(world, fresh);
    settings().sunDirection = {-1, -1, 0};  // lights the top and +x, not the front (-z)
    // Seen from here, the top, the +x side and the front all face the camera. At a scale of 2 the
    // faces lie 1 away from the centre, which is where the three samples are taken.
    camera({4, 5, -6}, {0, 0, 0});
    box({0, 0, 0}, scale, {0.8f, 0.8f, 0.8f, 1});
    auto p = frame();
    Pixel top = atWorld(p, {0, 1, 0}), side = atWorld(p, {1, 0, 0}), front = atWorld(p, {0, 0, -1});
    // Sums run up to 765, so a gap of 60 is clear of rounding without fixing the exact lighting.
    EXPECT_GT(top.sum(), front.sum() + 60) << scale.x;
    EXPECT_GT(side.sum(), front.sum() + 60) << scale.x;
    EXPECT_GT(front.sum(), 60) << "ambient light reaches the shaded face";
  }
}

TEST_F(RenderScene, FogTakesFarObjectsTowardsItsColour) {
  const glm::vec3 fogColor{1.0f, 0.0f, 1.0f};
  for (bool foggy : {true, false}) {
    TestWorld fresh;
    std::swap(world, fresh);
    auto& s = settings();
    s.fogColor = fogColor;
    s.fogStart = 5.0f;
    s.fogEnd = foggy ? 250.0f : 5.0f;  // an empty range turns fog off
    camera({0, 0, 0}, {0, 0, 1});
    // The far one is as large on the screen as the near one.
    box({-2.5f, 0, 8}, glm::vec3(2.0f), {0.2f, 0.8f, 0.2f, 1});
    box({50, 0, 160}, glm::vec3(40.0f), {0.2f, 0.8f, 0.2f, 1});
    auto p = frame();
    // The samples lie on the front faces: 8 - 1 = 7 and 160 - 20 = 140. Between a start of 5 and
    // an end of 250 that is about 1% and 55% of the way, so the far box must be much closer to the
    // fog colour.
    Pixel near = atWorld(p, {-2.5f, 0, 7}), far = atWorld(p, {50, 0, 140});
    if (foggy) {
      EXPECT_LT(far.distance(fogColor), near.distance(fogColor) - 150);
    } else {
      // Without fog, boxes of the same colour and facing must look alike at either distance.
      EXPECT_NEAR(far.g, near.g, 6);
      EXPECT_NEAR(far.r, near.r, 6);
    }
  }
}

TEST_F(RenderScene, OpaqueThingsShadowTheGroundEvenFromOutsideTheView) {
  struct Case {
    float shadowDistance;
    float alpha;
    bool casterInView;
    bool shadowed;
    bool rendererShadows = true;
    bool playerShadows = true;  // the world's graphics options
  };
  // The first two cases cast a shadow, with the box inside and outside the view. Each of the
  // others changes one thing that must stop it: a shadow distance of 0, a see-through caster, the
  // renderer's switch, the player's option.
  for (const Case& c : {Case{60, 1, true, true}, Case{60, 1, false, true}, Case{0, 1, true, false},
                        Case{60, 0.5f, true, false}, Case{60, 1, true, false, false},
                        Case{60, 1, true, false, true, false}}) {
    TestWorld fresh;
    std::swap(world, fresh);
    renderer.setShadows(c.rendererShadows);
    world->graphics.shadows = c.playerShadows;
    auto& s = settings();
    s.sunDirection = {1, -1, 0};  // the shadow of a box 2 m up falls 2 m to +x
    s.shadowDistance = c.shadowDistance;
    add(hv::PrimitiveMesh::Plane, {0, 0, 0}, {40, 1, 40}, {0.8f, 0.8f, 0.8f, 1});
    auto& caster = box({0, 2, 0}, glm::vec3(1.0f), {0.8f, 0.2f, 0.2f, c.alpha});
    auto& cam = camera({2, 3, -3}, {2, 0, 0});
    if (!c.casterInView) cam.fieldOfView = 20;  // the box is well outside
    auto p = frame();
    // Asked after the frame, because the answer combines the renderer's own switch with the option
    // of the world just drawn.
    EXPECT_EQ(renderer.shadows(), c.rendererShadows && c.playerShadows);
    // The two spots lie on the same ground on either side of the box, and only the +x one is where
    // its shadow falls.
    Pixel shade = atWorld(p, {2, 0, 0}), open = atWorld(p, {-2, 0, 0});
    if (c.casterInView) {
      if (c.shadowed)
        EXPECT_LT(shade.sum(), open.sum() * 3 / 4) << c.shadowDistance << " " << c.alpha;
      else
        EXPECT_NEAR(shade.sum(), open.sum(), 6)
            << c.shadowDistance << " " << c.alpha << " " << c.rendererShadows << " " << c.playerShadows;
    } else {
      // The box was left out of the visible drawing, yet it still has to appear in the shadow
      // pass.
      EXPECT_EQ(renderer.sceneStats().culled, 1);
      Pixel centre = at(p, 0.5f, 0.5f);
      // In the narrow view the open spot is outside the frame as well. The comparison is therefore
      // with the same pixel, drawn again without the caster.
      caster.setEnabled(false);
      EXPECT_LT(centre.sum(), at(frame(), 0.5f, 0.5f).sum() * 3 / 4);
    }
  }
}

TEST_F(RenderScene, TheSkyRunsFromHorizonToZenithAndTurnsWithTheView) {
  auto plain = frame();  // no settings: the defaults
  auto& off = settings();
  off.skyTop = {1, 0, 0};
  off.setEnabled(false);
  EXPECT_EQ(frame(), plain) << "a disabled RenderSettings changes nothing";

  auto& s = settings();
  s.skyTop = {0.0f, 0.2f, 1.0f};
  s.skyHorizon = {1.0f, 1.0f, 1.0f};
  s.sunDirection = {0, -1, 1};  // high up behind the camera
  auto& cam = camera({0, 0, 0}, {0, 0, 1});
  // Near 0 for the white horizon and large for the blue zenith, whatever the brightness.
  auto blueness = [](Pixel p) { return p.b - p.r; };
  auto level = frame();
  Pixel horizon = at(level, 0.5f, 0.5f), top = at(level, 0.5f, 0.0f);
  EXPECT_LT(blueness(horizon), 30);
  EXPECT_GT(blueness(top), blueness(horizon) + 80);
  // The target is about 63 degrees above level, as it lies 2 up for 1 forward. The centre of this
  // frame should be bluer than even the top row of the level one.
  cam.transform().lookAt({0, 2, 1});  // up at the zenith
  EXPECT_GT(blueness(at(frame(), 0.5f, 0.5f)), blueness(top));
}

// A picture in four colours, made with the renderer itself: red top left, blue
// top right, green bottom left, yellow bottom right.
std::string writeQuadrants(hv::GlRenderer& renderer, const std::filesystem::path& folder) {
  TestWorld painter;
  painter->services.setScreenSize(1280, 720);
  auto& canvas = painter->createObject("Canvas");
  canvas.addComponent<hv::Canvas>();
  canvas.addComponent<hv::UiRect>();
  // lo is the lower left corner as a fraction of the canvas, with y from the bottom: {0, 0.5} is
  // the top left quarter.
  auto quadrant = [&](glm::vec2 lo, glm::vec4 color) {
    auto& o = painter->createObject("Quadrant", &canvas);
    auto& rect = o.addComponent<hv::UiRect>();
    rect.anchorMin = lo;
    rect.anchorMax = lo + glm::vec2(0.5f);
    // With no extra size, the anchors alone decide the area, so the four quarters meet without
    // gaps at any frame size.
    rect.sizeDelta = glm::vec2(0.0f);
    o.addComponent<hv::Image>().color = color;
  };
  quadrant({0.0f, 0.5f}, {1, 0, 0, 1});
  quadrant({0.5f, 0.5f}, {0, 0, 1, 1});
  quadrant({0.0f, 0.0f}, {0, 1, 0, 1});
  quadrant({0.5f, 0.0f}, {1, 1, 0, 1});
  renderer.renderFrame(painter.world());
  std::filesystem::create_directories(folder);
  return renderer.writePng((folder / "quadrants.png").string()) ? "quadrants" : "";
}

TEST_F(RenderScene, TexturesShowThroughTheirMaterial) {
  auto folder = std::filesystem::path(::testing::TempDir()) / "render_scene_textures";
  ASSERT_EQ(writeQuadrants(renderer, folder), "quadrants");
  // From here on, texture names are looked up in the folder that was just written.
  world->resources.setRoot(folder);

  struct Case {
    const char* texture;
    glm::vec4 color;
    glm::vec2 offset, scale;
    Hue topLeft, topRight, bottomLeft, bottomRight;  // of the box's front face, as seen
  };
  // An offset of 0.5 moves the sample half a picture on, and what leaves one side comes back at
  // the other, so left and right swap. The colour multiplies the texture: without red, the red
  // quarter turns dark and yellow turns green. A texture that is not found leaves the plain
  // colour.
  const Case cases[] = {
      {"quadrants", glm::vec4(1), {0, 0}, {1, 1}, Hue::Red, Hue::Blue, Hue::Green, Hue::Yellow},
      {"quadrants", glm::vec4(1), {0.5f, 0}, {1, 1}, Hue::Blue, Hue::Red, Hue::Yellow, Hue::Green},
      {"quadrants", glm::vec4(1), {0, 0.5f}, {1, 1}, Hue::Green, Hue::Yellow, Hue::Red, Hue::Blue},
      // Twice across: both points fall in the left half of a repeat.
      {"quadrants", glm::vec4(1), {0, 0}, {2, 1}, Hue::Red, Hue::Red, Hue::Green, Hue::Green},
      {"quadrants", {0, 1, 1, 1}, {0, 0}, {1, 1}, Hue::Dark, Hue::Blue, Hue::Green, Hue::Green},
      {"no-such-texture", {1, 0, 0, 1}, {0, 0}, {1, 1}, Hue::Red, Hue::Red, Hue::Red, Hue::Red},
  };
  camera({0, 0, -4}, {0, 0, 0});
  // One box serves all the cases, so a changed material has to show in the very next frame.
  auto& face = box({0, 0, 0}, glm::vec3(2.0f), glm::vec4(1));
  for (const Case& c : cases) {
    face.material.texture = c.texture;
    face.material.color = c.color;
    face.material.textureOffset = c.offset;
    face.material.textureScale = c.scale;
    auto p = frame();
    // Points of the front face (z = -1) at a quarter and three quarters across.
    EXPECT_EQ(hue(atWorld(p, {-0.6f, 0.5f, -1})), c.topLeft) << c.offset.x << "," << c.offset.y << " " << c.scale.x;
    // The samples at -0.6 and 0.4 lie 0.2 and 0.7 across the face. Repeated twice, these become
    // 0.4 and 1.4, both clearly in the left half of the picture, while exact quarters would fall
    // on the edge between two colours.
    EXPECT_EQ(hue(atWorld(p, {0.4f, 0.5f, -1})), c.topRight) << c.offset.x << "," << c.offset.y << " " << c.scale.x;
    EXPECT_EQ(hue(atWorld(p, {-0.6f, -0.5f, -1})), c.bottomLeft) << c.offset.x << "," << c.offset.y;
    EXPECT_EQ(hue(atWorld(p, {0.4f, -0.5f, -1})), c.bottomRight) << c.offset.x << "," << c.offset.y;
  }
}

TEST_F(RenderScene, SeeThroughMeshesBlendOverWhatIsBehindFarthestFirst) {
  struct Case {
    bool nearFirst;     // in hierarchy order
    float farAlpha;     // 1: an opaque one behind
  };
  // The first two cases differ only in the order of creation and must look alike, so the drawing
  // order has to come from the distance. The third puts an opaque box behind.
  for (const Case& c : {Case{true, 0.5f}, Case{false, 0.5f}, Case{true, 1.0f}}) {
    TestWorld fresh;
    std::swap(world, fresh);
    camera({0, 0, -5}, {0, 0, 0});
    auto nearBox = [&] { box({0, 0, 0}, glm::vec3(1.0f), {0, 0, 1, 0.5f}); };
    auto farBox = [&] { box({0, 0, 4}, glm::vec3(4.0f), {1, 0, 0, c.farAlpha}); };
    if (c.nearFirst) nearBox(), farBox();
    else farBox(), nearBox();
    Pixel centre = at(frame(), 0.5f, 0.5f);
    // The finished picture is opaque, even where see-through meshes were drawn.
    EXPECT_EQ(centre.a, 255);
    if (c.farAlpha < 1.0f) {
      // Drawn far then near, blue lies over red.
      EXPECT_GT(centre.b, centre.r + 20) << c.nearFirst;
      // Before lighting, blue at 0.5 over red at 0.5 leaves blue half the weight and red a
      // quarter. Some red must remain, or the far box was not drawn at all.
      EXPECT_GT(centre.r, 20) << c.nearFirst;
    } else {
      EXPECT_GT(centre.r, 60);
      EXPECT_GT(centre.b, 60);
    }
  }
}

TEST_F(RenderScene, OneInstancedDrawShowsEveryObjectInItsOwnColour) {
  constexpr int kColumns = 40, kRows = 20;
  camera({0, 0, -21}, {0, 0, 0});
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      glm::vec4 color = (r + c) % 2 ? glm::vec4(0.9f, 0.1f, 0.1f, 1) : glm::vec4(0.1f, 0.9f, 0.1f, 1);
      // Boxes 0.5 wide stand 1 apart, so background shows between them and no two groups touch.
      // The grid is centred: x runs from -19.5 to 19.5 and y from -9.5 to 9.5.
      box({c - (kColumns - 1) * 0.5f, r - (kRows - 1) * 0.5f, 0}, {0.5f, 0.5f, 0.05f}, color);
    }
  auto p = frame();
  EXPECT_EQ(renderer.sceneStats().drawn, kColumns * kRows);
  // All 800 boxes go out in one draw call although their colours differ, so the colour has to
  // travel with each object.
  EXPECT_EQ(renderer.sceneStats().drawCalls, 1);
  // Neighbours alternate in colour, which makes 400 groups of each. A lost box, or one drawn in
  // another's colour, changes the count.
  EXPECT_EQ(groupsOf(p, Hue::Red), kColumns * kRows / 2);
  EXPECT_EQ(groupsOf(p, Hue::Green), kColumns * kRows / 2);
}

TEST_F(RenderScene, WhatReachesIntoTheViewIsDrawnAndWhatIsBehindIsNot) {
  camera({0, 0, 0}, {0, 0, 1});
  // Reaches from x = -24 to -4, so only its right part is in view. A test of the centre alone
  // would wrongly drop it.
  box({-14, 0, 10}, {20, 2, 2}, {1, 0, 0, 1});  // centred outside the left edge
  box({0, 0, -10}, glm::vec3(2.0f), {1, 0, 0, 1});
  auto p = frame();
  EXPECT_EQ(hue(at(p, 0.05f, 0.5f)), Hue::Red);
  EXPECT_EQ(renderer.sceneStats().drawn, 1);
  EXPECT_EQ(renderer.sceneStats().culled, 1);
}

TEST_F(RenderScene, TheViewTakesItsShapeFromTheFrame) {
  camera({0, 0, -4}, {0, 0, 0});
  add(hv::PrimitiveMesh::Sphere, {0, 0, 0}, glm::vec3(2.0f), {1, 0, 0, 1});
  // One wide and one tall frame, since a fixed aspect ratio could pass one of them by chance.
  for (auto [w, h] : {std::pair{320, 180}, std::pair{120, 200}}) {
    ASSERT_TRUE(renderer.resize(w, h));
    auto p = frame();
    int wide = 0, tall = 0;
    // Counts the red pixels along the middle row here and the middle column next, which gives the
    // sphere's width and height in pixels.
    for (int x = 0; x < w; ++x) wide += hue(at(p, (x + 0.5f) / w, 0.5f)) == Hue::Red;
    for (int y = 0; y < h; ++y) tall += hue(at(p, 0.5f, (y + 0.5f) / h)) == Hue::Red;
    // Makes sure that the sphere is there at all; with nothing drawn, width and height would both
    // be 0 and agree.
    EXPECT_GT(tall, h / 3) << w << "x" << h;
    EXPECT_NEAR(wide, tall, 2) << w << "x" << h;
  }
}

TEST(RenderSettings, FieldsComeFromTheSceneAndDefaultsFillTheRest) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Look", "components": [{"type": "RenderSettings",
      "sunDirection": [0, -1, 0], "fogStart": 10, "fogEnd": 90, "skyTop": [0.1, 0.2, 0.9]}]}]})"));
  hv::SceneLook look = hv::sceneLook(w.world());
  // sunDirection is the way the light travels, and towardsSun() is the opposite: straight down
  // gives straight up.
  EXPECT_EQ(look.towardsSun(), glm::vec3(0, 1, 0));
  EXPECT_EQ(look.fogStart, 10.0f);
  EXPECT_EQ(look.fogEnd, 90.0f);
  EXPECT_EQ(look.skyTop, glm::vec3(0.1f, 0.2f, 0.9f));
  // skyHorizon is not in the JSON, so it must equal the value of a default SceneLook.
  EXPECT_EQ(look.skyHorizon, hv::SceneLook{}.skyHorizon);
  // A zero direction cannot light anything from below.
  look.sunDirection = glm::vec3(0.0f);
  // A zero vector has no direction to turn round, so the answer falls back to straight up.
  EXPECT_EQ(look.towardsSun(), glm::vec3(0, 1, 0));
}

}  // namespace
