// The GL renderer drawing tiny scenes offscreen: meshes, UI rectangles, PNG output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"
#include "support/offscreen_frame.h"
#include "support/test_world.h"

namespace {

using testing_support::TestWorld;

constexpr int kWidth = testing_support::kFrameWidth;
constexpr int kHeight = testing_support::kFrameHeight;

struct Pixel {
  int r, g, b, a;
};

class GlRendererTest : public testing_support::OffscreenFrameTest {
protected:
  // The box stays at its default place, which the default view shows in the middle of the frame.
  // Tests move, flatten or disable it through the returned renderer.
  hv::MeshRenderer& addBox(glm::vec4 color) {
    auto& o = world->createObject("Box");
    auto& r = o.addComponent<hv::MeshRenderer>();
    r.mesh = hv::PrimitiveMesh::Box;
    r.material.color = color;
    return r;
  }

  // Each call makes a separate canvas, so a test can disable one and leave another drawing.
  hv::SceneObject& canvas() {
    auto& o = world->createObject("Canvas");
    o.addComponent<hv::Canvas>();
    o.addComponent<hv::UiRect>();
    return o;
  }

  // An image anchored to the fractions lo..hi of its parent's rectangle.
  hv::Image& addImage(hv::SceneObject& parent, glm::vec2 lo, glm::vec2 hi, glm::vec4 color) {
    auto& o = world->createObject("Image", &parent);
    auto& rect = o.addComponent<hv::UiRect>();
    rect.anchorMin = lo;
    rect.anchorMax = hi;
    // With no size added to the anchors, the rectangle covers exactly the given fractions, which
    // lets tests work out where its edges fall.
    rect.sizeDelta = glm::vec2(0.0f);
    auto& image = o.addComponent<hv::Image>();
    image.color = color;
    return image;
  }

  // Draws the world as it is now and returns its own copy of the pixels, so a frame taken earlier
  // stays usable as a reference after the scene changes.
  std::vector<uint8_t> frame() {
    renderer.renderFrame(world.world());
    auto pixels = renderer.readPixels();
    EXPECT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight * 4));
    return pixels;
  }

  // x, y as fractions of the frame, y from the top.
  static Pixel at(const std::vector<uint8_t>& p, float fx, float fy) {
    // Scaling by size minus one keeps 1.0 inside the frame. In a 320 by 180 frame, 0.5 and 0.5
    // give x 159 and y 89, so the pixel starts at byte (89 * 320 + 159) * 4 = 114556. Nothing
    // checks the range: fractions must stay within 0..1.
    int x = static_cast<int>(fx * (kWidth - 1)), y = static_cast<int>(fy * (kHeight - 1));
    const uint8_t* q = p.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
    return {q[0], q[1], q[2], q[3]};
  }

  // The sky is blue over everything, the test boxes are orange.
  static bool isBox(Pixel p) { return p.r > p.b + 60; }
  // Allows a difference of 2 per channel, so rounding does not count as a change.
  static bool same(Pixel a, Pixel b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2 && std::abs(a.a - b.a) <= 2;
  }
  static bool isRed(Pixel p) { return p.r > 200 && p.g < 40 && p.b < 40; }
  static bool isBlue(Pixel p) { return p.b > 200 && p.r < 40 && p.g < 40; }

};

TEST_F(GlRendererTest, DrawsTheBoxAndTheUiOverTheSky) {
  // Taken while the world has nothing to draw, so later frames can be compared with the bare sky
  // at the same spot.
  auto sky = frame();
  addBox({0.9f, 0.7f, 0.2f, 1.0f});
  auto& ui = canvas();
  addImage(ui, {0.05f, 0.3f}, {0.35f, 0.7f}, {1, 0, 0, 1});

  auto p = frame();
  bool flat = true;
  // Compares every pixel's colour with the first one's and stops at the first difference, so an
  // evenly filled frame fails the test.
  for (size_t i = 4; i < p.size() && flat; i += 4)
    flat = p[i] == p[0] && p[i + 1] == p[1] && p[i + 2] == p[2];
  EXPECT_FALSE(flat);

  EXPECT_TRUE(isRed(at(p, 0.2f, 0.5f)));
  Pixel centre = at(p, 0.5f, 0.5f);
  EXPECT_TRUE(isBox(centre)) << centre.r << "," << centre.g << "," << centre.b;
  // This spot is outside both the box and the image, so drawing them must leave the sky there as
  // it was.
  EXPECT_TRUE(same(at(p, 0.9f, 0.1f), at(sky, 0.9f, 0.1f)));
  EXPECT_EQ(at(p, 0.9f, 0.1f).a, 255);
}

