// Transform: Euler angles in degrees (z, then x, then y), left-handed y-up axes,
// parent/child composition and re-parenting.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/string_cast.hpp>

#include "engine/core/transform.h"
#include "support/probes.h"
#include "support/test_world.h"

namespace {

using hv::SceneObject;
using testing_support::objectAt;
using testing_support::TestWorld;

// Default tolerance per component. Checks on angles in degrees pass a wider one, since a small
// error in the rotation grows by about 57 when turned from radians into degrees.
constexpr float kEps = 1e-4f;

::testing::AssertionResult near(glm::vec3 got, glm::vec3 want, float eps = kEps) {
  // A NaN in either vector makes its comparison false, so a broken pose fails here and does not
  // slip through.
  if (glm::all(glm::lessThanEqual(glm::abs(got - want), glm::vec3(eps)))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << glm::to_string(got) << ", want " << glm::to_string(want);
}

// Same rotation, to about 0.01 degrees: the axes land in the same places.
::testing::AssertionResult sameRotation(glm::quat a, glm::quat b) {
  // Turned axes are compared because q and -q are the same rotation but differ in every nonzero
  // component. An axis that lands 2e-4 away is off by about 2e-4 radians, which is the 0.01
  // degrees above.
  for (glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)})
    if (!near(a * axis, b * axis, 2e-4f))
      return ::testing::AssertionFailure() << glm::to_string(a) << " vs " << glm::to_string(b);
  return ::testing::AssertionSuccess();
}

float angleDiff(float a, float b) {
  float d = std::fmod(std::abs(a - b), 360.0f);
  return std::min(d, 360.0f - d);
}

struct RotateCase {
  glm::vec3 euler;
  glm::vec3 v;
  glm::vec3 expected;
};

