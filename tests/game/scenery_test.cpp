// Scenery scripts: the water's texture follows game time (and stands still with
// it), spinning parts stop after their time and are restored when hidden, panels
// hide themselves once.
#include <gtest/gtest.h>

#include "engine/render/mesh_renderer.h"
#include "game/level/scenery.h"
#include "support/test_world.h"

namespace {

using testing_support::TestWorld;

TEST(Water, ScrollsDiagonallyWithGameTimeAndFreezesWhenTimeStops) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Pond", "components": [
    {"type": "MeshRenderer", "mesh": "plane", "material": {"texture": "textures/water"}},
    {"type": "Water", "scrollSpeed": 0.5}]}]})"));
  auto* look = w->findPath("Pond")->getComponent<hv::MeshRenderer>();
  w.stepSeconds(2.0);
  const glm::vec2 moved = look->material.textureOffset;
  EXPECT_NEAR(moved.x, w->time.time * 0.5, 1e-4);
  EXPECT_EQ(moved.x, moved.y);
  w->time.timeScale = 0.0f;
  w.stepSeconds(1.0);
  EXPECT_EQ(look->material.textureOffset, moved);
}

TEST(Water, WithoutARendererDoesNothing) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Pond", "components": [{"type": "Water"}]}]})"));
  w.stepFrames(3);  // no renderer to scroll: no crash, nothing to see
  EXPECT_FALSE(w->findPath("Pond")->getComponent<harvona::Water>()->rend);
}

const char* kWheel = R"({"objects": [{"name": "Wheel", "components": [{"type": "rotating",
  "xAngle": 6, "x": 6, "is_self": true, "is_tyre_off": true, "wait_time": 0.5}]}]})";

TEST(Rotating, SpinsPerFrameThenStopsAfterItsTime) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(kWheel));
  hv::SceneObject* wheel = w->findPath("Wheel");
  w.stepFrames(5);
  // Per frame, not per second: five frames are 30 degrees at any frame time.
  EXPECT_NEAR(wheel->transform().localEulerAngles().x, 30.0f, 1e-3);
  w.stepSeconds(0.6);
  auto* spin = wheel->getComponent<harvona::rotating>();
  EXPECT_EQ(spin->xAngle, 0.0f);
  EXPECT_FALSE(spin->is_once);
  const glm::quat stopped = wheel->transform().localRotation();
  w.stepFrames(3);
  EXPECT_EQ(wheel->transform().localRotation(), stopped);
}

TEST(Rotating, HidingRestoresTheSpinAndTheFirstPendingStopWins) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(kWheel));
  hv::SceneObject* wheel = w->findPath("Wheel");
  auto* spin = wheel->getComponent<harvona::rotating>();
  w.stepSeconds(0.6);
  ASSERT_EQ(spin->xAngle, 0.0f);
  wheel->setActive(false);
  EXPECT_EQ(spin->xAngle, 6.0f);  // restored for the next showing
  EXPECT_FALSE(spin->is_once);

  // Shown, hidden before its stop, shown again: the first stop still finds the flag set.
  wheel->setActive(true);
  w.stepSeconds(0.2);
  wheel->setActive(false);
  w.stepSeconds(0.2);
  wheel->setActive(true);
  w.stepSeconds(0.2);  // the first stop's time has come: the new showing's pending flag is set, so it stops
  EXPECT_EQ(spin->xAngle, 0.0f);
}

TEST(Rotating, AStopThatFiresWhileHiddenDoesNothing) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(kWheel));
  hv::SceneObject* wheel = w->findPath("Wheel");
  auto* spin = wheel->getComponent<harvona::rotating>();
  w.stepSeconds(0.2);
  wheel->setActive(false);
  w.stepSeconds(1.0);  // its stop comes due while it is hidden
  wheel->setActive(true);
  EXPECT_EQ(spin->xAngle, 6.0f);
  EXPECT_TRUE(spin->is_once);
}

TEST(Rotating, WorldAxesDifferFromOwnAxesOnATiltedObject) {
  for (bool self : {true, false}) {
    TestWorld w;
    ASSERT_TRUE(w.loadText(std::string(R"({"objects": [{"name": "Fan", "rotation": [90, 0, 0], "components": [
      {"type": "rotating", "yAngle": 10, "is_self": )") + (self ? "true" : "false") + "}]}]}"));
    hv::SceneObject* fan = w->findPath("Fan");
    w.stepFrames(1);
    const glm::quat tilt = hv::quatFromEuler({90, 0, 0}), spin = hv::quatFromEuler({0, 10, 0});
    const glm::quat expected = self ? tilt * spin : spin * tilt;
    EXPECT_NEAR(glm::dot(fan->transform().rotation(), expected), 1.0f, 1e-4) << (self ? "own axes" : "world axes");
  }
}

TEST(AutoDisable, HidesOnceAfterItsTimeAndWaitsForGameTime) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Hint", "components": [{"type": "auto_disable", "time": 1.0}]}]})"));
  hv::SceneObject* hint = w->findPath("Hint");
  w->time.timeScale = 0.0f;
  w.stepSeconds(2.0);
  EXPECT_TRUE(hint->activeSelf());
  w->time.timeScale = 1.0f;
  w.stepSeconds(1.05);
  EXPECT_FALSE(hint->activeSelf());
  hint->setActive(true);
  w.stepSeconds(2.0);
  EXPECT_TRUE(hint->activeSelf());
}

}  // namespace
