// Joints between bodies (a trolley on its tractor's hitch), and the contacts a
// hauled load relies on: loose boxes carried by a moving body, sliding off and
// landing on a tagged static surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_system.h"
#include "support/test_world.h"

namespace {

using hv::BallJoint;
using hv::Body;
using hv::BoxCollider;
using hv::Collision;
using hv::HingeJoint;
using hv::Joint;
using hv::PhysicsSystem;
using hv::SceneObject;
using testing_support::TestWorld;

// Collisions seen by its object: "<other object>/<tag of the other's body object>".
class Hits : public hv::Component {
  HV_TYPE(Hits, hv::Component)
public:
  std::vector<std::string> lines;
  void onCollisionEnter(Collision& c) override {
    const SceneObject* owner = c.body ? &c.body->object() : c.object;
    lines.push_back(c.object->name() + "/" + owner->tag());
  }
};

const hv::TypeInfo& Hits::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<Hits>("JointTestHits").build();
  return info;
}

SceneObject& boxBody(TestWorld& w, const std::string& name, glm::vec3 pos, glm::vec3 size, float mass,
                     SceneObject* parent = nullptr) {
  SceneObject& o = w->createObject(name, parent);
  o.transform().setPosition(pos);
  o.addComponent<BoxCollider>().setSize(size);
  o.addComponent<Body>().setMass(mass);
  return o;
}

// Where the hitch point sits on each side: the joint's anchor on the trolley and
// the tractor's rear point it was made at.
float hitchGap(const SceneObject& trolley, glm::vec3 anchor, const SceneObject& tractor, glm::vec3 rear) {
  return glm::length(trolley.transform().transformPoint(anchor) - tractor.transform().transformPoint(rear));
}

SceneObject& groundBox(TestWorld& w) {
  SceneObject& ground = w->createObject("Ground");
  ground.setTag("ground");
  ground.transform().setPosition({0, -0.5f, 0});
  ground.addComponent<BoxCollider>().setSize({400, 1, 400});
  return ground;
}

// A tractor driven at a set velocity over the ground (rotation held, as a steered
// vehicle keeps its heading) with a trolley one metre behind, hitched at the gap's
// middle. Without ground (and gravity) nothing damps the trolley's swing.
struct Rig {
  explicit Rig(TestWorld& w, bool ball = false, bool onGround = true) {
    if (onGround)
      groundBox(w);
    else
      PhysicsSystem::of(w.world()).setGravity({0, 0, 0});
    tractor = &boxBody(w, "Tractor", {0, 0.5f, 0}, {2, 1, 3}, 1800.0f);
    tractor->getComponent<Body>()->setFreezeRotation(true);
    trolley = &boxBody(w, "Trolley", {0, 0.5f, -4}, {2, 1, 3}, 400.0f);
    joint = ball ? static_cast<Joint*>(&trolley->addComponent<BallJoint>())
                 : static_cast<Joint*>(&trolley->addComponent<HingeJoint>());
    joint->setAnchor(kAnchor);
    joint->setConnectedBody(tractor->getComponent<Body>());
  }
  void drive(TestWorld& w, glm::vec3 v, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
      if (Body* b = tractor ? tractor->getComponent<Body>() : nullptr) b->setVelocity({v.x, b->velocity().y, v.z});
      w.stepFrames(1);
    }
  }
  float gap() const { return hitchGap(*trolley, kAnchor, *tractor, kRear); }

  static constexpr glm::vec3 kAnchor{0, 0, 2};  // trolley front + 0.5 m
  static constexpr glm::vec3 kRear{0, 0, -2};   // tractor rear - 0.5 m
  SceneObject* tractor = nullptr;
  SceneObject* trolley = nullptr;
  Joint* joint = nullptr;
};

TEST(Joints, ATrolleyFollowsThePulledBodyAndTurnsAboutTheHitch) {
  for (bool ball : {false, true}) {
    SCOPED_TRACE(ball ? "ball" : "hinge");
    TestWorld w;
    Rig rig(w, ball);
    EXPECT_FALSE(rig.joint->connected());  // not before the first step
    rig.drive(w, {0, 0, 5}, 1.0f);
    ASSERT_TRUE(rig.joint->connected());
    EXPECT_NEAR(rig.tractor->transform().position().z, 5.0f, 0.15f);
    EXPECT_NEAR(rig.trolley->transform().position().z, 1.0f, 0.15f);
    EXPECT_LT(rig.gap(), 0.03f);

    // Off to the side (the tractor keeps facing +z): the trolley swings round
    // behind the hitch like a trailer, overshoots a little and settles.
    float settled = 1.0f;
    for (int second = 1; second <= 8; ++second) {
      rig.drive(w, {5, 0, 0}, 1.0f);
      ASSERT_LT(rig.gap(), 0.03f) << "after " << second << " s";
      if (second > 5) settled = std::min(settled, rig.trolley->transform().forward().x);
    }
    EXPECT_GT(settled, 0.95f);
    const glm::vec3 hitch = rig.tractor->transform().transformPoint(Rig::kRear);
    EXPECT_LT(rig.trolley->transform().position().x, hitch.x - 1.8f);
  }
}