TEST_F(GlRendererTest, RowsComeTopDown) {
  auto sky = frame();
  auto& ui = canvas();
  // Anchors count y from the bottom while the pixel rows run from the top, so 0.5..1.0 has to show
  // up at 0.1 of the frame and not at 0.9.
  addImage(ui, {0.0f, 0.5f}, {1.0f, 1.0f}, {1, 0, 0, 1});  // the upper half
  auto p = frame();
  EXPECT_TRUE(isRed(at(p, 0.5f, 0.1f)));
  EXPECT_TRUE(same(at(p, 0.5f, 0.9f), at(sky, 0.5f, 0.9f)));
}

TEST_F(GlRendererTest, SkipsWhatIsDisabledOrInactive) {
  auto sky = frame();
  addBox({0.9f, 0.7f, 0.2f, 1.0f}).setEnabled(false);
  addBox({0.9f, 0.7f, 0.2f, 1.0f}).object().setActive(false);
  auto& parent = world->createObject("Parent");
  parent.setActive(false);
  // The child is active itself; only its parent's state hides it.
  world->createObject("Child", &parent).addComponent<hv::MeshRenderer>();
  addBox({0.9f, 0.7f, 0.2f, 0.0f});                                  // wholly transparent
  addBox({0.9f, 0.7f, 0.2f, 1.0f}).transform().setLocalScale({0, 1, 1});  // flattened to nothing
  auto& ui = canvas();
  addImage(ui, {0.0f, 0.0f}, {0.4f, 1.0f}, {1, 0, 0, 1}).setEnabled(false);
  addImage(ui, {0.6f, 0.0f}, {1.0f, 1.0f}, {1, 0, 0, 1}).object().setActive(false);
  auto& off = canvas();
  off.getComponent<hv::Canvas>()->setEnabled(false);
  // Image and object are both switched on here, so only the disabled canvas keeps this blue from
  // covering the whole frame.
  addImage(off, {0.0f, 0.0f}, {1.0f, 1.0f}, {0, 0, 1, 1});

  auto p = frame();
  // The points fall in the left image, the boxes and the right image in turn, so a wrongly drawn
  // one shows up at its own x.
  for (float x : {0.2f, 0.5f, 0.8f}) EXPECT_TRUE(same(at(p, x, 0.5f), at(sky, x, 0.5f))) << x;
  // The pixels alone would not reveal a fully transparent box that was still submitted, so the
  // counters have to be zero as well.
  EXPECT_EQ(renderer.sceneStats().drawn, 0);
  EXPECT_EQ(renderer.sceneStats().drawCalls, 0);
}

TEST_F(GlRendererTest, ChildrenOverParentsAndFillCutsTheRect) {
  auto& ui = canvas();
  auto& parent = addImage(ui, {0.0f, 0.0f}, {1.0f, 1.0f}, {0, 0, 1, 1});
  addImage(parent.object(), {0.0f, 0.0f}, {0.5f, 1.0f}, {1, 0, 0, 1});
  auto& filled = addImage(parent.object(), {0.5f, 0.0f}, {1.0f, 1.0f}, {1, 0, 0, 1});
  filled.filled = true;
  filled.fillMethod = 0;
  filled.fillOrigin = 0;
  filled.setFillAmount(0.5f);  // covers 0.5..0.75 of the screen

  auto p = frame();
  EXPECT_TRUE(isRed(at(p, 0.25f, 0.5f)));
  EXPECT_TRUE(isRed(at(p, 0.6f, 0.5f)));
  // Beyond the cut at 0.75 the child leaves its parent's blue visible. A fill from the other end
  // would swap this result with the one at 0.6.
  EXPECT_TRUE(isBlue(at(p, 0.9f, 0.5f)));
}

TEST_F(GlRendererTest, HalfTransparentImageBlends) {
  Pixel sky = at(frame(), 0.5f, 0.5f);
  auto& ui = canvas();
  addImage(ui, {0.0f, 0.0f}, {1.0f, 1.0f}, {1, 0, 0, 0.5f});
  Pixel c = at(frame(), 0.5f, 0.5f);
  // Half red over the sky is the mean of the two: a sky red of 101 gives (255 + 101) / 2 = 178.
  // Red adds no blue, so that channel halves. The frame's own alpha must stay at 255 despite the
  // image's 0.5.
  EXPECT_NEAR(c.r, (255 + sky.r) / 2, 3);
  EXPECT_NEAR(c.b, sky.b / 2, 3);
  EXPECT_EQ(c.a, 255);
}

