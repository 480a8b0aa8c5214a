// A rectangle's scale shrinks or grows it and everything below it about its
// pivot, for drawing and for the pointer alike: scaled to 0 it is neither seen nor hit.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "support/test_world.h"

namespace {

using testing_support::TestWorld;

// Panel: 400 x 200 at the screen centre (440..840 x 260..460), pivot at its
// bottom-left corner; Child: 100 x 100 in the panel's top-right corner.
const char* kScene = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "UiRect"}],
  "children": [{"name": "Panel", "scale": [%S%, %S%, 1], "components": [
    {"type": "UiRect", "pivot": [0, 0], "anchoredPosition": [-200, -100], "sizeDelta": [400, 200]}, {"type": "Image"}],
    "children": [{"name": "Child", "components": [
      {"type": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [100, 100]},
      {"type": "Image"}, {"type": "Button"}]}]}]}]})";

std::string scaled(const std::string& s) {
  std::string out = kScene;
  for (size_t at; (at = out.find("%S%")) != std::string::npos;) out.replace(at, 3, s);
  return out;
}

TEST(UiRectScale, ScalesAboutThePivotDownToTheChildren) {
  struct Case {
    const char* scale;
    hv::Rect panel, child;
  };
  for (const Case& c : {Case{"1", {440, 260, 400, 200}, {740, 360, 100, 100}},
                        Case{"0.5", {440, 260, 200, 100}, {590, 310, 50, 50}},
                        Case{"2", {440, 260, 800, 400}, {1040, 460, 200, 200}},
                        Case{"0", {440, 260, 0, 0}, {440, 260, 0, 0}}}) {
    SCOPED_TRACE(c.scale);
    TestWorld w;
    ASSERT_TRUE(w.loadText(scaled(c.scale)));
    const glm::vec2 screen{1280, 720};
    for (auto [path, want] : {std::pair{"Canvas/Panel", c.panel}, std::pair{"Canvas/Panel/Child", c.child}}) {
      hv::Rect got = w->findPath(path)->getComponent<hv::UiRect>()->screenRect(screen);
      EXPECT_NEAR(got.x, want.x, 1e-3) << path;
      EXPECT_NEAR(got.y, want.y, 1e-3) << path;
      EXPECT_NEAR(got.w, want.w, 1e-3) << path;
      EXPECT_NEAR(got.h, want.h, 1e-3) << path;
    }
    const float factor = static_cast<float>(std::atof(c.scale));
    EXPECT_FLOAT_EQ(w->findPath("Canvas/Panel/Child")->getComponent<hv::UiRect>()->onScreen(screen).scale.y, factor);
  }
}

TEST(UiRectScale, APanelScaledToNothingNoLongerTakesThePointer) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(scaled("1")));
  auto& ui = hv::UiSystem::of(w.world());
  const glm::vec2 inChild{790, 410};
  EXPECT_EQ(ui.hitTest(inChild).target, w->findPath("Canvas/Panel/Child"));
  w->findPath("Canvas/Panel")->transform().setLocalScale({0, 0, 0});
  EXPECT_EQ(ui.hitTest(inChild).target, nullptr);
}

}  // namespace