TEST(Joints, AHingeAboutTheVerticalHoldsTheRollThatABallJointLets) {
  for (bool ball : {false, true}) {
    SCOPED_TRACE(ball ? "ball" : "hinge");
    TestWorld w;
    Rig rig(w, ball, /*onGround=*/false);
    rig.drive(w, {0, 0, 0}, 0.1f);
    rig.trolley->getComponent<Body>()->setAngularVelocity(rig.trolley->transform().forward() * 2.0f);
    rig.drive(w, {0, 0, 0}, 0.5f);
    EXPECT_LT(rig.gap(), 0.03f);
    if (ball)
      EXPECT_LT(rig.trolley->transform().up().y, 0.9f);
    else
      EXPECT_GT(rig.trolley->transform().up().y, 0.999f);
  }
}

TEST(Joints, HingeLimitsStopTheSwing) {
  TestWorld w;
  Rig rig(w);
  auto* hinge = static_cast<HingeJoint*>(rig.joint);
  hinge->setUseLimits(true);
  hinge->setMinAngle(-30.0f);
  hinge->setMaxAngle(30.0f);
  rig.drive(w, {0, 0, 5}, 0.5f);
  rig.drive(w, {5, 0, 0}, 2.0f);  // would swing 90 degrees without the limit
  const glm::vec3 f = rig.trolley->transform().forward();
  const float swing = glm::degrees(std::atan2(f.x, f.z));
  EXPECT_NEAR(std::abs(swing), 30.0f, 3.0f);
  EXPECT_LT(rig.gap(), 0.05f);
}

// As the game couples a trolley: it sits kinematic under the tractor, is made
// dynamic while the tractor is held kinematic, then the tractor drives off.
TEST(Joints, AKinematicTrolleyUnderItsTractorRidesAlongThenFollowsThroughTheJointOnceDynamic) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
    {"name": "Tractor", "position": [0, 0.5, 0], "components": [
      {"type": "Body", "mass": 1800, "freezeRotation": true},
      {"type": "BoxCollider", "size": [2, 1, 3]}],
     "children": [
      {"name": "Trolley", "position": [0, 0, -4], "components": [
        {"type": "Body", "mass": 400, "isKinematic": true},
        {"type": "BoxCollider", "size": [2, 1, 3]},
        {"type": "HingeJoint", "connectedBody": "Tractor", "anchor": [0, 0, 2], "axis": [0, 1, 0]}]}]}
  ]})"));
  SceneObject& tractor = *w->find("Tractor");
  SceneObject& trolley = *w->findPath("Tractor/Trolley");
  Body& tractorBody = *tractor.getComponent<Body>();
  Body& trolleyBody = *trolley.getComponent<Body>();
  auto& hinge = *trolley.getComponent<HingeJoint>();
  EXPECT_EQ(hinge.connectedBody().get(), &tractorBody);
  EXPECT_EQ(hinge.anchor(), glm::vec3(0, 0, 2));
  auto drive = [&](glm::vec3 v, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
      tractorBody.setVelocity({v.x, tractorBody.velocity().y, v.z});
      w.stepFrames(1);
    }
  };
  auto gap = [&] { return hitchGap(trolley, {0, 0, 2}, tractor, {0, 0, -2}); };

  drive({0, 0, 4}, 0.5f);  // kinematic: carried by the hierarchy, rigidly
  EXPECT_FALSE(hinge.connected());  // no joint to fight the hierarchy
  EXPECT_NEAR(tractor.transform().position().z, 2.0f, 0.1f);
  EXPECT_NEAR(trolley.transform().localPosition().z, -4.0f, 1e-3f);
  tractorBody.setVelocity({0, 0, 0});

  // Coupling: the trolley dynamic, the tractor held kinematic.
  trolleyBody.setKinematic(false);
  tractorBody.setKinematic(true);
  EXPECT_FALSE(hinge.connected());  // both rebuilt; back at the next step
  w.stepSeconds(0.5);
  EXPECT_TRUE(hinge.connected());
  EXPECT_LT(gap(), 0.02f);
  tractorBody.setKinematic(false);

  drive({4, 0, 0}, 6.0f);  // off to the side: the trolley swings round, no longer rigid
  EXPECT_TRUE(hinge.connected());
  EXPECT_LT(gap(), 0.03f);
  EXPECT_GT(trolley.transform().forward().x, 0.95f);
  // Trailing the hitch (0, 0, -2) by its own two metres, now towards -x.
  EXPECT_NEAR(trolley.transform().localPosition().x, -2.0f, 0.3f);
  EXPECT_NEAR(trolley.transform().localPosition().z, -2.0f, 0.3f);
}

