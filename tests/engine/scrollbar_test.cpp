// Scrollbar: the value, its change event from every kind of set, steps, the
// handle, and dragging through the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/ui/scrollbar.h"
#include "engine/ui/ui_system.h"
#include "support/probes.h"
#include "support/test_world.h"

namespace {

using testing_support::componentAt;
using testing_support::Probe;
using testing_support::TestWorld;

// A horizontal bar 400 x 40 at 440..840 x 340..380 on a 1280 x 720 screen, with
// a handle inside a full-size sliding area; its change event counts on "Counter".
const char* kScene = R"({"objects": [
  {"name": "Counter", "components": [{"type": "Probe"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "UiRect"}], "children": [
    {"name": "Bar", "components": [
      {"type": "UiRect", "sizeDelta": [400, 40]}, {"type": "Image"},
      {"type": "Scrollbar", "value": 0.5, "size": 0.2, "handleRect": "Canvas/Bar/Area/Handle",
       "onValueChanged": [{"target": "Counter", "component": "Probe", "method": "Count"}]}],
     "children": [{"name": "Area", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
       "children": [{"name": "Handle", "components": [{"type": "UiRect", "sizeDelta": [0, 0]}, {"type": "Image"}]}]}]}]}
]})";

class ScrollbarTest : public testing_support::ProbeTest {
protected:
  ScrollbarTest() {
    EXPECT_TRUE(w.loadText(kScene));
    w.stepFrames(1);
    values.clear();
    bar().addListener([this](float v) { values.push_back(v); });
  }
  hv::Scrollbar& bar() { return componentAt<hv::Scrollbar>(w.world(), "Canvas/Bar"); }
  hv::UiRect& handle() { return componentAt<hv::UiRect>(w.world(), "Canvas/Bar/Area/Handle"); }
  int bindingCalls() { return componentAt<Probe>(w.world(), "Counter").counter; }
  hv::UiSystem& ui() { return hv::UiSystem::of(w.world()); }
  glm::vec2 onBar(float x) { return {x, 360.0f}; }
  TestWorld w;
  std::vector<float> values;
};

TEST_F(ScrollbarTest, TheSceneFileSetsTheValueWithoutFiring) {
  EXPECT_FLOAT_EQ(bar().value(), 0.5f);
  EXPECT_EQ(bindingCalls(), 0);
  // The handle was placed from the loaded value: 0.5 of the free 0.8, 0.2 wide.
  EXPECT_FLOAT_EQ(handle().anchorMin.x, 0.4f);
  EXPECT_FLOAT_EQ(handle().anchorMax.x, 0.6f);
}

TEST_F(ScrollbarTest, EveryChangeFiresOnceAndTheSameValueNever) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Step {
    float set;
    float expect;
  } steps[] = {{0.25f, 0.25f}, {0.25f, 0.25f}, {2.0f, 1.0f}, {1.5f, 1.0f}, {-1.0f, 0.0f}, {nan, 0.0f}, {0.75f, 0.75f}};
  std::vector<float> fired;
  for (auto s : steps) {
    float before = bar().value();
    bar().setValue(s.set);
    EXPECT_FLOAT_EQ(bar().value(), s.expect);
    if (s.expect != before) fired.push_back(s.expect);
  }
  EXPECT_EQ(values, fired);
  EXPECT_EQ(bindingCalls(), static_cast<int>(fired.size()));
  bar().setValueWithoutNotify(0.1f);
  EXPECT_FLOAT_EQ(bar().value(), 0.1f);
  EXPECT_EQ(values.size(), fired.size());
}

TEST_F(ScrollbarTest, AFieldSetLikeTheDriversFires) {
  const hv::FieldInfo* f = bar().type().field("value");
  ASSERT_NE(f, nullptr);
  struct NoRefs : hv::RefContext {
    hv::SceneObject* resolveObject(std::string_view) override { return nullptr; }
    std::string pathOf(const hv::SceneObject&) override { return ""; }
  } refs;
  f->read(bar(), nlohmann::json(0.9), refs);
  EXPECT_EQ(values, std::vector<float>{0.9f});
  EXPECT_EQ(f->write(bar(), refs).get<float>(), 0.9f);
}

TEST_F(ScrollbarTest, StepsSnapTheValue) {
  bar().setNumberOfSteps(5);  // 0, .25, .5, .75, 1: 0.5 stays
  EXPECT_TRUE(values.empty());
  bar().setValue(0.3f);
  EXPECT_FLOAT_EQ(bar().value(), 0.25f);
  bar().setValue(0.2f);  // snaps to 0.25 again: no change, no event
  EXPECT_EQ(values, std::vector<float>{0.25f});
  bar().setNumberOfSteps(2);  // 0 or 1
  EXPECT_FLOAT_EQ(bar().value(), 0.0f);
  EXPECT_EQ(values, (std::vector<float>{0.25f, 0.0f}));
}