// The combined cases pick vectors for which the swapped order gives another answer. For {90, 90,
// 0} on +z, x first gives (0, -1, 0), which the yaw leaves alone; y first would give (1, 0, 0),
// which the pitch leaves alone.
TEST(Transform, EulerAnglesApplyZThenXThenY) {
  const RotateCase cases[] = {
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},   // turning right: forward becomes +x
      {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // pitching down by a positive x
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
      // Orders tell apart: x before y...
      {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
      // ...and z before y.
      {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
      // ...and z before x.
      {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
      {{0, 180, 0}, {0, 0, 1}, {0, 0, -1}},
      {{0, -90, 0}, {0, 0, 1}, {-1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(glm::to_string(c.euler) + " on " + glm::to_string(c.v));
    EXPECT_TRUE(near(hv::quatFromEuler(c.euler) * c.v, c.expected));
  }
}

TEST(Transform, ForwardRightAndUpOfATurnedObject) {
  TestWorld w;
  SceneObject& o = w->createObject("Tractor");
  o.transform().setEulerAngles({0, 90, 0});
  EXPECT_TRUE(near(o.transform().forward(), {1, 0, 0}));
  EXPECT_TRUE(near(o.transform().right(), {0, 0, -1}));
  EXPECT_TRUE(near(o.transform().up(), {0, 1, 0}));
}

TEST(Transform, EulerRoundTripsForTypicalAngles) {
  // Pitch stays strictly between -90 and 90, where a rotation has a single triple up to full
  // turns. Beyond that the angles need not come back: a pitch of 100 is the same rotation as a
  // pitch of 80 with y and z each turned by 180.
  for (float x : {-80.0f, -45.0f, -10.0f, 0.0f, 5.0f, 30.0f, 60.0f, 89.0f})
    for (float y : {0.0f, 15.0f, 90.0f, 135.0f, 180.0f, 270.0f, 345.0f})
      for (float z : {0.0f, 10.0f, 90.0f, 200.0f, 359.0f}) {
        SCOPED_TRACE(glm::to_string(glm::vec3(x, y, z)));
        glm::quat q = hv::quatFromEuler({x, y, z});
        glm::vec3 e = hv::eulerFromQuat(q);
        for (int i = 0; i < 3; ++i) {
          // Reported angles lie in [0, 360), so the input -80 is expected back as about 280. That
          // is why the comparisons below go through angleDiff.
          EXPECT_GE(e[i], 0.0f);
          EXPECT_LT(e[i], 360.0f);
        }
        EXPECT_LT(angleDiff(e.x, x), 1e-2f) << glm::to_string(e);
        EXPECT_LT(angleDiff(e.y, y), 1e-2f) << glm::to_string(e);
        EXPECT_LT(angleDiff(e.z, z), 1e-2f) << glm::to_string(e);
        EXPECT_TRUE(sameRotation(hv::quatFromEuler(e), q));
      }
}

// With the pitch at 90 or -90, y and z turn about the same line, so many triples describe one
// rotation. The angles are therefore not compared, just the rotation rebuilt from them. Values
// such as 89.999 probe the approach to that point, where rounding hurts most.
TEST(Transform, StraightUpOrDownStillGivesTheSameRotation) {
  for (float x : {90.0f, -90.0f, 89.9f, -89.95f, 89.999f, 270.0f})
    for (float y : {0.0f, 30.0f, 200.0f})
      for (float z : {0.0f, 45.0f}) {
        SCOPED_TRACE(glm::to_string(glm::vec3(x, y, z)));
        glm::quat q = hv::quatFromEuler({x, y, z});
        EXPECT_TRUE(sameRotation(hv::quatFromEuler(hv::eulerFromQuat(q)), q));
      }
}

TEST(Transform, ChildWorldPoseComposesParentRotationAndScale) {
  TestWorld w;
  SceneObject& parent = w->createObject("Parent");
  SceneObject& child = w->createObject("Child", &parent);
  SceneObject& grandchild = w->createObject("Grandchild", &child);
  parent.transform().setLocalPosition({10, 0, 0});
  parent.transform().setLocalEulerAngles({0, 90, 0});
  parent.transform().setLocalScale({2, 2, 2});
  child.transform().setLocalPosition({1, 0, 0});
  grandchild.transform().setLocalPosition({0, 0, 1});
  grandchild.transform().setLocalEulerAngles({0, 90, 0});

  // (1,0,0) scaled by 2 and turned by 90 degrees about y lands at -z.
  EXPECT_TRUE(near(child.transform().position(), {10, 0, -2}));
  // The local (0, 0, 1) is doubled by the parent's scale and turned to (2, 0, 0), then added to
  // the child's (10, 0, -2). The scale reaches through the child, whose own scale is untouched.
  EXPECT_TRUE(near(grandchild.transform().position(), {12, 0, -2}));
  EXPECT_TRUE(near(grandchild.transform().eulerAngles(), {0, 180, 0}, 1e-3f));
  EXPECT_TRUE(near(grandchild.transform().forward(), {0, 0, -1}));
  EXPECT_TRUE(near(parent.transform().transformPoint({0, 0, 1}), {12, 0, 0}));
  EXPECT_TRUE(near(parent.transform().inverseTransformPoint({12, 0, 0}), {0, 0, 1}));

  // Moving the parent moves what was computed before.
  parent.transform().setLocalPosition({0, 5, 0});
  // Nothing was set on the grandchild since its last read, so a cached pose would still say (12,
  // 0, -2). With the parent at (0, 5, 0) the offset (2, 0, -2) gives (2, 5, -2).
  EXPECT_TRUE(near(grandchild.transform().position(), {2, 5, -2}));
  // The version must grow for a change of scale two levels up, even though the grandchild's own
  // local values stay the same.
  const uint32_t before = grandchild.transform().version();
  parent.transform().setLocalScale({1, 1, 1});
  EXPECT_GT(grandchild.transform().version(), before);
  EXPECT_TRUE(near(grandchild.transform().position(), {1, 5, -1}));
}

// The world matrix is the product of each level's translate * rotate * scale,
// to the last bit, through chains of turned, scaled and mirrored parents.
TEST(Transform, WorldMatrixIsTheProductOfEachLevelsPositionRotationAndScale) {
  struct Level {
    glm::vec3 position, euler, scale;
  };
  // From a single identity level to three levels. A negative y scale mirrors one of them, and
  // uneven scales under turned parents bring in shear, which a pose kept as separate position,
  // rotation and scale could not hold.
  const std::vector<std::vector<Level>> chains = {
      {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}},
      {{{3, -2, 7}, {10, 200, 30}, {2, 0.5f, 3}}},
      {{{1, 2, 3}, {0, 90, 0}, {2, 2, 2}}, {{-4, 0.25f, 9}, {45, 10, 300}, {1, -1, 0.75f}}},
      {{{1000, 5, -2000}, {0, 33, 0}, {1, 1, 1}}, {{0, 1.5f, 2}, {5, 0, 0}, {0.1f, 3, 1}},
       {{0.3f, 0, -0.7f}, {170, 260, 80}, {4, 4, 0.25f}}},
  };
  // Built from the values the transform reports back and not from the Level, so any rounding done
  // by the setters is the same on both sides.
  auto reference = [](const hv::Transform& t) {
    return glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
           glm::scale(glm::mat4(1.0f), t.localScale());
  };
  for (size_t c = 0; c < chains.size(); ++c) {
    TestWorld w;
    SceneObject* parent = nullptr;
    glm::mat4 want(1.0f);
    for (const Level& l : chains[c]) {
      SceneObject& o = w->createObject("Level", parent);
      o.transform().setLocalPosition(l.position);
      o.transform().setLocalRotation(hv::quatFromEuler(l.euler));
      o.transform().setLocalScale(l.scale);
      // The parent's product stays on the left and each level is multiplied on as it is created.
      // Float products depend on their grouping, so another grouping could differ in the last bits
      // and fail the exact comparison below.
      want = want * reference(o.transform());
      parent = &o;
    }
    // After the loop parent is the deepest level, so its matrix covers the whole chain.
    EXPECT_EQ(parent->transform().localToWorld(), want) << "chain " << c;
  }
}

// Changes pile up on a subtree nobody read in between: each must still reach the
// grandchild's pose and its version, which physics compares to spot a teleport.
TEST(Transform, RepeatedChangesAboveAnUnreadSubtreeAllArrive) {
  TestWorld w;
  SceneObject& parent = w->createObject("Parent");
  SceneObject& child = w->createObject("Child", &parent);
  SceneObject& grandchild = w->createObject("Grandchild", &child);
  grandchild.transform().setLocalPosition({0, 0, 1});
  EXPECT_TRUE(near(grandchild.transform().position(), {0, 0, 1}));

  // The read just above left the chain up to date. This change makes the subtree stale, and the
  // later ones arrive while it is still stale, so marking may not stop early at a child that is
  // already marked.
  child.transform().setLocalPosition({1, 0, 0});
  const uint32_t seen = grandchild.transform().version();  // as physics stores it, pose not read
  parent.transform().setLocalPosition({0, 3, 0});
  EXPECT_GT(grandchild.transform().version(), seen);
  const uint32_t seenAgain = grandchild.transform().version();
  parent.transform().setLocalEulerAngles({0, 90, 0});
  EXPECT_GT(grandchild.transform().version(), seenAgain);
  // The child's (1, 0, 0) plus the local (0, 0, 1) is (1, 0, 1); the yaw turns it to (1, 0, -1)
  // and the parent lifts it by 3. All three unread changes are needed to get this result.
  EXPECT_TRUE(near(grandchild.transform().position(), {1, 3, -1}));
  EXPECT_TRUE(near(child.transform().position(), {0, 3, -1}));

  // A read in the middle of the chain leaves the leaf still to be recomputed.
  parent.transform().setLocalPosition({0, 0, 0});
  EXPECT_TRUE(near(child.transform().position(), {0, 0, -1}));
  parent.transform().setLocalPosition({5, 0, 0});
  EXPECT_TRUE(near(grandchild.transform().position(), {6, 0, -1}));
}

// A move under a parent that changed less often must not bring a version back.
TEST(Transform, VersionGrowsAcrossAMoveToAQuieterParent) {
  TestWorld w;
  SceneObject& busy = w->createObject("Busy");
  SceneObject& quiet = w->createObject("Quiet");
  SceneObject& item = w->createObject("Item", &busy);
  SceneObject& tip = w->createObject("Tip", &item);
  // Gives one parent a longer history of changes than the other. A version taken from the new
  // parent's count could then fall when the item moves to the quiet one.
  for (int i = 0; i < 20; ++i) busy.transform().setLocalPosition({float(i), 0, 0});
  for (bool keepWorld : {true, false}) {
    const uint32_t itemSeen = item.transform().version(), tipSeen = tip.transform().version();
    // The first pass moves the item from busy to quiet keeping its world pose, the second moves it
    // back keeping the local values. The tip is not touched itself, but its version has to grow
    // with the item's.
    item.transform().setParent(&(item.parent() == &busy ? quiet : busy).transform(), keepWorld);
    EXPECT_GT(item.transform().version(), itemSeen) << keepWorld;
    EXPECT_GT(tip.transform().version(), tipSeen) << keepWorld;
  }
}

// A quaternion already of unit length is kept as given; any other length is
// brought to unit length, so the world matrix never carries a scale from it.
TEST(Transform, LocalRotationIsStoredUnitWhateverItsGivenLength) {
  const glm::quat turn = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
  struct Case {
    float length;
    bool keptAsGiven;
  };
  // 1 + 1e-7 rounds to the next float above 1, which is ordinary rounding noise and must be kept
  // bit for bit. An error of 1e-5 already counts as another length and is rescaled.
  for (Case c : {Case{1.0f, true}, Case{1.0f + 1e-7f, true}, Case{1.0f + 1e-5f, false}, Case{1.0f - 1e-5f, false},
                 Case{2.0f, false}, Case{0.25f, false}, Case{1e-3f, false}}) {
    TestWorld w;
    SceneObject& o = w->createObject("O");
    SceneObject& tip = w->createObject("Tip", &o);
    tip.transform().setLocalPosition({0, 0, 1});
    const glm::quat given = turn * c.length;
    o.transform().setLocalRotation(given);
    const glm::quat stored = o.transform().localRotation();
    EXPECT_NEAR(glm::length(stored), 1.0f, 4e-7f) << c.length;
    EXPECT_TRUE(sameRotation(stored, turn)) << c.length;
    EXPECT_EQ(stored == given, c.keptAsGiven) << c.length;
    // The tip sits one unit from the object, so a scale leaking in from the quaternion would show
    // up as a different distance.
    EXPECT_NEAR(glm::length(tip.transform().position()), 1.0f, 1e-5f) << c.length;
  }
  TestWorld w;
  SceneObject& o = w->createObject("O");
  // A zero quaternion has no direction to rescale, and dividing by its length would give NaN. The
  // identity is stored in its place; glm takes w first, so that is (1, 0, 0, 0).
  o.transform().setLocalRotation(glm::quat(0, 0, 0, 0));  // no rotation at all: none
  EXPECT_EQ(o.transform().localRotation(), glm::quat(1, 0, 0, 0));
}

// A transform that was a clean leaf marks nothing below itself; once a child
// joins, by any of the ways a child can join, its moves must reach the child.
TEST(Transform, AChildJoiningACleanLeafFollowsItsLaterMoves) {
  enum class Join { CreatedUnder, SetParent, AddChild };
  for (Join join : {Join::CreatedUnder, Join::SetParent, Join::AddChild}) {
    TestWorld w;
    SceneObject& leaf = w->createObject("Leaf");
    leaf.transform().setLocalPosition({1, 0, 0});
    // This read matters: without it the leaf could still be marked as changed when the child
    // joins, and the test would miss the case it is for.
    EXPECT_TRUE(near(leaf.transform().position(), {1, 0, 0}));  // read: clean again
    SceneObject* kid = nullptr;
    if (join == Join::CreatedUnder) {
      kid = &w->createObject("Kid", &leaf);
    } else if (join == Join::SetParent) {
      kid = &w->createObject("Kid");
      kid->transform().setParent(&leaf.transform(), false);
    } else {
      kid = &leaf.addChild(std::make_unique<SceneObject>("Kid"));
    }
    kid->transform().setLocalPosition({0, 0, 2});
    EXPECT_TRUE(near(kid->transform().position(), {1, 0, 2})) << int(join);
    EXPECT_TRUE(near(leaf.transform().position(), {1, 0, 0})) << int(join);
    const uint32_t seen = kid->transform().version();
    // The child was read just before, so both are up to date and the move has to be passed down
    // through the new link: (5, 0, 0) plus the local (0, 0, 2).
    leaf.transform().setLocalPosition({5, 0, 0});
    EXPECT_GT(kid->transform().version(), seen) << int(join);
    EXPECT_TRUE(near(kid->transform().position(), {5, 0, 2})) << int(join);
  }
}

// Scenes are built on the loader thread and freed on the main one, and the other
// way round: each transform stays whole wherever it was made or let go.
TEST(Transform, ObjectsMadeOnOneThreadAndFreedOnAnotherKeepTheirPoses) {
  constexpr int kCount = 3000;  // more than a thread keeps of its own
  // The tree has no world or scene; the returned root owns all its children, so letting go of that
  // one pointer frees the lot on whichever thread does it.
  auto build = [] {
    auto root = std::make_unique<SceneObject>("Root");
    for (int i = 0; i < kCount; ++i) {
      SceneObject& o = root->addChild(std::make_unique<SceneObject>("O"));
      o.transform().setLocalPosition({float(i), 0, 0});
    }
    return root;
  };
  const long before = SceneObject::liveCount();
  for (int round = 0; round < 3; ++round) {
    std::unique_ptr<SceneObject> onWorker;
    // Joined at once, so two threads never touch the objects at the same time. What is tested is
    // the handover, after the thread that made the objects has ended.
    std::thread([&] { onWorker = build(); }).join();
    std::unique_ptr<SceneObject> onMain = build();
    // Moving the root afterwards must reach children made on the finished thread, which is why
    // they are expected at y = 1 and those in onMain at y = 0.
    onWorker->transform().setLocalPosition({0, 1, 0});
    for (int i = 0; i < kCount; i += 7) {
      ASSERT_TRUE(near(onWorker->child(i)->transform().position(), {float(i), 1, 0})) << i;
      ASSERT_TRUE(near(onMain->child(i)->transform().position(), {float(i), 0, 0})) << i;
    }
    // Both directions are freed crosswise: the worker's tree here on the main thread, the main
    // thread's tree on a new one. The live count must return to its start in each round, so
    // nothing leaks or is freed twice.
    onWorker.reset();
    std::thread([&] { onMain.reset(); }).join();
    EXPECT_EQ(SceneObject::liveCount(), before) << round;
  }
}

TEST(Transform, SettingWorldPoseUnderAParent) {
  TestWorld w;
  SceneObject& parent = w->createObject("Parent");
  SceneObject& child = w->createObject("Child", &parent);
  parent.transform().setLocalPosition({0, 0, 10});
  parent.transform().setLocalEulerAngles({0, 90, 0});
  parent.transform().setLocalScale({2, 1, 1});
  // The setter has to undo the parent's pose: (3, 4, 5) less (0, 0, 10) is (3, 4, -5), turned back
  // by 90 degrees (5, 4, 3), and divided by the scale (2.5, 4, 3) as the local position.
  child.transform().setPosition({3, 4, 5});
  EXPECT_TRUE(near(child.transform().position(), {3, 4, 5}));
  child.transform().setEulerAngles({0, 30, 0});
  EXPECT_TRUE(near(child.transform().eulerAngles(), {0, 30, 0}, 1e-3f));
  // A world yaw of 30 under a parent turned by 90 is -60 locally, reported as 300.
  EXPECT_TRUE(near(child.transform().localEulerAngles(), {0, 300, 0}, 1e-3f));
}

TEST(Transform, SetParentKeepsTheWorldPoseWhenAskedAndTheLocalOneOtherwise) {
  TestWorld w;
  SceneObject& a = w->createObject("A");
  SceneObject& b = w->createObject("B");
  SceneObject& item = w->createObject("Item", &a);
  a.transform().setLocalPosition({5, 0, 0});
  b.transform().setLocalPosition({0, 0, 5});
  b.transform().setLocalEulerAngles({0, 90, 0});
  b.transform().setLocalScale({2, 2, 2});
  item.transform().setLocalPosition({1, 0, 0});
  item.transform().setLocalEulerAngles({0, 45, 0});

  item.transform().setParent(&b.transform());  // keeps the world pose
  EXPECT_EQ(item.parent(), &b);
  EXPECT_TRUE(near(item.transform().position(), {6, 0, 0}));
  EXPECT_TRUE(near(item.transform().eulerAngles(), {0, 45, 0}, 1e-3f));
  EXPECT_TRUE(near(item.transform().transformDirection({1, 0, 0}), {0.70710678f, 0, -0.70710678f}));

  // Under b the item had the local position (2.5, 0, 3) and the local yaw 45 - 90 = -45. Both are
  // now read relative to a, so the item jumps in the world to (7.5, 0, 3).
  item.transform().setParent(&a.transform(), false);  // keeps the local values
  EXPECT_EQ(item.parent(), &a);
  EXPECT_TRUE(near(item.transform().localEulerAngles(), {0, 315, 0}, 1e-3f));
  const glm::vec3 local = item.transform().localPosition();
  // Plain addition is enough because a is neither turned nor scaled.
  EXPECT_TRUE(near(item.transform().position(), glm::vec3(5, 0, 0) + local));

  item.transform().setParent(nullptr);  // to the scene root, still in place
  EXPECT_EQ(item.parent(), nullptr);
  EXPECT_TRUE(near(item.transform().position(), glm::vec3(5, 0, 0) + local));
  EXPECT_EQ(item.scene(), w->currentScene());
  EXPECT_EQ(w->findPath("Item"), &item);
}

TEST(Transform, SetParentKeepsTheWorldScaleOfAnUnturnedChild) {
  TestWorld w;
  SceneObject& big = w->createObject("Big");
  SceneObject& item = w->createObject("Item");
  big.transform().setLocalScale({2, 4, 1});
  item.transform().setLocalPosition({1, 1, 1});
  // The local scale becomes the world scale divided by the parent's on each axis: 1/2, 1/4 and 1.
  // This works out exactly for an unturned child; a turned one under an uneven scale would need
  // shear, which three scale factors cannot express.
  item.transform().setParent(&big.transform());
  EXPECT_TRUE(near(item.transform().localScale(), {0.5f, 0.25f, 1}));
  EXPECT_TRUE(near(item.transform().transformPoint({1, 1, 1}), {2, 2, 2}));
  item.transform().setParent(nullptr);
  EXPECT_TRUE(near(item.transform().localScale(), {1, 1, 1}));
}

TEST(Transform, SetParentRefusesCyclesAndMovesActivation) {
  TestWorld w;
  testing_support::registerProbes();
  SceneObject& a = w->createObject("A");
  SceneObject& b = w->createObject("B", &a);
  SceneObject& off = w->createObject("Off");
  off.setActive(false);
  // Accepting this would make a and b each other's ancestor, with no way up to a root. The call is
  // refused and leaves both links as they were.
  a.setParent(&b);  // b is below a
  EXPECT_EQ(a.parent(), nullptr);
  EXPECT_EQ(b.parent(), &a);

  auto& probe = b.addComponent<testing_support::Probe>();
  // Activity in the hierarchy depends on the ancestors, so the move alone switches b and its
  // component off. The flag of b itself is not changed, and leaving the inactive parent switches
  // both on again.
  b.setParent(&off);
  EXPECT_FALSE(b.activeInHierarchy());
  EXPECT_FALSE(probe.isActiveAndEnabled());
  b.setParent(nullptr);
  EXPECT_TRUE(b.activeInHierarchy());
  EXPECT_TRUE(probe.isActiveAndEnabled());
}

TEST(Transform, UnparentingInsideADetachedTreeKeepsTheObject) {
  SceneObject root("Root");
  SceneObject& kid = root.addChild(std::make_unique<SceneObject>("Kid"));
  // Lets the test ask whether the object still exists before touching it; the plain reference kid
  // would dangle if unparenting had destroyed it.
  hv::Ref<SceneObject> kidRef = &kid;
  kid.setParent(nullptr);  // there is no scene to put it in
  ASSERT_TRUE(kidRef);
  // The root owns the kid, and without a scene there is no other owner to take it, so the request
  // leaves the tree unchanged.
  EXPECT_EQ(kid.parent(), &root);
  EXPECT_EQ(root.childCount(), 1);
}

TEST(Transform, SceneDataGivesPositionEulerDegreesAndScale) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Gate", "position": [1, 2, 3], "rotation": [0, 90, 0],
      "scale": [2, 2, 2], "children": [{"name": "Post", "position": [0, 0, 1]}]}]})"));
  SceneObject& gate = objectAt(w.world(), "Gate");
  EXPECT_TRUE(near(gate.transform().position(), {1, 2, 3}));
  EXPECT_TRUE(near(gate.transform().eulerAngles(), {0, 90, 0}, 1e-3f));
  EXPECT_TRUE(near(gate.transform().localScale(), {2, 2, 2}));
  // The child's position in the data is local: (0, 0, 1) doubled and turned by 90 degrees is (2,
  // 0, 0), added to the gate's (1, 2, 3).
  EXPECT_TRUE(near(objectAt(w.world(), "Gate/Post").transform().position(), {3, 2, 3}));
}

}  // namespace
