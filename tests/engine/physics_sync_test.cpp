// Only changed transforms are pushed into Bullet, from a list they join when they
// change: whatever way game code changes one between steps must still arrive,
// and objects leaving while on the list must not be touched afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "support/test_world.h"

namespace {

using hv::Body;
using hv::BoxCollider;
using hv::Collider;
using hv::PhysicsSystem;
using hv::RaycastHit;
using hv::SceneObject;
using testing_support::TestWorld;

// Notes who entered, by the name of the object that holds the collider. Stays and exits are not
// kept, so a name appears once per entry.
class Entered : public hv::Component {
  HV_TYPE(Entered, hv::Component)
public:
  std::vector<std::string> names;
  void onTriggerEnter(Collider& o) override { names.push_back(o.object().name()); }
};

const hv::TypeInfo& Entered::staticType() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid.
  static const hv::TypeInfo info = hv::TypeBuilder<Entered>("SyncTestEntered").build();
  return info;
}

// setPosition places the box in world space even under a parent. With no Body added the collider
// is static, and the tests count on its default size of 1 m: its top is 0.5 above its centre.
SceneObject& box(TestWorld& w, const std::string& name, glm::vec3 pos, SceneObject* parent = nullptr,
                 bool trigger = false) {
  SceneObject& o = w->createObject(name, parent);
  o.transform().setPosition(pos);
  auto& c = o.addComponent<BoxCollider>();
  c.setTrigger(trigger);
  return o;
}

// Bullet's ray test stops within a centimetre of a surface.
constexpr float kRayTolerance = 0.01f;

// The top of whatever solid stands at x, z (a ray from above), or nothing.
std::optional<float> topAt(TestWorld& w, float x, float z) {
  RaycastHit hit;
  // The default mask skips triggers, so a trigger box over the spot does not count as its top.
  if (!PhysicsSystem::of(w.world()).raycast({x, 50, z}, {x, -50, z}, hit)) return std::nullopt;
  return hit.point.y;
}

