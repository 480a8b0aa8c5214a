/*
 * Runs small scenes through the Bullet-backed physics and checks the events, movement and query
 * results that come out. Scenes are built from boxes, balls and other shapes. A Recorder on an
 * object turns physics callbacks into lines of text, which are compared after stepping. Stays
 * repeat once per step, so squeeze() usually folds them before the comparison. Time moves in fixed
 * steps of 0.02 s inside frames of any length, so a test that needs exactly one step passes 0.02
 * as the frame length. Ray and overlap queries go straight to the physics system and often run
 * with no step since the last change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/physics/body.h"
#include "engine/physics/bullet_access.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "support/scene_pieces.h"
#include "support/test_world.h"

namespace {

using hv::Body;
using hv::BoxCollider;
using hv::CapsuleCollider;
using hv::Collider;
using hv::Collision;
using hv::PhysicsSystem;
using hv::RaycastHit;
using hv::SceneObject;
using hv::SphereCollider;
using testing_support::staticBox;
using testing_support::TestWorld;

// Writes down every physics event it gets, as "enter:Other" and so on.
// Writes to `lines`, or to `out` when the test must read it after the object is gone.
class Recorder : public hv::Component {
  HV_TYPE(Recorder, hv::Component)
public:
  std::vector<std::string> lines;
  // Not owned. The vector must stay alive for as long as the recorder may still hear events.
  std::vector<std::string>* out = nullptr;
  // Copied out of the callback's argument, so it can be read after the run. The pointers in it
  // still need their objects to be alive then.
  std::optional<Collision> firstCollision;
  // Runs after each line is written, to act from inside a handler.
  std::function<void(const std::string&)> react;

  // The argument is the other side's collider, so the name is that of the object holding it. When
  // a child collider rides on a body, that is the child and not the body's object.
  void onTriggerEnter(Collider& o) override { note("enter:" + o.object().name()); }
  void onTriggerStay(Collider& o) override { note("stay:" + o.object().name()); }
  void onTriggerExit(Collider& o) override { note("exit:" + o.object().name()); }
  // Later collisions are written down as well, but the details of the first one are kept.
  void onCollisionEnter(Collision& c) override {
    if (!firstCollision) firstCollision = c;
    note("collision:" + c.object->name());
  }

private:
  void note(const std::string& line) {
    (out ? *out : lines).push_back(line);
    // Runs after the line is stored, so a reaction that deactivates or destroys an object cannot
    // lose the event that caused it.
    if (react) react(line);
  }
};

const hv::TypeInfo& Recorder::staticType() {
  // One record for the whole process, built on first use.
  static const hv::TypeInfo info = hv::TypeBuilder<Recorder>("PhysicsTestRecorder").build();
  return info;
}

// Runs of one line folded into one: enter, stay x12, exit -> enter, stay, exit.
std::vector<std::string> squeeze(const std::vector<std::string>& lines) {
  // Only neighbours are folded, so order and repeats further apart survive: enter, exit, enter
  // stays three lines. A pair that ends and starts again is therefore still seen.
  std::vector<std::string> out;
  for (auto& l : lines)
    if (out.empty() || out.back() != l) out.push_back(l);
  return out;
}

long countOf(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

using Strings = std::vector<std::string>;

enum class Shape { Box, Sphere, Capsule };

// These words go into the names of the parameterised tests, so they must hold nothing but letters,
// digits and underscores.
const char* shapeName(Shape s) {
  switch (s) {
    case Shape::Box: return "box";
    case Shape::Sphere: return "sphere";
    case Shape::Capsule: return "capsule";
  }
  // Reached only by a value outside the enum. With no default case in the switch, compilers can
  // point out a shape that is added later and forgotten here.
  return "?";
}

// A collider about `extent` metres across.
Collider& addShape(SceneObject& o, Shape s, float extent, bool trigger = false) {
  // Set by whichever case runs and used after the switch, so a new shape must set it too.
  Collider* c = nullptr;
  switch (s) {
    case Shape::Box: {
      auto& b = o.addComponent<BoxCollider>();
      b.setSize(glm::vec3(extent));
      c = &b;
      break;
    }
    case Shape::Sphere: {
      auto& sp = o.addComponent<SphereCollider>();
      sp.setRadius(extent * 0.5f);
      c = &sp;
      break;
    }
    case Shape::Capsule: {
      // The height includes the round ends. An extent of 1 gives radius 0.25 and height 1, so the
      // capsule reaches 0.5 above and below its centre.
      auto& cap = o.addComponent<CapsuleCollider>();
      cap.setRadius(extent * 0.25f);
      cap.setHeight(extent);
      c = &cap;
      break;
    }
  }
  c->setTrigger(trigger);
  return *c;
}

// The object is placed before its Body is added, so the body starts in the right spot. It is
// dynamic with gravity on, and a test that wants it held has to say so.
SceneObject& ball(TestWorld& w, const std::string& name, glm::vec3 pos, float radius = 0.25f) {
  SceneObject& o = w->createObject(name);
  o.transform().setPosition(pos);
  o.addComponent<Body>();
  o.addComponent<SphereCollider>().setRadius(radius);
  return o;
}

PhysicsSystem& physics(TestWorld& w) { return PhysicsSystem::of(w.world()); }

// ---------------------------------------------------------------- triggers

struct FallCase {
  Shape falling;
  Shape trigger;
};

class FallThroughTrigger : public ::testing::TestWithParam<FallCase> {};

// The zone is 1.5 m across and the faller 0.5 m, so they overlap while the faller's centre is
// between about y 1 and -1.
TEST_P(FallThroughTrigger, EnterStaysExitReachEveryComponentOfBothObjects) {
  TestWorld w;
  SceneObject& zone = w->createObject("Zone");
  addShape(zone, GetParam().trigger, 1.5f, /*trigger=*/true);
  auto& z1 = zone.addComponent<Recorder>();
  auto& z2 = zone.addComponent<Recorder>();
  SceneObject& falling = w->createObject("Faller");
  falling.transform().setPosition({0, 3, 0});
  // The collider is added before the Body here, while ball() does it the other way round. A body
  // has to take up colliders in either order.
  addShape(falling, GetParam().falling, 0.5f);
  falling.addComponent<Body>();
  auto& f1 = falling.addComponent<Recorder>();
  auto& f2 = falling.addComponent<Recorder>();

  w.stepSeconds(2.0);

  // A trigger pushes nothing: the faller went straight through.
  EXPECT_LT(falling.transform().position().y, -3.0f);
  for (Recorder* r : {&z1, &z2}) {
    EXPECT_EQ(squeeze(r->lines), (Strings{"enter:Faller", "stay:Faller", "exit:Faller"}));
    // For a box falling from y 3 the overlap lasts about 0.26 s, or some 13 steps. Asking for 3
    // leaves room for the rounder shapes and for where the steps fall.
    EXPECT_GE(countOf(r->lines, "stay:Faller"), 3);
  }
  for (Recorder* r : {&f1, &f2}) {
    EXPECT_EQ(squeeze(r->lines), (Strings{"enter:Zone", "stay:Zone", "exit:Zone"}));
    // Both sides of a pair must get the same number of events, stays included.
    EXPECT_EQ(r->lines.size(), z1.lines.size());
  }
}