TEST(Joints, ARebuiltBodyKeepsTheJointsFirstPose) {
  TestWorld w;
  Rig rig(w);
  rig.drive(w, {0, 0, 0}, 0.1f);
  ASSERT_TRUE(rig.joint->connected());
  Body& trolleyBody = *rig.trolley->getComponent<Body>();
  // Held kinematic and pushed a metre aside, then let go: the joint pulls it back
  // to the hitch it was made at rather than hitching it where it stands.
  trolleyBody.setKinematic(true);
  rig.trolley->transform().setPosition({1, 0.5f, -4});
  w.stepFrames(3);
  EXPECT_TRUE(rig.joint->connected());  // the tractor is still dynamic
  trolleyBody.setKinematic(false);
  rig.drive(w, {0, 0, 0}, 1.5f);
  EXPECT_LT(rig.gap(), 0.03f);
}

TEST(Joints, TwoKinematicBodiesAreNotHeld) {
  TestWorld w;
  Rig rig(w);
  rig.tractor->getComponent<Body>()->setKinematic(true);
  rig.trolley->getComponent<Body>()->setKinematic(true);
  w.stepFrames(5);
  EXPECT_FALSE(rig.joint->connected());
  rig.trolley->getComponent<Body>()->setKinematic(false);
  w.stepFrames(1);
  EXPECT_TRUE(rig.joint->connected());
}

TEST(Joints, ConnectedBodiesPassThroughEachOtherUntilTheJointGoes) {
  TestWorld w;
  PhysicsSystem::of(w.world()).setGravity({0, 0, 0});
  SceneObject& a = boxBody(w, "A", {0, 1, 0}, {2, 1, 3}, 100.0f);
  SceneObject& b = boxBody(w, "B", {0, 1, -2.5f}, {2, 1, 3}, 100.0f);  // half a metre into A
  auto& hitsA = a.addComponent<Hits>();
  auto& joint = b.addComponent<BallJoint>();
  joint.setAnchor({0, 0, 1});
  joint.setConnectedBody(a.getComponent<Body>());

  w.stepSeconds(1.0);
  EXPECT_TRUE(hitsA.lines.empty());
  EXPECT_NEAR(a.transform().position().z, 0.0f, 1e-3f);
  EXPECT_NEAR(b.transform().position().z, -2.5f, 1e-3f);

  w->destroy(joint);  // now they meet and push apart
  w.stepSeconds(1.0);
  EXPECT_EQ(hitsA.lines, (std::vector<std::string>{"B/Untagged"}));
  EXPECT_GT(a.transform().position().z - b.transform().position().z, 2.9f);
}

TEST(Joints, BodiesAlreadyTouchingStopMeetingOnceJoined) {
  TestWorld w;
  PhysicsSystem::of(w.world()).setGravity({0, 0, 0});
  SceneObject& a = boxBody(w, "A", {0, 1, 0}, {2, 1, 3}, 100.0f);
  SceneObject& b = boxBody(w, "B", {0, 1, -2.9f}, {2, 1, 3}, 100.0f);  // 0.1 m into A
  auto& hitsA = a.addComponent<Hits>();
  w.stepFrames(2);  // they meet and start pushing apart
  ASSERT_EQ(hitsA.lines, (std::vector<std::string>{"B/Untagged"}));
  a.getComponent<Body>()->setVelocity({0, 0, 0});
  b.getComponent<Body>()->setVelocity({0, 0, 0});
  b.transform().setPosition({0, 1, -2.5f});  // half a metre in now, and joined there
  a.transform().setPosition({0, 1, 0});
  auto& joint = b.addComponent<HingeJoint>();
  joint.setAnchor({0, 0, 1});
  joint.setConnectedBody(a.getComponent<Body>());
  w.stepSeconds(1.0);
  EXPECT_NEAR(a.transform().position().z, 0.0f, 1e-3f);
  EXPECT_NEAR(b.transform().position().z, -2.5f, 1e-3f);
}