TEST(PhysicsSync, EveryWayATransformChangesBetweenStepsReachesBullet) {
  struct Case {
    const char* name;
    std::function<void(SceneObject& parent, SceneObject& child)> change;
    float x;    // where the child's box now stands
    float top;  // and its top
  };
  // Each row moves a 1 m box that starts at the origin. Raising the parent by 1 puts the top at 1
  // + 0.5 = 1.5, and scaling the parent's height by 3 makes the box 3 m tall, with its top at 1.5
  // too.
  const Case cases[] = {
      {"its own position", [](SceneObject&, SceneObject& c) { c.transform().setPosition({5, 0, 0}); }, 5, 0.5f},
      {"its parent's position", [](SceneObject& p, SceneObject&) { p.transform().setPosition({-4, 1, 0}); }, -4,
       1.5f},
      {"its parent's scale", [](SceneObject& p, SceneObject&) { p.transform().setLocalScale({1, 3, 1}); }, 0, 1.5f},
      {"its parent's rotation",
       [](SceneObject& p, SceneObject& c) {
         // Turning the parent by 180 degrees about y swings a child at local x 2 round to world x
         // -2. A sync that looked at the child's own values alone would miss it.
         c.transform().setLocalPosition({2, 0, 0});
         p.transform().setEulerAngles({0, 180, 0});
       },
       -2, 0.5f},
      {"moved, then moved again",
       [](SceneObject&, SceneObject& c) {
         // The second move comes while the first still waits to be pushed. The last one must win:
         // height 2 + 0.5 = 2.5.
         c.transform().setPosition({9, 0, 0});
         c.transform().setPosition({3, 2, 0});
       },
       3, 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld w;
    SceneObject& parent = w->createObject("Parent");
    SceneObject& child = box(w, "Child", {0, 0, 0}, &parent);
    // A ball resting on the box, to see the step's sync (not only the ray's).
    SceneObject& ball = w->createObject("Ball");
    // The ball hangs over the spot where the box is going to be. Its underside at 2.75 clears the
    // highest top in the table, 2.5, so the box never arrives inside it.
    ball.transform().setPosition({c.x, 3.0f, 0});
    ball.addComponent<Body>().setUseGravity(false);
    ball.addComponent<hv::SphereCollider>().setRadius(0.25f);
    w.stepFrames(3);

    c.change(parent, child);
    w.stepFrames(1, 0.02f);  // the step syncs first
    // Gravity comes on after the step that moved the box, so the ball meets the box in its new
    // place and rests 0.25 above its top.
    ball.getComponent<Body>()->setUseGravity(true);
    w.stepSeconds(1.5);
    EXPECT_NEAR(ball.transform().position().y, c.top + 0.25f, 0.05f);
    ASSERT_TRUE(topAt(w, c.x - 0.45f, 0.45f).has_value());  // a corner, beside the ball
    EXPECT_NEAR(*topAt(w, c.x - 0.45f, 0.45f), c.top, kRayTolerance);
  }
}

TEST(PhysicsSync, AMovedFieldOfTriggersIsWhereItWasMovedTo) {
  TestWorld w;
  SceneObject& field = w->createObject("Field");
  std::vector<Entered*> heard;
  for (int i = 0; i < 9; ++i) {
    // A grid of three by three, 2 m apart. Patch 7 has column 7 % 3 = 1 and row 7 / 3 = 2, so it
    // sits at (2, 0, 4) in the field.
    SceneObject& patch = box(w, "Patch" + std::to_string(i), {2.0f * (i % 3), 0, 2.0f * (i / 3)}, &field, true);
    heard.push_back(&patch.addComponent<Entered>());
  }
  SceneObject& probe = box(w, "Probe", {-20, 0, 0});
  probe.getComponent<BoxCollider>()->setSize({0.2f, 0.2f, 0.2f});
  probe.addComponent<Body>().setKinematic(true);
  w.stepFrames(2);

  // Only the parent is moved; the nine colliders must follow in the same sync as the probe. If
  // they lagged behind, patch 7 would miss its entry.
  field.transform().setPosition({100, 0, 50});
  probe.transform().setPosition({100 + 2.0f * 1, 0, 50 + 2.0f * 2});  // over patch 7
  w.stepFrames(3);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(heard[i]->names, i == 7 ? std::vector<std::string>{"Probe"} : std::vector<std::string>{}) << i;
}

TEST(PhysicsSync, AReparentedColliderRidesOnItsNewBodyAndStandsStillOnceTakenOff) {
  TestWorld w;
  box(w, "Floor", {0, -0.5f, 0}).getComponent<BoxCollider>()->setSize({20, 1, 20});
  SceneObject& cart = box(w, "Cart", {0, 3, 0});
  Body& body = cart.addComponent<Body>();
  body.setUseGravity(false);
  SceneObject& load = box(w, "Load", {4, 3, 0});
  w.stepFrames(2);
  // With no Body on itself or above it, a collider belongs to no body and stands as static.
  ASSERT_EQ(load.getComponent<BoxCollider>()->attachedBody(), nullptr);

  // Reparenting is expected to keep the world position, which is why the load is still looked for
  // at x 4. The body must take over a collider that was static until now.
  load.transform().setParent(&cart.transform());
  body.setVelocity({0, 0, 2});
  w.stepSeconds(1.0);
  EXPECT_EQ(load.getComponent<BoxCollider>()->attachedBody(), &body);
  EXPECT_GT(load.transform().position().z, 1.5f);
  ASSERT_TRUE(topAt(w, 4, load.transform().position().z).has_value());
  EXPECT_NEAR(*topAt(w, 4, load.transform().position().z), 3.5f, kRayTolerance);

  load.transform().setParent(nullptr);
  // Read after the load is taken off. The comparison below is exact, so not even one step of the
  // cart's motion may reach it.
  const glm::vec3 left = load.transform().position();
  w.stepSeconds(1.0);
  EXPECT_EQ(load.getComponent<BoxCollider>()->attachedBody(), nullptr);
  EXPECT_EQ(load.transform().position(), left);
  EXPECT_NEAR(*topAt(w, 4, left.z), 3.5f, kRayTolerance);
  // The cart goes on at about 2 m/s without its load, so it must be at least 1.5 m further after a
  // second.
  EXPECT_GT(cart.transform().position().z, left.z + 1.5f);
}

TEST(PhysicsSync, ObjectsLeavingWhileTheirChangeWaitsAreLeftAlone) {
  struct Case {
    const char* name;
    std::function<void(TestWorld&, SceneObject& gone)> leave;
  };
  const Case cases[] = {
      {"destroyed", [](TestWorld& w, SceneObject& o) { w->destroy(o); }},
      {"its collider destroyed", [](TestWorld& w, SceneObject& o) { w->destroy(*o.getComponent<BoxCollider>()); }},
      {"deactivated", [](TestWorld&, SceneObject& o) { o.setActive(false); }},
      {"its body destroyed", [](TestWorld& w, SceneObject& o) { w->destroy(*o.getComponent<Body>()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld w;
    SceneObject& gone = box(w, "Gone", {0, 0, 0});
    gone.addComponent<Body>().setKinematic(true);
    SceneObject& stays = box(w, "Stays", {10, 0, 0});
    // Both boxes are in Bullet before the moves below, so those are changes to known colliders and
    // not first placements.
    w.stepFrames(2);

    // Both wait on the list; one leaves before any step looks at it.
    gone.transform().setPosition({0, 4, 0});
    stays.transform().setPosition({10, 6, 0});
    c.leave(w, gone);
    w.stepFrames(1, 0.001f);  // no step: only the end of the frame, where destroys happen
    w.stepFrames(3);
    // The box that stays must still get its new place, 6 + 0.5 = 6.5, even though its neighbour on
    // the list has gone.
    ASSERT_TRUE(topAt(w, 10, 0).has_value());
    EXPECT_NEAR(*topAt(w, 10, 0), 6.5f, kRayTolerance);
    const std::optional<float> there = topAt(w, 0, 0);
    // Turning one side into a std::string compares the text; two const char pointers would compare
    // addresses.
    if (c.name == std::string("its body destroyed")) {
      ASSERT_TRUE(there.has_value());  // the collider stays, static, where it was moved
      EXPECT_NEAR(*there, 4.5f, kRayTolerance);
    } else {
      EXPECT_FALSE(there.has_value());
    }
  }
}

TEST(PhysicsSync, AColliderSwitchedOffAndOnWhileWaitingEndsUpWhereItWasLastPut) {
  TestWorld w;
  SceneObject& o = box(w, "Box", {0, 0, 0});
  w.stepFrames(2);
  o.transform().setPosition({0, 3, 0});
  // Off and on again with no step between, while the first move still waits. The box must end with
  // its top at 7.5, not at 3.5 from the first move or 0.5 from before it.
  o.getComponent<BoxCollider>()->setEnabled(false);
  o.getComponent<BoxCollider>()->setEnabled(true);
  o.transform().setPosition({0, 7, 0});
  w.stepFrames(3);
  ASSERT_TRUE(topAt(w, 0, 0).has_value());
  EXPECT_NEAR(*topAt(w, 0, 0), 7.5f, kRayTolerance);
}

}  // namespace
