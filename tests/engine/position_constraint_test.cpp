// An object kept at a place seen from the first active of its sources.
#include <gtest/gtest.h>

#include "engine/anim/position_constraint.h"
#include "support/test_world.h"

namespace {

using testing_support::TestWorld;

const char* kScene = R"({"objects": [
  {"name": "Near", "position": [10, 0, 0], "rotation": [0, 90, 0]},
  {"name": "Far", "position": [0, 0, 50]},
  {"name": "Arrow", "position": [1, 2, 3], "components": [
    {"type": "PositionConstraint", "sources": ["Near", "Far"], "offset": [0, 1, 4]}]}]})";

TEST(PositionConstraint, FollowsTheFirstActiveSourceInItsAxesAndStaysWithoutOne) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(kScene));
  hv::SceneObject* arrow = w->findPath("Arrow");
  auto near = [](glm::vec3 a, glm::vec3 b) { return glm::distance(a, b) < 1e-4f; };

  w.stepFrames(1);
  // Near faces +x: 4 m ahead of it is +x, 1 m up.
  EXPECT_TRUE(near(arrow->transform().position(), {14, 1, 0}));

  w->findPath("Near")->setActive(false);
  w.stepFrames(1);
  EXPECT_TRUE(near(arrow->transform().position(), {0, 1, 54}));

  arrow->getComponent<hv::PositionConstraint>()->offsetInSourceAxes = false;
  w->findPath("Far")->transform().setEulerAngles({0, 180, 0});
  w.stepFrames(1);
  EXPECT_TRUE(near(arrow->transform().position(), {0, 1, 54}));  // world axes: the turn changes nothing

  w->findPath("Far")->setActive(false);
  w->findPath("Far")->transform().setPosition({100, 0, 0});
  w.stepFrames(1);
  EXPECT_TRUE(near(arrow->transform().position(), {0, 1, 54}));
}

}  // namespace
