// Town traffic: a vehicle stops for what drives into the volume ahead of it and
// goes on at the first leaving; "Cube", static scenery and other triggers never
// stop it; the transport registry lists its children.
#include <gtest/gtest.h>

#include <string>

#include "game/level/traffic.h"
#include "packages/splines/spline_path.h"
#include "support/test_world.h"

namespace {

using hv::SceneObject;
using hv::splines::SplineFollower;
using testing_support::TestWorld;

constexpr float kStep = 0.02f;

// A car on a straight road along +x, its volume 2..6 m ahead; movable blocks
// (kinematic, moved by hand) parked well away, one a rig towing a trolley with a
// load on it; on the way a kerb (static),
// a checkpoint (static trigger) and a door zone (a trigger on a body).
const char* kRoad = R"({"objects": [
  {"name": "Road", "components": [{"type": "SplinePath", "closed": false, "points": [[0, 1, 0], [200, 1, 0]]}]},
  {"name": "Car", "components": [
    {"type": "Body", "isKinematic": true, "useGravity": false},
    {"type": "BoxCollider", "size": [1.8, 1.4, 4]},
    {"type": "SplineFollower", "path": "Road", "speed": 5},
    {"type": "Traffic"}],
   "children": [{"name": "Ahead", "position": [0, 0, 4], "components": [
     {"type": "BoxCollider", "size": [3, 1.2, 4], "isTrigger": true}]}]},
  {"name": "Tractor", "position": [0, 1, 50], "components": [
    {"type": "Body", "isKinematic": true, "useGravity": false}, {"type": "BoxCollider", "size": [2, 2, 2]}],
   "children": [{"name": "Implement", "position": [-2.5, 0, 0], "components": [
     {"type": "BoxCollider", "size": [1, 1, 1]}]}]},
  {"name": "Trolley", "position": [0, 1, 60], "components": [
    {"type": "Body", "isKinematic": true, "useGravity": false}, {"type": "BoxCollider", "size": [2, 2, 2]}]},
  {"name": "Rig", "position": [0, 1, 80], "components": [
    {"type": "Body", "isKinematic": true, "useGravity": false}, {"type": "BoxCollider", "size": [2, 2, 2]}],
   "children": [{"name": "Towed", "position": [-3, 0, 0], "components": [
     {"type": "Body", "isKinematic": true, "useGravity": false}, {"type": "BoxCollider", "size": [2, 2, 2]}],
     "children": [{"name": "Load", "position": [-1.5, 0.3, 0], "components": [
       {"type": "Body", "isKinematic": true, "useGravity": false}, {"type": "BoxCollider", "size": [0.6, 0.6, 0.6]}]}]}]},
  {"name": "Cube", "position": [0, 1, 70], "components": [
    {"type": "Body", "isKinematic": true, "useGravity": false}, {"type": "BoxCollider", "size": [2, 2, 2]}]},
  {"name": "Kerb", "position": [40, 1, 0], "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]},
  {"name": "Checkpoint", "position": [60, 1, 0], "components": [
    {"type": "BoxCollider", "size": [2, 4, 8], "isTrigger": true}]},
  {"name": "DoorZone", "position": [70, 1, 0], "components": [
    {"type": "Body", "isKinematic": true, "useGravity": false},
    {"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true}]}
]})";

struct Road {
  TestWorld w;
  SplineFollower* car = nullptr;

  Road() {
    EXPECT_TRUE(w.loadText(kRoad));
    car = w->findPath("Car")->getComponent<SplineFollower>();
    w.stepFrames(1, kStep);
  }
  float front() const { return car->distance + 4.0f; }  // the middle of the volume
  // Puts a block into the volume ahead of the car, or takes it out to the side.
  void put(const char* name, bool inside, float ahead = 0.0f) {
    w->findPath(name)->transform().setPosition(inside ? glm::vec3(front() + ahead, 1, 0) : glm::vec3(front(), 1, 30));
    w.stepFrames(2, kStep);
  }
};

TEST(Traffic, StopsForWhatEntersAndDrivesOnAtTheFirstExit) {
  Road r;
  r.put("Tractor", true);
  ASSERT_TRUE(r.car->paused());
  r.put("Trolley", true);
  const float stopped = r.car->distance;
  r.w.stepFrames(50, kStep);
  EXPECT_EQ(r.car->distance, stopped);
  // No count: the tractor leaving sets it going with the trolley still there.
  r.put("Tractor", false);
  EXPECT_FALSE(r.car->paused());
  EXPECT_GT(r.car->distance, stopped);
}

TEST(Traffic, AVehicleHasLeftWhenItsLastColliderHas) {
  Road r;
  r.put("Tractor", true, 1.0f);  // chassis and implement both in the volume
  ASSERT_TRUE(r.car->paused());
  r.put("Tractor", true, 3.5f);  // the chassis is through, the implement still inside
  EXPECT_TRUE(r.car->paused());
  r.put("Tractor", true, 6.0f);
  EXPECT_FALSE(r.car->paused());
}

// A tractor's coupled trolley and its load are bodies of their own beneath it: the
// tractor through first must not set the car going into the trolley still there.
TEST(Traffic, ATractorHasLeftWhenWhatItTowsHasToo) {
  Road r;
  r.put("Rig", true, 1.5f);  // the tractor and its trolley, load and all, in the volume
  ASSERT_TRUE(r.car->paused());
  r.put("Rig", true, 3.5f);  // the tractor is through; the trolley and the load are not
  EXPECT_TRUE(r.car->paused());
  r.put("Rig", true, 6.2f);  // only the load's corner still inside
  EXPECT_TRUE(r.car->paused());
  r.put("Rig", true, 9.0f);
  EXPECT_FALSE(r.car->paused());
}

TEST(Traffic, ACubeIsIgnoredBothWays) {
  struct Case {
    const char* name;
    bool tractorFirst;  // the tractor has stopped it before the cube comes and goes
  };
  for (const Case& c : {Case{"cube alone", false}, Case{"cube while stopped", true}}) {
    SCOPED_TRACE(c.name);
    Road r;
    if (c.tractorFirst) r.put("Tractor", true);
    r.put("Cube", true);
    EXPECT_EQ(r.car->paused(), c.tractorFirst);
    r.put("Cube", false);
    EXPECT_EQ(r.car->paused(), c.tractorFirst);
  }
}

TEST(Traffic, StaticSceneryAndOtherTriggersNeverStopIt) {
  // They cannot leave: stopping for them would hold the car for good.
  Road r;
  r.w.stepFrames(int(80.0f / (5.0f * kStep)), kStep);  // 80 m: past the kerb, the checkpoint and the zone
  EXPECT_FALSE(r.car->paused());
  EXPECT_GT(r.car->distance, 75.0f);
}

TEST(Traffic, SomethingSwitchedOffInsideSetsItGoing) {
  Road r;
  r.put("Tractor", true);
  ASSERT_TRUE(r.car->paused());
  r.w->findPath("Tractor")->setActive(false);
  r.w.stepFrames(2, kStep);
  EXPECT_FALSE(r.car->paused());
}

TEST(Traffic, HiddenWhileStoppedAndShownAgainItDrivesOnOrStopsAfresh) {
  struct Case {
    const char* name;
    bool tractorLeaves;  // while the car is hidden
  };
  for (const Case& c : {Case{"the way cleared", true}, Case{"still in the way", false}}) {
    SCOPED_TRACE(c.name);
    Road r;
    r.put("Tractor", true);
    ASSERT_TRUE(r.car->paused());
    SceneObject* car = r.w->findPath("Car");
    car->setActive(false);
    if (c.tractorLeaves) r.put("Tractor", false);
    car->setActive(true);
    r.w.stepFrames(3, kStep);
    EXPECT_EQ(r.car->paused(), !c.tractorLeaves);
  }
}

TEST(TransportManager, ListsItsChildrenOnCreation) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Traffic", "components": [{"type": "TransportManager"}],
    "children": [{"name": "Car0"}, {"name": "Car1"}, {"name": "Tractor0"}]}]})"));
  harvona::TransportManager* m = harvona::TransportManager::instance();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m, w->findPath("Traffic")->getComponent<harvona::TransportManager>());
  ASSERT_EQ(m->totalBundles, 3);
  ASSERT_EQ(m->arr.size(), 3u);
  EXPECT_EQ(m->arr[2]->name(), "Tractor0");
  EXPECT_EQ(m->bundlesCollected, 0);
}

}  // namespace
