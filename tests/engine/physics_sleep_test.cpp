// Bodies at rest fall asleep, and everything that could set them moving wakes
// them; events go on as if they were awake.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/body.h"
#include "engine/physics/bullet_access.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_system.h"
#include "support/probes.h"
#include "support/scene_pieces.h"
#include "support/test_world.h"

namespace {

using hv::Body;
using hv::BoxCollider;
using hv::Collider;
using hv::SceneObject;
using testing_support::staticBox;
using testing_support::TestWorld;
using Strings = std::vector<std::string>;

// Adding a Body turns the static box into a dynamic one. The crate is a 1 m cube, so resting on a
// floor whose top is at y 0 puts its centre at 0.5.
SceneObject& crate(TestWorld& w, const std::string& name, glm::vec3 pos) {
  SceneObject& o = staticBox(w.world(), name, pos, {1, 1, 1});
  o.addComponent<Body>().setMass(10.0f);
  return o;
}

// Reads Bullet's own activation state, so the object must have a Body: there is no null check.
bool asleep(SceneObject& o) { return !o.getComponent<Body>()->rigidBody()->isActive(); }

// Steps until all of `bodies` sleep; false if they never do within a minute.
bool sleepAll(TestWorld& w, std::initializer_list<SceneObject*> bodies) {
  for (int frame = 0; frame < 3600; ++frame) {
    bool all = true;
    // The bodies must be asleep in the same frame; one that slept earlier and woke again does not
    // count.
    for (SceneObject* b : bodies) all = all && asleep(*b);
    if (all) return true;
    w.stepFrames(1);
  }
  return false;
}

TEST(PhysicsSleep, ARestingBodySleepsAndEachCauseWakesIt) {
  struct Case {
    const char* name;
    // Acts on the resting scene; returns how far down the crate must go after it
    // (0: it must only be awake, and still where it was at rest).
    std::function<float(TestWorld&, SceneObject& floor, SceneObject& crate, SceneObject& top)> cause;
  };
  const Case cases[] = {
      {"a ball lands on it",
       [](TestWorld& w, SceneObject&, SceneObject& c, SceneObject&) {
         // The ball's underside starts at y 3.2 and the crate's top is at 1.0. That fall of 2.2 m
         // takes about 0.67 s, which fits in the 60 frames the loop below allows for waking.
         SceneObject& b = w->createObject("Ball");
         b.transform().setPosition(c.transform().position() + glm::vec3(0.3f, 3.0f, 0));
         b.addComponent<Body>().setMass(50.0f);
         b.addComponent<hv::SphereCollider>().setRadius(0.3f);
         return 0.0f;
       }},
      {"its transform is set",
       [](TestWorld&, SceneObject&, SceneObject& c, SceneObject&) {
         // A negative drop turns the final check into a ceiling: with rest at 0.5 the crate must
         // be below 1.0 again after starting from 1.5.
         c.transform().setPosition(c.transform().position() + glm::vec3(0, 1, 0));
         return -0.5f;  // lifted 1 m, it falls back
       }},
      {"a joint is made",
       [](TestWorld& w, SceneObject&, SceneObject& c, SceneObject&) {
         SceneObject& hook = w->createObject("Hook");
         hook.transform().setPosition(c.transform().position() + glm::vec3(0, 2, 0));
         hook.addComponent<Body>().setKinematic(true);
         auto& j = c.addComponent<hv::BallJoint>();
         j.setAnchor({0, 0.5f, 0});
         j.setConnectedBody(hook.getComponent<Body>());
         return 0.0f;
       }},
      {"it is switched kinematic and back",
       [](TestWorld&, SceneObject&, SceneObject& c, SceneObject&) {
         // Both switches come between two steps, so no step sees the kinematic state. The crate
         // must still come out of it awake.
         c.getComponent<Body>()->setKinematic(true);
         c.getComponent<Body>()->setKinematic(false);
         return 0.0f;
       }},
      {"the floor under it goes",
       [](TestWorld&, SceneObject& f, SceneObject&, SceneObject&) {
         // Nothing touches the crate itself here; losing its support has to wake it. A second of
         // free fall covers 4.9 m, well past the 2 m asked for.
         f.getComponent<BoxCollider>()->setEnabled(false);
         return 2.0f;
       }},
      {"the floor under it sinks",
       [](TestWorld&, SceneObject& f, SceneObject&, SceneObject&) {
         // The crate should settle 1 m lower, at -0.5. The limit is -0.3, which leaves 0.2 m of
         // slack.
         f.transform().setPosition(f.transform().position() - glm::vec3(0, 1, 0));
         return 0.8f;
       }},
      {"the crate beside it is thrown into it",
       [](TestWorld&, SceneObject&, SceneObject&, SceneObject& t) {
         // The fourth argument is the crate named Other, which stands 3 m aside and not on top. It
         // sleeps too, so setVelocity must wake it first; then it crosses the 2 m gap between the
         // faces and hits the sleeping crate.
         t.getComponent<Body>()->setVelocity({-6, 0, 0});
         return 0.0f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld w;
    SceneObject& floor = staticBox(w.world(), "Floor", {0, -0.5f, 0}, {20, 1, 20});
    SceneObject& a = crate(w, "Crate", {0, 0.5f, 0});
    SceneObject& other = crate(w, "Other", {3, 0.5f, 0});
    ASSERT_TRUE(sleepAll(w, {&a, &other}));
    const glm::vec3 rest = a.transform().position();
    w.stepFrames(30);
    EXPECT_EQ(a.transform().position(), rest);  // asleep, it stays put exactly

    const float drop = c.cause(w, floor, a, other);
    bool woke = false;
    // Stops at the first frame that finds the crate awake, or gives up after 60 frames.
    for (int frame = 0; frame < 60 && !woke; ++frame) {
      w.stepFrames(1);
      woke = !asleep(a);
    }
    EXPECT_TRUE(woke);
    if (drop != 0.0f) {
      w.stepSeconds(1.0);
      EXPECT_LT(a.transform().position().y, rest.y - drop);
    }
  }
}

TEST(PhysicsSleep, ACrateOnACrateTakenAwayFallsToTheFloor) {
  TestWorld w;
  staticBox(w.world(), "Floor", {0, -0.5f, 0}, {20, 1, 20});
  SceneObject& bottom = crate(w, "Bottom", {0, 0.5f, 0});
  SceneObject& top = crate(w, "Top", {0, 1.5f, 0});
  ASSERT_TRUE(sleepAll(w, {&bottom, &top}));
  // Only the lower crate is moved. The upper one gets no call of its own, so it has to wake
  // because its support went. Its 1 m fall takes about 0.45 s of the 1.5 s given.
  bottom.transform().setPosition({6, 0.5f, 0});
  w.stepSeconds(1.5);
  EXPECT_NEAR(top.transform().position().y, 0.5f, 0.05f);
}

TEST(PhysicsSleep, ASleepingBodyKeepsItsTriggerEventsAsIfAwake) {
  TestWorld w;
  staticBox(w.world(), "Floor", {0, -0.5f, 0}, {20, 1, 20});
  // The zone reaches from y 0 to 2, so the crate falls asleep while standing inside it.
  SceneObject& zone = staticBox(w.world(), "Zone", {0, 1, 0}, {4, 2, 4}, true);
  auto& onZone = zone.addComponent<testing_support::TriggerLog>();
  SceneObject& c = crate(w, "Crate", {0, 0.5f, 0});
  ASSERT_TRUE(sleepAll(w, {&c}));
  ASSERT_EQ(onZone.lines.front(), "enter:Crate");
  onZone.lines.clear();

  w.stepFrames(25, 0.02f);  // 25 steps asleep: a stay each
  EXPECT_EQ(onZone.lines, Strings(25, "stay:Crate"));

  // A trigger carried past it, and one appearing around it, hear it too.
  SceneObject& sweep = staticBox(w.world(), "Sweep", {-3, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, true);
  // A kinematic body lets the trigger be carried by its transform. It overlaps the crate while its
  // x is between -0.75 and 0.75, about 15 of the 60 frames, without pushing it.
  sweep.addComponent<Body>().setKinematic(true);
  auto& onSweep = sweep.addComponent<testing_support::TriggerLog>();
  for (int i = 0; i < 60; ++i) {
    sweep.transform().setPosition({-3.0f + 0.1f * static_cast<float>(i), 0.5f, 0});
    w.stepFrames(1);
  }
  Strings crateLines;
  // The sweep passes through the zone as well, so other names are dropped first. Repeats are then
  // folded, which leaves the order of events and not their number.
  for (auto& l : onSweep.lines)
    if (l.ends_with(":Crate") && (crateLines.empty() || crateLines.back() != l)) crateLines.push_back(l);
  EXPECT_EQ(crateLines, (Strings{"enter:Crate", "stay:Crate", "exit:Crate"}));
  EXPECT_TRUE(asleep(c));  // a trigger pushes nothing

  // The crate does not move or wake for this, so a new trigger must find bodies that are already
  // asleep.
  SceneObject& late = staticBox(w.world(), "Late", {0, 1, 0}, {3, 3, 3}, true);
  auto& onLate = late.addComponent<testing_support::TriggerLog>();
  w.stepFrames(2);
  ASSERT_FALSE(onLate.lines.empty());
  EXPECT_EQ(onLate.lines.front(), "enter:Crate");

  // Taken out of the zone, it leaves with an exit.
  onZone.lines.clear();
  // The new place is still on the floor, which reaches x 10, but outside the zone, which ends at x
  // 2.
  c.transform().setPosition({8, 0.5f, 0});
  w.stepFrames(3);
  ASSERT_FALSE(onZone.lines.empty());
  EXPECT_EQ(onZone.lines.back(), "exit:Crate");
}

}  // namespace