// Five of the nine possible pairs. The last argument builds names such as sphere_into_box, which
// must differ from each other within the suite.
INSTANTIATE_TEST_SUITE_P(Shapes, FallThroughTrigger,
                         ::testing::Values(FallCase{Shape::Sphere, Shape::Box}, FallCase{Shape::Box, Shape::Box},
                                           FallCase{Shape::Capsule, Shape::Box},
                                           FallCase{Shape::Sphere, Shape::Sphere},
                                           FallCase{Shape::Box, Shape::Capsule}),
                         [](const auto& info) {
                           return std::string(shapeName(info.param.falling)) + "_into_" +
                                  shapeName(info.param.trigger);
                         });

TEST(PhysicsTriggers, AKinematicBodyMovedByItsTransformEntersAndLeavesAStaticTrigger) {
  TestWorld w;
  // Neither side is dynamic, so no contact response is involved; the pair has to be reported from
  // the overlap alone.
  SceneObject& gate = staticBox(w.world(), "Gate", {0, 1, 0}, {1, 2, 1}, true);
  auto& g = gate.addComponent<Recorder>();
  SceneObject& walker = w->createObject("Walker");
  walker.transform().setPosition({-3, 1, 0});
  walker.addComponent<Body>().setKinematic(true);
  walker.addComponent<CapsuleCollider>();
  auto& r = walker.addComponent<Recorder>();

  for (int i = 0; i < 60; ++i) {  // 6 m at 6 m/s, through the gate
    walker.transform().setPosition({-3.0f + 0.1f * static_cast<float>(i + 1), 1, 0});
    w.stepFrames(1);
  }
  EXPECT_EQ(squeeze(g.lines), (Strings{"enter:Walker", "stay:Walker", "exit:Walker"}));
  EXPECT_EQ(squeeze(r.lines), (Strings{"enter:Gate", "stay:Gate", "exit:Gate"}));
  EXPECT_FLOAT_EQ(walker.transform().position().y, 1.0f);  // gravity leaves a kinematic body alone
}

TEST(PhysicsTriggers, EventsAlsoReachTheObjectOfTheBodyCarryingAChildCollider) {
  TestWorld w;
  SceneObject& zone = staticBox(w.world(), "Zone", {0, 0, 0}, {3, 1, 3}, true);
  SceneObject& cart = w->createObject("Cart");
  cart.transform().setPosition({0, 3, 0});
  cart.addComponent<Body>();
  auto& onCart = cart.addComponent<Recorder>();
  SceneObject& hull = w->createObject("Hull", &cart);
  hull.transform().setLocalPosition({0, -0.5f, 0});
  hull.addComponent<BoxCollider>().setSize({1, 0.5f, 1});
  auto& onHull = hull.addComponent<Recorder>();
  auto& onZone = zone.addComponent<Recorder>();
  // Already true before any step: the collider finds the body on its parent when it is added.
  EXPECT_EQ(hull.getComponent<BoxCollider>()->attachedBody(), cart.getComponent<Body>());

  w.stepSeconds(2.0);

  // The child collider rode on the body (it fell), and both objects heard of it.
  EXPECT_LT(hull.transform().position().y, -3.0f);
  EXPECT_EQ(squeeze(onCart.lines), (Strings{"enter:Zone", "stay:Zone", "exit:Zone"}));
  // Compared without folding, so the child and the body's object hear the same lines in the same
  // order and number.
  EXPECT_EQ(onHull.lines, onCart.lines);
  // The other side names the collider's own object.
  EXPECT_EQ(squeeze(onZone.lines), (Strings{"enter:Hull", "stay:Hull", "exit:Hull"}));
}