// Either side, or the joint itself, going away while coupled: no dangling
// constraint, and what remains moves on its own.
TEST(Joints, RemovingEitherSideIsSafe) {
  enum class Gone { Trolley, Tractor, JointComponent, TractorBody, TrolleyHidden };
  struct Case {
    const char* name;
    Gone gone;
  };
  const Case cases[] = {{"trolley destroyed", Gone::Trolley},
                        {"tractor destroyed", Gone::Tractor},
                        {"joint destroyed", Gone::JointComponent},
                        {"tractor body destroyed", Gone::TractorBody},
                        {"trolley hidden", Gone::TrolleyHidden}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld w;
    Rig rig(w);
    rig.drive(w, {0, 0, 3}, 0.5f);
    ASSERT_TRUE(rig.joint->connected());
    hv::Ref<Joint> joint = rig.joint;
    hv::Ref<SceneObject> tractor = rig.tractor, trolley = rig.trolley;
    switch (c.gone) {
      case Gone::Trolley: w->destroy(*rig.trolley); break;
      case Gone::Tractor: w->destroy(*rig.tractor); break;
      case Gone::JointComponent: w->destroy(*rig.joint); break;
      case Gone::TractorBody: w->destroy(*rig.tractor->getComponent<Body>()); break;
      case Gone::TrolleyHidden: rig.trolley->setActive(false); break;
    }
    w.stepFrames(1);  // destruction at the end of the frame
    if (!tractor || !tractor->getComponent<Body>()) rig.tractor = nullptr;
    const float trolleyZ = trolley ? trolley->transform().position().z : 0.0f;
    rig.drive(w, {0, 0, 6}, 1.0f);  // steps run with the joint gone
    if (joint) {
      EXPECT_FALSE(joint->connected());
    }
    if (trolley && trolley->activeInHierarchy()) {
      // Left behind, sliding to a stop rather than pulled along at 6 m/s.
      EXPECT_LT(trolley->transform().position().z - trolleyZ, 3.5f);
    }
    if (c.gone == Gone::TrolleyHidden) {
      rig.trolley->setActive(true);  // back: made again where it stands
      w.stepFrames(1);
      EXPECT_TRUE(rig.joint->connected());
    }
  }
}

// ---------------------------------------------------------------- a hauled load

TEST(LooseLoad, BoxesRideAMovingBodyThenSlideOffAndLandOnTheTaggedGround) {
  TestWorld w;
  SceneObject& ground = w->createObject("Ground");
  ground.setTag("ground");
  ground.transform().setPosition({0, -0.5f, 0});
  ground.addComponent<BoxCollider>().setSize({200, 1, 200});
  auto& onGround = ground.addComponent<Hits>();

  // A bed held above the ground, driven like a trolley; two boxes lie on it, one
  // with its collider on a child of its body.
  SceneObject& bed = boxBody(w, "Bed", {0, 1, 0}, {3, 0.4f, 6}, 800.0f);
  Body& bedBody = *bed.getComponent<Body>();
  bedBody.setUseGravity(false);
  bedBody.setFreezeRotation(true);
  bedBody.setConstraints(bedBody.constraints() | Body::FreezePositionY);
  SceneObject& crateA = boxBody(w, "CrateA", {-0.7f, 1.7f, 1.0f}, {1, 1, 1}, 20.0f, &bed);
  crateA.setTag("TransportItem");
  SceneObject& crateB = w->createObject("CrateB", &bed);
  crateB.setTag("TransportItem");
  crateB.transform().setPosition({0.7f, 1.7f, 1.0f});
  crateB.addComponent<Body>().setMass(20.0f);
  SceneObject& shell = w->createObject("Shell", &crateB);
  shell.addComponent<BoxCollider>();
  w.stepSeconds(0.5);  // settle

  // Pulled away gently (2 m/s², below what friction holds): the load rides along.
  for (int i = 1; i <= 180; ++i) {
    bedBody.setVelocity({0, 0, 2.0f * static_cast<float>(i) / 60.0f});
    w.stepFrames(1);
  }
  EXPECT_GT(bed.transform().position().z, 8.0f);
  for (SceneObject* crate : {&crateA, &crateB}) {
    EXPECT_NEAR(crate->transform().localPosition().z, 1.0f, 0.3f) << crate->name();
    EXPECT_GT(crate->transform().position().y, 1.6f) << crate->name();
  }
  EXPECT_TRUE(onGround.lines.empty());

  // A hard stop: the boxes slide on over the front and fall.
  for (int i = 0; i < 180; ++i) {
    bedBody.setVelocity({0, 0, 0});
    w.stepFrames(1);
  }
  for (SceneObject* crate : {&crateA, &crateB}) {
    EXPECT_LT(crate->transform().position().y, 0.6f) << crate->name();
    EXPECT_GT(crate->transform().position().z, bed.transform().position().z + 3.0f) << crate->name();
  }
  // The static ground heard of each landing (a tumbling box lands more than once),
  // with the tag of each box's body.
  std::vector<std::string> hits = onGround.lines;
  std::sort(hits.begin(), hits.end());
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
  EXPECT_EQ(hits, (std::vector<std::string>{"CrateA/TransportItem", "Shell/TransportItem"}));
}

}  // namespace