TEST_F(GlRendererTest, WritesAPng) {
  addBox({0.9f, 0.7f, 0.2f, 1.0f});
  renderer.renderFrame(world.world());
  std::string path = ::testing::TempDir() + "gl_renderer_frame.png";
  ASSERT_TRUE(renderer.writePng(path));
  // Binary mode matters because the signature contains line-end bytes, which text mode may
  // translate on some platforms.
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Stops the test on a short file, since the loop below reads eight bytes without checking.
  ASSERT_GE(bytes.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<unsigned char>(bytes[i]), signature[i]) << i;
  EXPECT_FALSE(renderer.writePng("/nonexistent-dir/frame.png"));
  std::remove(path.c_str());
}

TEST_F(GlRendererTest, TheDeepestActiveCameraDraws) {
  auto& box = addBox({0.9f, 0.7f, 0.2f, 1.0f});
  box.transform().setPosition({6, 0, 4});
  auto camera = [&](glm::vec3 at, glm::vec3 target, float depth) -> hv::Camera& {
    auto& o = world->createObject("Camera");
    o.transform().setPosition(at);
    // Comes after setPosition because the direction to the target depends on where the camera
    // stands.
    o.transform().lookAt(target);
    auto& c = o.addComponent<hv::Camera>();
    c.depth = depth;
    return c;
  };
  // The default view does not see the box, off to the side.
  EXPECT_FALSE(isBox(at(frame(), 0.5f, 0.5f)));
  camera({6, 0, 0}, {6, 0, 4}, 1.0f);
  EXPECT_TRUE(isBox(at(frame(), 0.5f, 0.5f)));
  // Stands at the same place but faces the other way; its depth of 2 beats 1, so the box
  // disappears from the frame.
  auto& away = camera({6, 0, 0}, {6, 0, -4}, 2.0f);
  EXPECT_FALSE(isBox(at(frame(), 0.5f, 0.5f)));
  camera({6, 0, 0}, {6, 0, -4}, 1.0f);  // a tie: the first one keeps drawing
  // Leaves two cameras at depth 1, one facing the box and one facing away, so seeing the box again
  // shows which of them won the tie.
  away.setEnabled(false);
  EXPECT_TRUE(isBox(at(frame(), 0.5f, 0.5f)));
  // The box beyond the far clip is cut away.
  world->findFirst<hv::Camera>()->farClip = 2.0f;
  // The first camera found is the one now drawing. The box's centre is 4 units ahead of it, well
  // past a far clip of 2.
  EXPECT_FALSE(isBox(at(frame(), 0.5f, 0.5f)));
}

TEST_F(GlRendererTest, MultisamplingSmoothsTheEdges) {
  auto sky = frame();
  auto& tilted = addBox({0.9f, 0.1f, 0.1f, 1.0f});
  tilted.transform().setLocalEulerAngles({0, 0, 30});
  tilted.transform().setPosition({0, 1, -3});  // facing the eye square on: one flat colour
  // Pixels neither the face's colour nor the sky's: blends along the edges.
  auto blended = [&](const std::vector<uint8_t>& p) {
    // Takes the face's colour from the frame being counted, which requires the box to cover the
    // centre.
    Pixel face = at(p, 0.5f, 0.5f);
    int n = 0;
    for (float y = 0; y < 1; y += 1.0f / kHeight)
      for (float x = 0; x < 1; x += 1.0f / kWidth) n += !same(at(p, x, y), face) && !same(at(p, x, y), at(sky, x, y));
    // Each pixel was compared with the sky at its own position, so a sky that varies over the
    // frame does not count as blending.
    return n;
  };
  EXPECT_EQ(renderer.multisampling(), 0) << "hidden frames start without";
  EXPECT_EQ(blended(frame()), 0);
  // The call returns the sample count now in use; if it is not 4, the edge count below means
  // nothing.
  ASSERT_EQ(renderer.setMultisampling(4), 4);
  EXPECT_GT(blended(frame()), 100);
  ASSERT_TRUE(renderer.resize(kWidth + 2, kHeight)) << "the multisampled buffers follow the frame";
  EXPECT_EQ(renderer.readPixels().size(), static_cast<size_t>((kWidth + 2) * kHeight * 4));
  // Back to the usual size before counting again: at() computes rows from kWidth, so in a frame
  // 322 pixels wide it would read the wrong pixels.
  ASSERT_TRUE(renderer.resize(kWidth, kHeight));
  EXPECT_EQ(renderer.setMultisampling(0), 0);
  EXPECT_EQ(blended(frame()), 0);
}