TEST_F(ScrollbarTest, TheHandleFollowsInEveryDirection) {
  struct Case {
    int direction;
    int axis;
    float lo, hi;
  } cases[] = {{hv::Scrollbar::LeftToRight, 0, 0.2f, 0.4f},
               {hv::Scrollbar::RightToLeft, 0, 0.6f, 0.8f},
               {hv::Scrollbar::BottomToTop, 1, 0.2f, 0.4f},
               {hv::Scrollbar::TopToBottom, 1, 0.6f, 0.8f}};
  for (auto c : cases) {
    SCOPED_TRACE(c.direction);
    handle().anchorMin = glm::vec2(0.0f);
    handle().anchorMax = glm::vec2(1.0f);
    bar().direction = c.direction;
    bar().setValue(0.0f);
    bar().setValue(0.25f);  // moves 0.25 of the free 0.8
    EXPECT_NEAR(handle().anchorMin[c.axis], c.lo, 1e-6f);
    EXPECT_NEAR(handle().anchorMax[c.axis], c.hi, 1e-6f);
    EXPECT_EQ(handle().anchorMin[1 - c.axis], 0.0f);  // the other axis is left alone
    EXPECT_EQ(handle().anchorMax[1 - c.axis], 1.0f);
  }
}

TEST_F(ScrollbarTest, DraggingMovesTheValueAndFires) {
  // Beside the handle: its centre jumps to the pointer. t = (x - 440) / 400, value = (t - 0.1) / 0.8.
  ui().pointerDown(onBar(780));  // t 0.85
  EXPECT_NEAR(bar().value(), 0.9375f, 1e-5f);
  ui().pointerMove(onBar(900));  // past the end
  EXPECT_FLOAT_EQ(bar().value(), 1.0f);
  ui().pointerMove(onBar(300));
  EXPECT_FLOAT_EQ(bar().value(), 0.0f);
  ui().pointerUp(onBar(300));
  ui().pointerMove(onBar(780));  // no longer held
  EXPECT_FLOAT_EQ(bar().value(), 0.0f);
  EXPECT_EQ(values.size(), 3u);
  EXPECT_EQ(bindingCalls(), 3);
}

TEST_F(ScrollbarTest, AHandleCaughtOffCentreKeepsItsGrip) {
  // Handle spans t 0.4..0.6 (x 600..680); caught at x 660, t 0.55.
  ui().pointerDown(onBar(660));
  EXPECT_TRUE(values.empty());
  ui().pointerMove(onBar(700));  // t 0.65: the handle's centre to 0.6, value 0.625
  EXPECT_NEAR(bar().value(), 0.625f, 1e-5f);
  ui().pointerUp(onBar(700));
}

TEST_F(ScrollbarTest, AVerticalBarCountsFromItsStartEdge) {
  // The same bar turned: 440..840 wide but only 340..380 high; TopToBottom starts at y 380.
  bar().direction = hv::Scrollbar::TopToBottom;
  ui().pointerDown({640, 376});  // t 0.1: the handle's centre at the top end
  EXPECT_FLOAT_EQ(bar().value(), 0.0f);
  ui().pointerMove({640, 344});  // t 0.9
  EXPECT_FLOAT_EQ(bar().value(), 1.0f);
  ui().pointerUp({640, 344});
}

TEST_F(ScrollbarTest, ANonInteractableBarIgnoresThePointerNotCode) {
  bar().interactable = false;
  ui().pointerDown(onBar(780));
  ui().pointerMove(onBar(500));
  ui().pointerUp(onBar(500));
  EXPECT_FLOAT_EQ(bar().value(), 0.5f);
  bar().setValue(0.3f);
  EXPECT_EQ(values, std::vector<float>{0.3f});
}

TEST_F(ScrollbarTest, AHandlerMaySetTheValueAgain) {
  // A two-position lever: anything in the middle snaps to an end, firing again.
  bool towardsReverse = true;
  bar().addListener([&](float v) {
    if (v > 0.25f && v < 0.75f) bar().setValue(towardsReverse ? 0.75f : 0.25f);
  });
  ui().pointerDown(onBar(640));  // value 0.5 already: the centre of the handle
  ui().pointerMove(onBar(620));  // 0.4375 -> snaps to 0.75
  EXPECT_FLOAT_EQ(bar().value(), 0.75f);
  // Every listener of one event hears the same value: the dragged one, then the snap's.
  EXPECT_EQ(values, (std::vector<float>{0.4375f, 0.75f}));
  EXPECT_EQ(bindingCalls(), 2);
  ui().pointerUp(onBar(620));
}

TEST_F(ScrollbarTest, AHandlerThatNeverSettlesIsStopped) {
  hv::LogCapture log;
  bar().addListener([&](float v) { bar().setValue(v < 0.5f ? 0.8f : 0.2f); });
  bar().setValue(0.1f);  // would flip between 0.8 and 0.2 forever
  EXPECT_EQ(log.errors().size(), 1u);
  EXPECT_TRUE(log.contains("keeps changing the value"));
  // Still usable afterwards.
  values.clear();
  bar().setValueWithoutNotify(0.5f);
  bar().setValue(0.6f);
  EXPECT_FALSE(values.empty());
}

TEST_F(ScrollbarTest, RemovedListenersHearNothing) {
  int other = 0;
  int token = bar().addListener([&](float) { ++other; });
  bar().setValue(0.1f);
  bar().removeListener(token);
  bar().setValue(0.2f);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(values.size(), 2u);
}

}  // namespace