// A look-ahead volume on a moving car, driven past a wall, a static gate, a
// parked body, a ball and another car's volume: bodies-only hears the two
// bodies alone; switched back, it hears the scenery and the other volume too.
TEST(PhysicsTriggers, ABodiesOnlyTriggerHearsOtherBodiesAndNothingElse) {
  // The same drive twice. The second run shows that the missing events of the first come from the
  // switch and not from the route.
  for (bool bodiesOnly : {true, false}) {
    SCOPED_TRACE(bodiesOnly ? "bodies only" : "every trigger pair");
    TestWorld w;
    staticBox(w.world(), "Wall", {2, 1, 0}, {0.5f, 2, 0.5f});
    staticBox(w.world(), "Gate", {4, 1, 0}, {0.5f, 2, 0.5f}, true);
    SceneObject& parked = staticBox(w.world(), "Parked", {6, 1, 0}, {0.5f, 2, 0.5f});
    parked.addComponent<Body>().setKinematic(true);
    SceneObject& ballObject = ball(w, "Ball", {8, 1, 0});
    ballObject.getComponent<Body>()->setKinematic(true);  // held where it is
    SceneObject& other = w->createObject("OtherCar");
    other.transform().setPosition({10, 1, 0});
    other.addComponent<Body>().setKinematic(true);
    // This volume belongs to a body but is itself a trigger, so a bodies-only trigger must not
    // hear it although it does hear bodies.
    SceneObject& otherAhead = w->createObject("OtherAhead", &other);
    otherAhead.addComponent<BoxCollider>().setTrigger(true);

    SceneObject& car = w->createObject("Car");
    car.transform().setPosition({-2, 1, 5});
    car.addComponent<Body>().setKinematic(true);
    SceneObject& ahead = w->createObject("Ahead", &car);
    auto& volume = ahead.addComponent<BoxCollider>();
    volume.setSize({0.5f, 0.5f, 0.5f});
    volume.setTrigger(true);
    volume.setBodiesOnly(bodiesOnly);
    EXPECT_EQ(volume.bodiesOnly(), bodiesOnly);
    auto& heard = ahead.addComponent<Recorder>();
    for (int i = 0; i <= 140; ++i) {  // along x through all five, one lane over first
      // The volume starts 5 m to the side, where it touches nothing, and moves into the lane for
      // the second frame at x -1.9. It ends at x 12, past the last object at 10.
      car.transform().setPosition({-2.0f + 0.1f * static_cast<float>(i), 1, i == 0 ? 5.0f : 0.0f});
      w.stepFrames(1);
    }
    Strings enters;
    // rfind with position 0 matches at the very start and nowhere else, so it tests for a prefix.
    for (const auto& l : heard.lines)
      if (l.rfind("enter:", 0) == 0) enters.push_back(l);
    if (bodiesOnly)
      EXPECT_EQ(enters, (Strings{"enter:Parked", "enter:Ball"}));
    else
      EXPECT_EQ(enters, (Strings{"enter:Wall", "enter:Gate", "enter:Parked", "enter:Ball", "enter:OtherAhead"}));
  }
}

// ---------------------------------------------------------------- collisions

TEST(PhysicsCollisions, ABodyLandingOnTheFloorCollidesOnceAndRestsThere) {
  TestWorld w;
  SceneObject& floor = staticBox(w.world(), "Floor", {0, -0.5f, 0}, {20, 1, 20});
  floor.setTag("Ground");
  auto& onFloor = floor.addComponent<Recorder>();
  SceneObject& crate = w->createObject("Crate");
  // The crate's underside is at y 1 and the floor's top at 0, so it drops 1 m and rests with its
  // centre at 0.5.
  crate.transform().setPosition({0, 1.5f, 0});
  crate.addComponent<BoxCollider>();
  crate.addComponent<Body>().setMass(5.0f);
  auto& onCrate = crate.addComponent<Recorder>();

  w.stepSeconds(4.0);

  // Four seconds hold the landing and a long rest. Contact that goes on must not be reported as
  // new, so each side has exactly one line.
  EXPECT_EQ(onCrate.lines, (Strings{"collision:Floor"}));
  EXPECT_EQ(onFloor.lines, (Strings{"collision:Crate"}));
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);

  const Collision& c = *onCrate.firstCollision;
  ASSERT_NE(c.object, nullptr);
  EXPECT_EQ(c.object->tag(), "Ground");
  EXPECT_EQ(c.collider, floor.getComponent<BoxCollider>());
  // The floor has no Body, so there is none to report; the object and the collider are still
  // filled in.
  EXPECT_EQ(c.body, nullptr);
  EXPECT_GT(c.normal.y, 0.9f);  // from the floor towards the crate
  EXPECT_NEAR(c.point.y, 0.0f, 0.05f);
  // Dropped from 1 m: it met the floor at about 4.4 m/s; the floor came up at it.
  EXPECT_NEAR(c.relativeVelocity.y, 4.4f, 0.5f);
  // The floor's record mirrors the crate's: the normal and the relative velocity change sign, and
  // the body is now the crate's.
  const Collision& f = *onFloor.firstCollision;
  EXPECT_EQ(f.body, crate.getComponent<Body>());
  EXPECT_LT(f.normal.y, -0.9f);
  EXPECT_NEAR(f.relativeVelocity.y, -c.relativeVelocity.y, 1e-4f);
}

