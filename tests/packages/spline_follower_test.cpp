// The path follower: a steady speed along curved and unevenly spaced paths,
// loops that wrap, open paths that end, timed and open-ended pauses, and a
// kinematic body whose triggers report what it drives past.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "car_rig.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "packages/splines/spline.h"
#include "packages/splines/spline_path.h"
#include "support/test_world.h"

namespace {

using car_rig::TriggerLog;
using hv::SceneObject;
using hv::splines::Spline;
using hv::splines::SplineFollower;
using hv::splines::SplinePath;
using testing_support::TestWorld;

constexpr float kStep = 0.02f;  // one fixed step per frame

struct Rig {
  TestWorld w;
  SplinePath* path = nullptr;
  SplineFollower* follower = nullptr;
  SceneObject* car = nullptr;

  Rig(std::vector<glm::vec3> points, bool closed, float speed, bool withBody = false) {
    SceneObject& p = w->createObject("Path");
    path = &p.addComponent<SplinePath>();
    path->points = std::move(points);
    path->closed = closed;
    path->rebuild();
    car = &w->createObject("Car");
    if (withBody) {
      car->addComponent<hv::Body>();
      car->addComponent<hv::BoxCollider>();
    }
    follower = &car->addComponent<SplineFollower>();
    follower->path = path;
    follower->speed = speed;
  }
  void steps(int n) { w.stepFrames(n, kStep); }
  glm::vec3 at() const { return car->transform().position(); }
};

const std::vector<glm::vec3> kLoop = {{0, 0, 0}, {30, 0, 0}, {32, 0, 20}, {10, 0, 25}, {-5, 0, 12}};
// Bunched and spread points: per-segment timing would crawl, then race.
const std::vector<glm::vec3> kUneven = {{0, 0, 0}, {1, 0, 0.5f}, {2, 0, 0}, {40, 0, 10}, {60, 0, 40}};

TEST(SplineFollower, MovesAtASteadySpeedAlongTheCurve) {
  struct Case {
    const char* name;
    std::vector<glm::vec3> points;
    bool closed;
  };
  for (const Case& c : {Case{"closed loop", kLoop, true}, Case{"uneven open path", kUneven, false}}) {
    SCOPED_TRACE(c.name);
    Rig r(c.points, c.closed, 6.0f);
    r.steps(1);
    for (int i = 0; i < 200 && !r.follower->arrived(); ++i) {
      const glm::vec3 before = r.at();
      r.steps(1);
      if (r.follower->arrived()) break;
      // A step's chord is a little shorter than its arc on a bend.
      EXPECT_NEAR(glm::length(r.at() - before), 6.0f * kStep, 6.0f * kStep * 0.02f) << "step " << i;
    }
  }
}

TEST(SplineFollower, FacesAlongThePathAndPassesThroughItsPoints) {
  Rig r(kLoop, true, 5.0f);
  r.steps(1);
  const Spline& s = r.path->spline();
  EXPECT_NEAR(glm::length(s.pointAt(0.0f) - kLoop[0]), 0.0f, 1e-4f);
  for (int i = 0; i < 300; ++i) {  // once round, through every bend
    const glm::vec3 before = r.at();
    r.steps(1);
    const glm::vec3 moved = glm::normalize(r.at() - before);
    EXPECT_GT(glm::dot(r.car->transform().forward(), moved), 0.995f) << "step " << i;
    EXPECT_NEAR(r.car->transform().up().y, 1.0f, 1e-3f);  // level on a level path
  }
}

TEST(SplineFollower, AClosedLoopWrapsAndAnOpenPathStopsAtItsEnd) {
  Rig loop(kLoop, true, 10.0f);
  const float length = loop.path->spline().length();
  ASSERT_GT(length, 90.0f);
  loop.steps(static_cast<int>(length / (10.0f * kStep)) + 5);  // once round and five steps on
  EXPECT_LT(loop.follower->distance, 10.0f * kStep * 6);
  EXPECT_LT(glm::length(loop.at() - kLoop[0]), 10.0f * kStep * 6);

  Rig open(kUneven, false, 10.0f);
  open.steps(static_cast<int>(open.path->spline().length() / (10.0f * kStep)) + 20);
  EXPECT_TRUE(open.follower->arrived());
  EXPECT_FLOAT_EQ(open.follower->distance, open.path->spline().length());
  EXPECT_NEAR(glm::length(open.at() - kUneven.back()), 0.0f, 1e-3f);
  EXPECT_GT(open.car->transform().forward().z, 0.5f);  // still facing the way it came
}

TEST(SplineFollower, PausesForAWhileOrUntilResumed) {
  struct Case {
    const char* name;
    float seconds;
    int stepsStill;  // how long it stands before moving again by itself; -1 never
  };
  for (const Case& c : {Case{"timed", 0.5f, 25}, Case{"until resumed", 0.0f, -1}}) {
    SCOPED_TRACE(c.name);
    Rig r(kLoop, true, 5.0f);
    r.steps(10);
    r.follower->pause(c.seconds);
    const glm::vec3 stopped = r.at();
    const int wait = c.stepsStill > 0 ? c.stepsStill - 1 : 200;
    r.steps(wait);
    EXPECT_TRUE(r.follower->paused());
    EXPECT_EQ(r.at(), stopped);
    r.steps(1);
    if (c.stepsStill > 0) {
      EXPECT_FALSE(r.follower->paused());
      EXPECT_NE(r.at(), stopped);
    } else {
      EXPECT_EQ(r.at(), stopped);
      r.follower->resume();
      r.steps(1);
      EXPECT_NE(r.at(), stopped);
    }
  }
}

TEST(SplineFollower, AResumeCutsATimedPauseShortAndANewPauseReplacesIt) {
  Rig r(kLoop, true, 5.0f);
  r.steps(5);
  r.follower->pause(10.0f);
  r.steps(5);
  r.follower->resume();
  const glm::vec3 at = r.at();
  r.steps(1);
  EXPECT_NE(r.at(), at);
  r.follower->pause(0.1f);
  r.follower->pause(0.0f);  // the open-ended one wins
  r.steps(50);
  EXPECT_TRUE(r.follower->paused());
}

TEST(SplineFollower, MakesItsBodyKinematicAndItsCollidersReportWhatItPasses) {
  // A post on the way: a static trigger the car's solid box sweeps through.
  Rig r({{0, 0.5f, 0}, {20, 0.5f, 0}}, false, 8.0f, true);
  SceneObject& post = r.w->createObject("Post");
  post.transform().setPosition({7, 0.5f, 0});
  post.addComponent<hv::BoxCollider>().setTrigger(true);
  auto& log = r.car->addComponent<TriggerLog>();
  r.steps(1);
  EXPECT_TRUE(r.car->getComponent<hv::Body>()->isKinematic());
  r.steps(40);
  // Swept, not teleported: the body has the velocity of its motion.
  EXPECT_NEAR(r.car->getComponent<hv::Body>()->velocity().x, 8.0f, 0.5f);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"enter:Post"}));
  r.steps(40);  // 1.6 s in all: past the post and at the end
  EXPECT_EQ(log.lines, (std::vector<std::string>{"enter:Post", "exit:Post"}));
}

TEST(Spline, FewerThanTwoPointsIsInvalidAndHarmless) {
  for (const auto& pts : {std::vector<glm::vec3>{}, std::vector<glm::vec3>{{3, 0, 3}}}) {
    const Spline s(pts, true);
    EXPECT_FALSE(s.valid());
    EXPECT_EQ(s.length(), 0.0f);
    EXPECT_EQ(s.pointAt(5.0f), glm::vec3(0.0f));
  }
  Rig r({{3, 0, 3}}, true, 5.0f);
  r.car->transform().setPosition({1, 2, 3});
  r.steps(10);  // nothing to follow: stays where it was put
  EXPECT_EQ(r.at(), glm::vec3(1, 2, 3));
}

}  // namespace