TEST_F(GlRendererTest, AScaledSceneIsDrawnSmallerUnderAnInterfaceAtFullSize) {
  addBox({0.9f, 0.7f, 0.2f, 1.0f});
  auto& ui = canvas();
  // Its right edge on an odd pixel of the frame, which half the frame cannot hold.
  addImage(ui, {0.0f, 0.0f}, {161.0f / kWidth, 0.2f}, {1, 0, 0, 1});
  // The frame is 320 by 180, so 0.75 gives 240 by 135. A scale of 0.1 would give 32 by 18 but is
  // held at a quarter, 80 by 45.
  struct Case {
    float scale;
    glm::ivec2 scene;
  } cases[] = {{1.0f, {320, 180}}, {0.75f, {240, 135}}, {0.5f, {160, 90}}, {0.1f, {80, 45}}};
  // Drawn before the loop changes the scale, as the reference for the sky.
  const auto full = frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    world->graphics.sceneScale = c.scale;
    auto p = frame();
    EXPECT_EQ(renderer.sceneSize(), c.scene);
    Pixel centre = at(p, 0.5f, 0.5f);
    EXPECT_TRUE(isBox(centre)) << centre.r << "," << centre.g << "," << centre.b;
    // The sky scaled up: as the full frame has it there, not left black.
    const Pixel sky = at(p, 0.95f, 0.5f), fullSky = at(full, 0.95f, 0.5f);
    EXPECT_NEAR(sky.r, fullSky.r, 8);
    EXPECT_NEAR(sky.g, fullSky.g, 8);
    EXPECT_NEAR(sky.b, fullSky.b, 8);
    // The image covers the lowest fifth of the frame, rows 144 to 179, so row 170 crosses it.
    const int row = kHeight - 10;
    auto px = [&](int x) {
      const uint8_t* q = p.data() + (static_cast<size_t>(row) * kWidth + x) * 4;
      return Pixel{q[0], q[1], q[2], q[3]};
    };
    // The image is 161 pixels wide and fills columns 0 to 160. Drawn at half size and scaled up,
    // its edge would fall on an even column, so this pair of pixels shows that the interface keeps
    // the full resolution.
    EXPECT_TRUE(isRed(px(160)));
    EXPECT_FALSE(isRed(px(161)));
    EXPECT_GT(px(161).b, 100) << "the sky beside the interface";
  }
}

// Halves round up: 1281 at 0.5 is 640.5 and gives 641. Scales above 1 count as 1, zero and
// negative ones as a quarter, and NaN as full size. A 1 by 1 frame still keeps its one pixel.
TEST(SceneScale, TheSceneKeepsAQuarterOfTheFrameAtLeastAndOnePixel) {
  struct Case {
    glm::ivec2 frame;
    float scale;
    glm::ivec2 scene;
  } cases[] = {
      {{1280, 720}, 1.0f, {1280, 720}}, {{1280, 720}, 0.5f, {640, 360}}, {{1281, 721}, 0.5f, {641, 361}},
      {{1280, 720}, 2.0f, {1280, 720}}, {{1280, 720}, 0.0f, {320, 180}}, {{1280, 720}, -1.0f, {320, 180}},
      {{1280, 720}, std::nanf(""), {1280, 720}}, {{1, 1}, 0.5f, {1, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hv::scaledSceneSize(c.frame, c.scale), c.scene) << c.frame.x << "x" << c.frame.y << " at " << c.scale;
}

TEST(GlRendererOpen, RefusesABadSizeAndStaysClosed) {
  hv::GlRenderer renderer;
  for (auto [w, h] : {std::pair{0, 100}, std::pair{100, -1}, std::pair{100000, 10}}) {
    // open returns the reason it failed, so an empty string would mean success.
    EXPECT_FALSE(renderer.open(w, h).empty()) << w << "x" << h;
    EXPECT_FALSE(renderer.isOpen());
  }
  TestWorld world;
  // Drawing while closed must do nothing rather than crash; reading then gives no pixels and
  // writing reports failure.
  renderer.renderFrame(world.world());  // closed: nothing to draw into
  EXPECT_TRUE(renderer.readPixels().empty());
  EXPECT_FALSE(renderer.writePng(::testing::TempDir() + "never.png"));
}

}  // namespace