TEST(PhysicsCollisions, EveryShapeComingToRestOnTheFloorCollidesOnce) {
  // Resting contacts hover around zero distance; a capsule standing up tips over.
  struct Case {
    const char* name;
    Shape shape;
    glm::vec3 euler;
  };
  // Every shape is built 2 m tall and starts with its centre at 1.5. The lying capsule has radius
  // 0.5, so its side starts 1 m above the floor; the other three start 0.5 m above it.
  const Case cases[] = {{"box turned", Shape::Box, {0, 45, 0}},
                        {"sphere", Shape::Sphere, {0, 0, 0}},
                        {"capsule lying", Shape::Capsule, {0, 0, 90}},
                        {"capsule standing", Shape::Capsule, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld w;
    staticBox(w.world(), "Floor", {0, -0.5f, 0}, {50, 1, 50});
    SceneObject& o = w->createObject("Thing");
    o.transform().setPosition({0, 1.5f, 0});
    o.transform().setEulerAngles(c.euler);
    addShape(o, c.shape, 2.0f);
    o.addComponent<Body>();
    auto& r = o.addComponent<Recorder>();
    // Long enough for the standing capsule to tip over and come to rest. It must do so without
    // losing the floor and hitting it afresh.
    w.stepSeconds(10.0);
    EXPECT_EQ(r.lines, (Strings{"collision:Floor"}));
    EXPECT_LT(o.getComponent<Body>()->velocity().y, 0.05f);
  }
}

TEST(PhysicsCollisions, TouchingMeansReachingIn) {
  // A kinematic ball moved next to a trigger box (2 m cube at the origin). Close
  // is not touching: overlapping bounding boxes start no pair.
  struct Move {
    const char* name;
    glm::vec3 at;
    Strings heard;  // folded
  };
  const float r = 0.5f;
  // Places the ball 0.6 m out from the zone's vertical edge, so its centre is at about 1.42 in x
  // and z. Its bounding box reaches back to 0.92 and overlaps the zone's, yet the edge is 0.6 m
  // away and the radius is 0.5.
  const glm::vec3 diagonal = glm::normalize(glm::vec3(1, 0, 1));
  // The order matters. One world runs through the whole table and each move starts from the pair
  // the last one left: the exit is expected because the row before went in. At x = 1 + 0.5 the
  // ball just meets the face.
  const Move moves[] = {
      {"boxes overlap off the edge", glm::vec3(1, 0, 1) + diagonal * (r + 0.1f), {}},
      {"5 cm off the face", {1 + r + 0.05f, 0, 0}, {}},
      {"1 cm off the face", {1 + r + 0.01f, 0, 0}, {}},
      {"1 cm in", {1 + r - 0.01f, 0, 0}, {"enter:Ball", "stay:Ball"}},
      {"parted by 5 cm", {1 + r + 0.05f, 0, 0}, {"exit:Ball"}},
      {"in again", {1 + r - 0.01f, 0, 0}, {"enter:Ball", "stay:Ball"}},
  };
  TestWorld w;
  SceneObject& zone = staticBox(w.world(), "Zone", {0, 0, 0}, {2, 2, 2}, true);
  auto& onZone = zone.addComponent<Recorder>();
  SceneObject& b = w->createObject("Ball");
  b.addComponent<Body>().setKinematic(true);
  b.addComponent<SphereCollider>().setRadius(r);
  for (const Move& m : moves) {
    SCOPED_TRACE(m.name);
    onZone.lines.clear();
    b.transform().setPosition(m.at);
    // Seven frames last about 0.117 s, which is at least five steps, enough for an enter and some
    // stays to follow.
    w.stepFrames(7);
    EXPECT_EQ(squeeze(onZone.lines), m.heard);
  }
}

TEST(PhysicsCollisions, KinematicAndStaticNeverCollideButKinematicPushesDynamic) {
  TestWorld w;
  auto& onFloor = staticBox(w.world(), "Floor", {0, -0.5f, 0}, {20, 1, 20}).addComponent<Recorder>();
  // The pusher's underside lies exactly on the floor's top, so the two touch throughout. A
  // kinematic body against a static collider must still give no collision.
  SceneObject& pusher = staticBox(w.world(), "Pusher", {-2, 0.5f, 0}, {1, 1, 1});
  pusher.addComponent<Body>().setKinematic(true);
  auto& onPusher = pusher.addComponent<Recorder>();
  SceneObject& crate = staticBox(w.world(), "Crate", {0, 0.5f, 0}, {1, 1, 1});
  crate.addComponent<Body>();
  // Lets the crate meet the floor first, so that the floor's first line is about the crate.
  w.stepSeconds(0.5);
  for (int i = 0; i < 60; ++i) {
    // The pusher goes from -2 to 1. Its face reaches the crate when its centre is at -1, and by
    // the end the crate has been pushed to about x 2, past the 1.5 asked for.
    pusher.transform().setPosition({-2.0f + 0.05f * static_cast<float>(i + 1), 0.5f, 0});
    w.stepFrames(1);
  }
  ASSERT_FALSE(onPusher.lines.empty());
  // Folded, because contact with a crate that slides ahead may break and start again.
  EXPECT_EQ(squeeze(onPusher.lines), (Strings{"collision:Crate"}));
  EXPECT_EQ(countOf(onFloor.lines, "collision:Pusher"), 0);
  EXPECT_EQ(onFloor.lines.front(), "collision:Crate");
  EXPECT_GT(crate.transform().position().x, 1.5f);
}

// ---------------------------------------------------------------- kinematic switch and teleport

TEST(PhysicsBodies, KinematicSwitchedToDynamicFallsAndSwitchedBackHolds) {
  TestWorld w;
  SceneObject& box = staticBox(w.world(), "Box", {0, 5, 0}, {1, 1, 1});
  Body& body = box.addComponent<Body>();
  body.setKinematic(true);
  w.stepSeconds(1.0);
  EXPECT_FLOAT_EQ(box.transform().position().y, 5.0f);

  body.setKinematic(false);
  EXPECT_TRUE(body.inSimulation());
  // Half a second of fall covers about 1.25 m and reaches about 4.9 m/s, so both limits below
  // leave room.
  w.stepSeconds(0.5);
  float fallen = box.transform().position().y;
  EXPECT_LT(fallen, 4.0f);
  EXPECT_LT(body.velocity().y, -3.0f);

  body.setKinematic(true);
  // The switch clears the velocity at once, before any step. Otherwise the old fall would come
  // back when the body turns dynamic again.
  EXPECT_EQ(body.velocity(), glm::vec3(0.0f));
  w.stepSeconds(1.0);
  EXPECT_FLOAT_EQ(box.transform().position().y, fallen);

  // Dynamic again, it starts from rest: one step of gravity.
  body.setKinematic(false);
  // A single fixed step adds 9.81 x 0.02 = 0.196 m/s. Any speed kept from the earlier fall would
  // show on top of it.
  w.stepFrames(1, 0.02f);
  EXPECT_NEAR(body.velocity().y, -9.81f * 0.02f, 1e-3f);
}

TEST(PhysicsBodies, GravityOffAndFrozenAxesHoldABody) {
  struct Case {
    const char* name;
    std::function<void(Body&)> setup;
    bool falls;
  };
  const Case cases[] = {
      {"defaults", [](Body&) {}, true},
      {"no gravity", [](Body& b) { b.setUseGravity(false); }, false},
      {"frozen y", [](Body& b) { b.setConstraints(Body::FreezePositionY); }, false},
      {"frozen rotation only", [](Body& b) { b.setFreezeRotation(true); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld w;
    SceneObject& o = ball(w, "Ball", {0, 5, 0});
    // The setup runs before the first step, so a held ball never begins to fall.
    c.setup(*o.getComponent<Body>());
    w.stepSeconds(1.0);
    // A free fall of one second takes the ball from 5 to about 0.1, under the limit of 1, while a
    // held ball stays at 5. Freezing the rotation alone must not stop the fall.
    EXPECT_EQ(o.transform().position().y < 1.0f, c.falls) << o.transform().position().y;
  }
}

TEST(PhysicsBodies, SettingTheTransformTeleportsADynamicBodyAndKeepsItsVelocity) {
  TestWorld w;
  SceneObject& o = ball(w, "Ball", {0, 50, 0});
  Body& body = *o.getComponent<Body>();
  body.setVelocity({2, 0, 0});
  w.stepSeconds(0.5);
  glm::vec3 before = body.velocity();
  ASSERT_LT(before.y, -4.0f);

  o.transform().setPosition({10, 80, -3});
  o.transform().setEulerAngles({0, 90, 0});
  // Exactly one step, so the results can be worked out by hand.
  w.stepFrames(1, 0.02f);

  glm::vec3 p = o.transform().position();
  EXPECT_NEAR(p.x, 10.0f + 2.0f * 0.02f, 1e-3f);
  // Gravity changes the velocity first and the new velocity then moves the body. With about -4.9
  // m/s before, y becomes 80 + (-4.9 - 0.196) x 0.02, or about 79.9.
  EXPECT_NEAR(p.y, 80.0f + (before.y - 9.81f * 0.02f) * 0.02f, 1e-3f);
  EXPECT_NEAR(p.z, -3.0f, 1e-4f);
  EXPECT_NEAR(body.velocity().x, before.x, 1e-3f);
  EXPECT_NEAR(body.velocity().y, before.y - 9.81f * 0.02f, 1e-3f);
  EXPECT_NEAR(o.transform().eulerAngles().y, 90.0f, 0.01f);

  // A standing start is the script's choice.
  body.setVelocity(glm::vec3(0.0f));
  o.transform().setPosition({0, 80, 0});
  w.stepFrames(1, 0.02f);
  // If the old 2 m/s were still there, x would read 0.04.
  EXPECT_NEAR(o.transform().position().x, 0.0f, 1e-4f);
}

// ---------------------------------------------------------------- taking part or not

TEST(PhysicsParticipation, ADisabledOrInactiveColliderGivesNoEventsAndNoRayHits) {
  for (bool deactivateObject : {false, true}) {
    SCOPED_TRACE(deactivateObject ? "object inactive" : "collider disabled");
    TestWorld w;
    SceneObject& zone = staticBox(w.world(), "Zone", {0, 0, 0}, {3, 1, 3}, true);
    auto& onZone = zone.addComponent<Recorder>();
    SceneObject& floor = staticBox(w.world(), "Floor", {0, -10, 0}, {20, 1, 20});
    // Despite its name this sets the state both ways: false switches the object or its collider
    // off, true switches it on again.
    auto off = [&](SceneObject& o, bool on) {
      if (deactivateObject)
        o.setActive(on);
      else
        o.getComponent<BoxCollider>()->setEnabled(on);
    };
    off(zone, false);
    off(floor, false);
    RaycastHit hit;
    // Asked before any step, so switching off must reach the ray test at once. The mask takes in
    // triggers too, so the zone would be found if it still took part.
    EXPECT_FALSE(physics(w).raycast({0, 5, 0}, {0, -20, 0}, hit, hv::kAllMask));
    SceneObject& b = ball(w, "Ball", {0, 3, 0});
    auto& onBall = b.addComponent<Recorder>();

    w.stepSeconds(2.0);
    EXPECT_TRUE(onZone.lines.empty());
    EXPECT_TRUE(onBall.lines.empty());
    EXPECT_LT(b.transform().position().y, -11.0f);  // fell through the floor too

    off(floor, true);
    // Again with no step between: switched on, the floor is hit at once. The ball lies below it by
    // now, so the floor comes first on the ray.
    ASSERT_TRUE(physics(w).raycast({0, 5, 0}, {0, -20, 0}, hit));
    EXPECT_EQ(hit.object, &floor);
  }
}

TEST(PhysicsRaycast, RaysSkipTriggersUnlessAskedAndSeeMovedAndScaledColliders) {
  TestWorld w;
  SceneObject& floor = staticBox(w.world(), "Floor", {0, -0.5f, 0}, {20, 1, 20});
  staticBox(w.world(), "Zone", {0, 1, 0}, {4, 2, 4}, true);
  RaycastHit hit;
  // The ray is 20 m long and meets the floor half way, which gives distance 10 and fraction 0.5.
  // It passes through the zone without stopping.
  ASSERT_TRUE(physics(w).raycast({0, 10, 0}, {0, -10, 0}, hit));
  EXPECT_EQ(hit.object, &floor);
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
  EXPECT_NEAR(hit.distance, 10.0f, 1e-3f);
  EXPECT_NEAR(hit.fraction, 0.5f, 1e-4f);

  ASSERT_TRUE(physics(w).raycast({0, 10, 0}, {0, -10, 0}, hit, hv::kAllMask));
  EXPECT_EQ(hit.object->name(), "Zone");
  EXPECT_NEAR(hit.point.y, 2.0f, 1e-4f);

  // Built without a body to leave out, so it sees any solid, the car further down included.
  hv::SolidOnlyVehicleRaycaster solids(physics(w).dynamicsWorld());
  btVehicleRaycaster::btVehicleRaycasterResult r;
  EXPECT_EQ(solids.castRay(btVector3(0, 1.5f, 0), btVector3(0, 0.5f, 0), r), nullptr);  // in the zone only

  // A static collider that moved or grew is seen where it is now.
  floor.transform().setPosition({0, 2.5f, 0});
  // No step has run since the move, so the query itself must bring changed transforms into Bullet
  // first. The floor is 1 m thick: 2.5 + 0.5 = 3.
  ASSERT_TRUE(physics(w).raycast({0, 10, 0}, {0, -10, 0}, hit));
  EXPECT_NEAR(hit.point.y, 3.0f, 1e-4f);
  floor.transform().setLocalScale({1, 3, 1});
  // Three times as thick about the same centre: 2.5 + 1.5 = 4.
  ASSERT_TRUE(physics(w).raycast({0, 10, 0}, {0, -10, 0}, hit));
  EXPECT_NEAR(hit.point.y, 4.0f, 1e-4f);

  // The vehicle package's wheel rays: no triggers, not the car itself.
  SceneObject& car = staticBox(w.world(), "Car", {5, 6, 0}, {2, 1, 4});
  Body& carBody = car.addComponent<Body>();
  // The second argument is the body whose hits are ignored. The ray starts in the middle of the
  // car and must pass out through it to the floor.
  hv::SolidOnlyVehicleRaycaster wheels(physics(w).dynamicsWorld(), carBody.rigidBody());
  ASSERT_NE(wheels.castRay(btVector3(5, 6, 0), btVector3(5, -6, 0), r), nullptr);
  EXPECT_NEAR(r.m_hitPointInWorld.y(), 4.0f, 1e-4f);
  // From y 6 to the floor at 4 is 2 m of a 12 m ray.
  EXPECT_NEAR(r.m_distFraction, 2.0f / 12.0f, 1e-4f);
  // The raycaster without an ignored body stops at the car's own top, 6 + 0.5 = 6.5. That shows it
  // was the ignored body that let the wheel ray through.
  ASSERT_NE(solids.castRay(btVector3(5, 8, 0), btVector3(5, -6, 0), r), nullptr);
  EXPECT_NEAR(r.m_hitPointInWorld.y(), 6.5f, 1e-4f);
  // The result comes back as an untyped pointer. It is cast to Bullet's collision object, from
  // which colliderOf() finds the collider.
  EXPECT_EQ(hv::colliderOf(static_cast<const btCollisionObject*>(
                solids.castRay(btVector3(5, 8, 0), btVector3(5, -6, 0), r))),
            car.getComponent<BoxCollider>());
}

TEST(PhysicsRaycast, ColliderSizesFollowTheWorldScale) {
  struct Case {
    const char* name;
    Shape shape;
    glm::vec3 scale;
    glm::vec3 center;
    float top, bottom;
  };
  // Parent scaled by 2, child by `scale`; unit-sized shapes at the origin.
  const Case cases[] = {
      {"box", Shape::Box, {1, 2, 1}, {0, 0, 0}, 2.0f, -2.0f},           // 1 tall x 4
      {"box centred", Shape::Box, {1, 1, 1}, {0, 1, 0}, 3.0f, 1.0f},    // centre 2 up, 2 tall
      {"sphere", Shape::Sphere, {1, 3, 1}, {0, 0, 0}, 3.0f, -3.0f},     // radius 0.5 x 6
      {"capsule", Shape::Capsule, {1, 2, 1}, {0, 0, 0}, 2.0f, -2.0f},   // height 1 x 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld w;
    SceneObject& parent = w->createObject("Parent");
    parent.transform().setLocalScale(glm::vec3(2.0f));
    SceneObject& o = w->createObject("Shape", &parent);
    // Scales multiply down the tree: {1, 2, 1} under a parent of 2 becomes {2, 4, 2} in the world.
    o.transform().setLocalScale(c.scale);
    // The centre offset is scaled along with the size. A centre of 1 becomes 2, and a box now 2 m
    // tall reaches from 1 to 3.
    addShape(o, c.shape, 1.0f).setCenter(c.center);
    RaycastHit hit;
    ASSERT_TRUE(physics(w).raycast({0, 10, 0}, {0, -10, 0}, hit));
    EXPECT_NEAR(hit.point.y, c.top, 1e-3f);
    // Cast from below, the ray stops at the underside, so the two rays together measure the height
    // and where it sits.
    ASSERT_TRUE(physics(w).raycast({0, -10, 0}, {0, 10, 0}, hit));
    EXPECT_NEAR(hit.point.y, c.bottom, 1e-3f);
  }
}

TEST(PhysicsOverlap, ABoxFindsWhatReachesIntoItOnceEachAndNotWhatOnlyTouches) {
  TestWorld w;
  staticBox(w.world(), "Floor", {0, -0.5f, 0}, {20, 1, 20});     // top at y 0
  staticBox(w.world(), "Wall", {0, 1, 5}, {6, 2, 0.4f});          // across z 4.8..5.2
  staticBox(w.world(), "Zone", {5, 1, 0}, {2, 2, 2}, true);
  // One body with two colliders, 1 m in front of its middle and 1 m behind. A query near one of
  // them must name that one and not the body or its other part.
  SceneObject& cart = w->createObject("Cart");
  cart.transform().setPosition({-5, 1, 0});
  cart.addComponent<Body>().setKinematic(true);
  SceneObject& front = w->createObject("Front", &cart);
  front.transform().setLocalPosition({0, 0, 1});
  front.addComponent<BoxCollider>();
  SceneObject& rear = w->createObject("Rear", &cart);
  rear.transform().setLocalPosition({0, 0, -1});
  rear.addComponent<BoxCollider>();
  // Lets the world take in the scene, the kinematic cart's parts included, before the queries.
  w.stepFrames(1);
  struct Case {
    const char* what;
    glm::vec3 centre, half;
    float yaw;  // degrees
    int mask;
    std::vector<std::string> found;
  };
  // The wall starts at z 4.8. A box at 4.5 with half depth 0.5 reaches 5.0 and finds it; one at
  // 4.0 ends at 4.5 and does not, while its underside is 0.01 above the floor. The long box
  // reaches 3 + 2 = 5, but turned by 90 degrees only 3 + 0.2 = 3.2.
  const Case cases[] = {
      {"into the wall", {0, 1, 4.5f}, {1, 0.5f, 0.5f}, 0, hv::kSolidMask, {"Wall"}},
      {"resting on the floor, short of the wall", {0, 0.51f, 4.0f}, {1, 0.5f, 0.5f}, 0, hv::kSolidMask, {}},
      {"long box turned to reach the wall", {0, 1, 3.0f}, {0.2f, 0.5f, 2.0f}, 0, hv::kSolidMask, {"Wall"}},
      {"the same box turned across", {0, 1, 3.0f}, {0.2f, 0.5f, 2.0f}, 90, hv::kSolidMask, {}},
      {"into the floor and the wall", {0, 0.2f, 5}, {1, 0.5f, 1}, 0, hv::kSolidMask, {"Floor", "Wall"}},
      {"a trigger is left out", {5, 1, 0}, {0.5f, 0.5f, 0.5f}, 0, hv::kSolidMask, {}},
      {"unless asked for", {5, 1, 0}, {0.5f, 0.5f, 0.5f}, 0, hv::kAllMask, {"Zone"}},
      {"a body's part, by its own collider", {-5, 1, -1}, {0.3f, 0.3f, 0.3f}, 0, hv::kSolidMask, {"Rear"}},
      {"statics only", {-5, 1, 1}, {0.3f, 0.3f, 0.3f}, 0, hv::kStaticGroup, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const glm::quat turn = glm::angleAxis(glm::radians(c.yaw), glm::vec3(0, 1, 0));
    std::vector<std::string> names;
    for (Collider* col : physics(w).overlapBox(c.centre, c.half, turn, c.mask)) names.push_back(col->object().name());
    // The query promises no order, so the names are sorted to match the table. Duplicates are left
    // in, so a collider found twice would fail the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.found);
  }
}

// ---------------------------------------------------------------- time

TEST(PhysicsTime, FiftyStepsASecondAndNoneAtTimeScaleZero) {
  TestWorld w;
  SceneObject& zone = staticBox(w.world(), "Zone", {0, 0, 0}, {3, 3, 3}, true);
  auto& onZone = zone.addComponent<Recorder>();
  SceneObject& b = ball(w, "Ball", {0, 1, 0});
  EXPECT_FLOAT_EQ(w->time.fixedDeltaTime, 0.02f);
  w.stepSeconds(0.2);  // 12 frames of 1/60 s: 10 steps
  EXPECT_EQ(physics(w).stepCount(), 10u);
  glm::vec3 held = b.transform().position();
  size_t events = onZone.lines.size();
  // Makes sure the zone is being heard, or the unchanged count below would prove nothing.
  ASSERT_GT(events, 0u);

  // Frames go on but scaled time stands still, so no step may run. The position must match exactly
  // and not one stay may be added.
  w->time.timeScale = 0.0f;
  w.stepSeconds(1.0);
  EXPECT_EQ(physics(w).stepCount(), 10u);
  EXPECT_EQ(b.transform().position(), held);
  EXPECT_EQ(onZone.lines.size(), events);

  w->time.timeScale = 1.0f;
  w.stepSeconds(1.0);
  // The 10 steps from before plus 50 for the second that follows. Time spent at scale zero must
  // not be made up for.
  EXPECT_EQ(physics(w).stepCount(), 60u);
  EXPECT_LT(b.transform().position().y, held.y);
}

// ---------------------------------------------------------------- handlers that end pairs

struct EndCase {
  const char* name;
  // Who acts (from its first recorder's enter) and what it does to whom.
  bool zoneActs;
  // Names the victim, which can be the acting side itself: a zone that acts on the zone leaves of
  // its own accord.
  bool targetIsBall;
  bool destroy;  // else deactivate
  // In the order of the recorders: the zone's two, then the ball's two.
  Strings zone1, zone2, ball1, ball2;  // what each recorder heard
};

class EndingInsideAHandler : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndingInsideAHandler, DeliveryGoesOnAndTheLiveSideGetsItsExit) {
  const EndCase& c = GetParam();
  TestWorld w;
  SceneObject& zone = staticBox(w.world(), "Zone", {0, 0, 0}, {3, 1, 3}, true);  // enabled first: told first
  // Kept outside the components, because a destroyed object takes its recorders' own lines with
  // it.
  Strings heard[4];
  auto& z1 = zone.addComponent<Recorder>();
  auto& z2 = zone.addComponent<Recorder>();
  SceneObject& b = ball(w, "Ball", {0, 2, 0});
  auto& b1 = b.addComponent<Recorder>();
  auto& b2 = b.addComponent<Recorder>();
  // The same order as heard, so index i means the same recorder in both.
  Recorder* all[4] = {&z1, &z2, &b1, &b2};
  for (int i = 0; i < 4; ++i) all[i]->out = &heard[i];
  // A Ref turns empty once its object is destroyed. The handler can therefore test it, and the
  // last check can tell destroyed from deactivated.
  hv::Ref<SceneObject> target = c.targetIsBall ? &b : &zone;
  Recorder& actor = c.zoneActs ? z1 : b1;
  actor.react = [&](const std::string& line) {
    // Acts on entries alone, and not again once the target is gone. Without the first test a stay
    // or exit would set it off too.
    if (line.rfind("enter:", 0) != 0 || !target) return;
    // The two act at different times. Deactivating takes effect inside the handler, so a ball
    // hidden by the zone never gets its enter. Destroying waits for the end of the frame, so the
    // ball is still told.
    if (c.destroy)
      w->destroy(*target);
    else
      target->setActive(false);
  };

  w.stepSeconds(2.0);

  EXPECT_EQ(heard[0], c.zone1);
  EXPECT_EQ(heard[1], c.zone2);
  EXPECT_EQ(heard[2], c.ball1);
  EXPECT_EQ(heard[3], c.ball2);
  EXPECT_EQ(static_cast<bool>(target), !c.destroy);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndingInsideAHandler,
    ::testing::Values(
        // The zone hides the ball: the ball hears nothing more, the zone's
        // components all get their enter, then the exit.
        EndCase{"zone_deactivates_ball", true, true, false,
                {"enter:Ball", "exit:Ball"}, {"enter:Ball", "exit:Ball"}, {}, {}},
        // Destruction waits for the end of the frame: the ball still gets its enter.
        EndCase{"zone_destroys_ball", true, true, true,
                {"enter:Ball", "exit:Ball"}, {"enter:Ball", "exit:Ball"}, {"enter:Zone"}, {"enter:Zone"}},
        EndCase{"ball_deactivates_zone", false, false, false,
                {"enter:Ball"}, {"enter:Ball"}, {"enter:Zone", "exit:Zone"}, {"enter:Zone", "exit:Zone"}},
        EndCase{"ball_destroys_zone", false, false, true,
                {"enter:Ball"}, {"enter:Ball"}, {"enter:Zone", "exit:Zone"}, {"enter:Zone", "exit:Zone"}},
        // Leaving of its own accord: the rest of the zone hears nothing, the ball
        // gets its enter and the exit.
        EndCase{"zone_deactivates_itself", true, false, false,
                {"enter:Ball"}, {}, {"enter:Zone", "exit:Zone"}, {"enter:Zone", "exit:Zone"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsEndings, AColliderLeavingOutsideHandlersSendsTheExitAtOnce) {
  struct Case {
    const char* name;
    std::function<void(SceneObject&)> leave;
    Strings zoneAfter;
  };
  const Case cases[] = {
      {"deactivated", [](SceneObject& o) { o.setActive(false); }, {"exit:Ball"}},
      {"collider disabled", [](SceneObject& o) { o.getComponent<SphereCollider>()->setEnabled(false); },
       {"exit:Ball"}},
      // Switching the flag starts the pair afresh: a carried trigger meets the zone.
      {"made a trigger", [](SceneObject& o) { o.getComponent<SphereCollider>()->setTrigger(true); },
       {"exit:Ball", "enter:Ball", "stay:Ball"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld w;
    SceneObject& zone = staticBox(w.world(), "Zone", {0, 0, 0}, {3, 3, 3}, true);
    auto& onZone = zone.addComponent<Recorder>();
    SceneObject& b = ball(w, "Ball", {0, 0, 0});
    // The ball floats in the middle of the zone, so the pair can end through the change under test
    // and not through a fall.
    b.getComponent<Body>()->setUseGravity(false);
    auto& onBall = b.addComponent<Recorder>();
    w.stepFrames(6);
    ASSERT_EQ(squeeze(onZone.lines), (Strings{"enter:Ball", "stay:Ball"}));
    onZone.lines.clear();
    onBall.lines.clear();

    c.leave(b);
    // No step has run since the change, so the exit must be sent from inside the call. The side
    // that leaves hears nothing at that moment.
    EXPECT_EQ(onZone.lines, (Strings{"exit:Ball"}));
    EXPECT_TRUE(onBall.lines.empty());
    w.stepFrames(6);
    // The lines were not cleared after the first exit, so zoneAfter starts with it and then lists
    // what the steps added.
    EXPECT_EQ(squeeze(onZone.lines), c.zoneAfter);
  }
}

TEST(PhysicsEndings, UnloadingASceneEndsItsPairsSilently) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(R"({"objects": [
    {"name": "Zone", "components": [{"type": "BoxCollider", "size": [3, 3, 3], "isTrigger": true}]}
  ]})"));
  SceneObject& b = ball(w, "Ball", {0, 0, 0});
  b.getComponent<Body>()->setUseGravity(false);
  auto& onBall = b.addComponent<Recorder>();
  // The ball must outlive the next load, or there would be no one left to hear a wrong exit.
  w->keepAcrossLoads(b);
  w.stepFrames(3);
  ASSERT_EQ(squeeze(onBall.lines), (Strings{"enter:Zone", "stay:Zone"}));
  onBall.lines.clear();
  // This load removes the zone while the ball is still inside it. The ball must get no exit for it
  // and no further stays.
  ASSERT_TRUE(w.loadText(R"({"objects": []})", "Next"));
  w.stepFrames(3);
  EXPECT_TRUE(onBall.lines.empty());
}

TEST(PhysicsEndings, AHandlerMayAddSystemsDuringTheFixedStep) {
  struct Counting : hv::System {
    // Points at a counter shared by all the added systems, so one number shows how many of them
    // ran.
    int* steps;
    explicit Counting(int* s) : steps(s) {}
    void fixedStep(hv::World&, float) override { ++*steps; }
  };
  TestWorld w;
  auto& onZone = staticBox(w.world(), "Zone", {0, 0, 0}, {3, 3, 3}, true).addComponent<Recorder>();
  ball(w, "Ball", {0, 0, 0});
  int steps = 0;
  // Enough systems that the list must grow while the physics step is running.
  onZone.react = [&](const std::string& line) {
    // Limited to the enter, so that the stays that follow do not add 64 more systems each.
    if (line == "enter:Ball")
      for (int i = 0; i < 64; ++i) w->addSystem(std::make_unique<Counting>(&steps));
  };
  // Two frames of 1/60 s hold one fixed step of 0.02 s, so the handler and the new systems have to
  // run in that same step.
  w.stepFrames(2);
  ASSERT_EQ(onZone.lines.front(), "enter:Ball");
  // A step that reached only some of the new systems would leave a remainder.
  EXPECT_EQ(steps % 64, 0);
  EXPECT_GE(steps, 64);  // they ran in the step that added them, after physics
}

// ---------------------------------------------------------------- scene files

TEST(PhysicsContent, SceneFilesSetTheFieldsByName) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(R"({"objects": [
    {"name": "Floor", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
    {"name": "Pill", "position": [0, 3, 0],
     "components": [{"type": "CapsuleCollider", "radius": 0.3, "height": 1.6, "direction": 1, "center": [0, 0.8, 0]},
                    {"type": "Body", "mass": 70, "isKinematic": true, "drag": 0.5, "freezeRotation": true}]},
    {"name": "Orb", "position": [4, 1, 0],
     "components": [{"type": "SphereCollider", "radius": 0.5, "isTrigger": true},
                    {"type": "Body", "useGravity": false}]}
  ]})"));
  SceneObject* pill = w->find("Pill");
  ASSERT_NE(pill, nullptr);
  Body* body = pill->getComponent<Body>();
  EXPECT_FLOAT_EQ(body->mass(), 70.0f);
  EXPECT_TRUE(body->isKinematic());
  EXPECT_TRUE(body->freezeRotation());
  // The capsule comes before the Body in the scene text, so the link must also be made when the
  // body arrives second.
  EXPECT_EQ(pill->getComponent<CapsuleCollider>()->attachedBody(), body);
  EXPECT_TRUE(w->find("Orb")->getComponent<SphereCollider>()->isTrigger());

  w.stepSeconds(1.0);
  // Gravity is left on for the pill, and being kinematic is what keeps it at 3. The orb is dynamic
  // and stays up because its gravity is off.
  EXPECT_FLOAT_EQ(pill->transform().position().y, 3.0f);
  EXPECT_FLOAT_EQ(w->find("Orb")->transform().position().y, 1.0f);
  RaycastHit hit;
  ASSERT_TRUE(physics(w).raycast({0, 10, 0}, {0, 0, 0}, hit));
  EXPECT_EQ(hit.object, pill);
  EXPECT_EQ(hit.body, body);
  // Position 3, centre offset 0.8 and half the height of 1.6 give 4.6. A capsule lying on its side
  // would reach only 3 + 0.8 + 0.3 = 4.1, so this also shows that direction 1 stands it along y.
  EXPECT_NEAR(hit.point.y, 3.0f + 0.8f + 0.8f, 1e-3f);
}

}  // namespace
