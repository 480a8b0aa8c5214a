// Drawing between physics steps: moving bodies (and what they carry) are drawn
// between their poses of the last two steps, while the transforms that game code
// reads keep the stepped pose; a teleport is drawn where it lands.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "support/test_world.h"

namespace {

using hv::Body;
using hv::PhysicsSystem;
using hv::SceneObject;
using testing_support::TestWorld;

constexpr float kSpeed = 10.0f;  // m/s along x: 0.2 m per step
constexpr float kSpin = 1.0f;    // rad/s about y

// A weightless box sliding along x and turning, with a child carried 1 m ahead of it.
struct Slider {
  SceneObject* body;
  SceneObject* nose;
};

Slider slider(TestWorld& w) {
  SceneObject& o = w->createObject("Slider");
  auto& b = o.addComponent<Body>();
  b.setUseGravity(false);
  b.setAngularDrag(0.0f);
  o.addComponent<hv::BoxCollider>();
  SceneObject& nose = w->createObject("Nose", &o);
  nose.transform().setLocalPosition({0, 0, 1});
  w.stepFrames(1, 0.02f);  // in the simulation: velocities take from here
  b.setVelocity({kSpeed, 0, 0});
  b.setAngularVelocity({0, kSpin, 0});
  return {&o, &nose};
}

glm::vec3 drawnAt(TestWorld& w, const SceneObject& o) {
  return glm::vec3(PhysicsSystem::of(w.world()).drawnMatrix(o.transform())[3]);
}

TEST(DrawnPose, MovingBodiesAreDrawnBetweenTheirLastTwoStepsAndTheTransformKeepsTheStep) {
  TestWorld w;
  Slider s = slider(w);
  w.stepFrames(1, 0.02f);  // one step, nothing left over
  const glm::vec3 before = s.body->transform().position();
  const glm::quat turnBefore = s.body->transform().rotation();
  const glm::vec3 noseBefore = s.nose->transform().position();
  w.stepFrames(1, 0.02f);
  const glm::vec3 after = s.body->transform().position();
  const glm::quat turnAfter = s.body->transform().rotation();
  const glm::vec3 noseAfter = s.nose->transform().position();
  ASSERT_NEAR(after.x - before.x, kSpeed * 0.02f, 1e-3f);

  struct Case {
    float frame;  // seconds stepped after the step above, short of the next
    float alpha;
  };
  // The first frame is the step itself: drawn at the step before, to join on
  // to the frame that came before it.
  const Case cases[] = {{0.0f, 0.0f}, {0.01f, 0.5f}, {0.0099f, 0.995f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    if (c.frame > 0) w.stepFrames(1, c.frame);
    ASSERT_NEAR(w->time.fixedAlpha, c.alpha, 1e-3f);
    // Game code still sees the stepped pose.
    EXPECT_EQ(s.body->transform().position(), after);
    const glm::mat4 drawn = PhysicsSystem::of(w.world()).drawnMatrix(s.body->transform());
    const glm::vec3 want = glm::mix(before, after, c.alpha);
    EXPECT_NEAR(glm::length(glm::vec3(drawn[3]) - want), 0.0f, 1e-4f);
    const glm::vec3 heading = glm::normalize(glm::vec3(drawn[2]));
    const glm::vec3 wantHeading = glm::slerp(turnBefore, turnAfter, c.alpha) * glm::vec3(0, 0, 1);
    EXPECT_NEAR(glm::length(heading - wantHeading), 0.0f, 1e-4f);
    // A carried object is drawn with its body.
    EXPECT_NEAR(glm::length(drawnAt(w, *s.nose) - glm::mix(noseBefore, noseAfter, c.alpha)), 0.0f, 1e-3f);
  }
  w.stepFrames(1, 0.0001f);  // the step after: drawn where the last one left it
  EXPECT_NEAR(glm::length(drawnAt(w, *s.body) - after), 0.0f, 1e-3f);
}

TEST(DrawnPose, ATeleportIsDrawnWhereItLandsNotSmearedFromWhereItWas) {
  TestWorld w;
  Slider s = slider(w);
  w.stepFrames(2, 0.02f);
  w.stepFrames(1, 0.01f);  // half way between steps
  const glm::vec3 landing{100, 0, 0};
  s.body->transform().setPosition(landing);
  EXPECT_EQ(drawnAt(w, *s.body), landing) << "before the next step";
  // A ray pushes the new pose into the physics early; still not smeared.
  hv::RaycastHit hit;
  PhysicsSystem::of(w.world()).raycast({0, 50, 0}, {0, 40, 0}, hit);
  EXPECT_EQ(drawnAt(w, *s.body), landing) << "after a ray";
  w.stepFrames(1, 0.01f);  // the next step, at alpha 0: drawn at the landing
  ASSERT_NEAR(w->time.fixedAlpha, 0.0f, 1e-3f);
  EXPECT_NEAR(glm::length(drawnAt(w, *s.body) - landing), 0.0f, 1e-4f);
  w.stepFrames(1, 0.01f);  // it keeps its velocity from there, evenly
  EXPECT_NEAR(drawnAt(w, *s.body).x, landing.x + kSpeed * 0.01f, 1e-3f);
}

TEST(DrawnPose, StillAndKinematicThingsAreDrawnAsTheirTransform) {
  TestWorld w;
  SceneObject& still = w->createObject("Still");
  still.transform().setPosition({1, 2, 3});
  SceneObject& carried = w->createObject("Carried");
  auto& k = carried.addComponent<Body>();
  k.setKinematic(true);
  carried.addComponent<hv::BoxCollider>();
  w.stepFrames(1, 0.02f);
  for (int i = 0; i < 5; ++i) {
    carried.transform().setPosition({0.3f * static_cast<float>(i), 0, 0});
    w.stepFrames(1, 1.0f / 60.0f);
    EXPECT_EQ(drawnAt(w, still), glm::vec3(1, 2, 3));
    EXPECT_EQ(drawnAt(w, carried), carried.transform().position());
  }
}

// Within one frame the drawn poses are worked out once; a body leaving the
// simulation after that is drawn as its transform, never from what it left.
TEST(DrawnPose, ABodyThatLeavesBetweenTwoDrawsOfAFrameIsDrawnAsItsTransform) {
  TestWorld w;
  Slider s = slider(w);
  w.stepFrames(2, 0.02f);
  w.stepFrames(1, 0.01f);
  ASSERT_NE(drawnAt(w, *s.nose), s.nose->transform().position()) << "between steps";
  s.body->getComponent<Body>()->setEnabled(false);
  EXPECT_EQ(drawnAt(w, *s.nose), s.nose->transform().position());
  s.body->getComponent<Body>()->setEnabled(true);  // back in: placed afresh, no smear
  EXPECT_NEAR(glm::length(drawnAt(w, *s.nose) - s.nose->transform().position()), 0.0f, 1e-4f);
}

// At 60 frames a second on 50 steps a second, one frame in six gets no step: the
// stepped pose stands still for it. The drawn pose moves the same each frame.
TEST(DrawnPose, AtSixtyFramesASecondTheDrawnMotionIsEvenWhereTheSteppedOneRepeats) {
  TestWorld w;
  Slider s = slider(w);
  w->time.fixedDeltaTime = 0.02f;
  std::vector<float> drawnMoves, steppedMoves;
  glm::vec3 drawnLast = drawnAt(w, *s.body), steppedLast = s.body->transform().position();
  for (int frame = 0; frame < 120; ++frame) {
    w.stepFrames(1, 1.0f / 60.0f);
    const glm::vec3 drawn = drawnAt(w, *s.body), stepped = s.body->transform().position();
    drawnMoves.push_back(drawn.x - drawnLast.x);
    steppedMoves.push_back(stepped.x - steppedLast.x);
    drawnLast = drawn;
    steppedLast = stepped;
  }
  const float even = kSpeed / 60.0f;
  // From the start at rest, the drawn pose takes up speed over the first step.
  const auto [lo, hi] = std::minmax_element(drawnMoves.begin() + 3, drawnMoves.end());
  EXPECT_NEAR(*lo, even, even * 0.02f);
  EXPECT_NEAR(*hi, even, even * 0.02f);
  EXPECT_GE(std::count(steppedMoves.begin(), steppedMoves.end(), 0.0f), 15) << "the stepped pose repeats";
}

}  // namespace
