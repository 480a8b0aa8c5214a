// An object kept at a place seen from the first active of its sources.
#include <gtest/gtest.h>

#include "engine/anim/position_constraint.h"
#include "engine/core/reflect.h"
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

// Moves its object in its own late update, as a follow camera does.
class LateMover : public hv::Component {
  HV_TYPE(LateMover, hv::Component)
public:
  void onLateUpdate() override { transform().setPosition(transform().position() + glm::vec3(1, 0, 0)); }
};

const hv::TypeInfo& LateMover::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<LateMover>("LateMover").build();
  return info;
}

TEST(PositionConstraint, SeesWhereALateMoverEndsTheFrameWhateverTheOrder) {
  hv::Registry::global().add(LateMover::staticType());
  TestWorld w;
  // The camera is shown after the constraint, so its late update runs after the constraint's would.
  ASSERT_TRUE(w.loadText(R"({"objects": [
    {"name": "Arrow", "components": [{"type": "PositionConstraint", "sources": ["Camera"], "offsetInSourceAxes": false}]},
    {"name": "Camera", "active": false, "components": [{"type": "LateMover"}]}]})"));
  w->findPath("Camera")->setActive(true);
  w.stepFrames(3);
  EXPECT_FLOAT_EQ(w->findPath("Arrow")->transform().position().x, w->findPath("Camera")->transform().position().x);
  EXPECT_FLOAT_EQ(w->findPath("Camera")->transform().position().x, 3.0f);
}

}  // namespace
