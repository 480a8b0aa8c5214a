// Getting into the tractor: the door button follows the door trigger, the entry
// removes the farmer after 0.25 s, and the dimming panel's event hands over to
// driving.
#include <gtest/gtest.h>

#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/anim/animation_controller.h"
#include "engine/ui/graphic.h"
#include "game/level/ui_script.h"
#include "game/level/vehicle_entry.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"
#include "level_fixture.h"
#include "support/test_world.h"

using harvona::TractorEntry;
using nlohmann::json;
using testing_support::TestWorld;

namespace {

// Extends the shared level fixture so that every path the tests look up resolves. Each child of
// "Tractors" gets its own tagged DoorTrigger, which is why "Tractors/Tractor0/DoorTrigger" and its
// siblings can be found later.
json entryScene() {
  json scene = level_fixture::scene();
  auto& objects = scene["objects"];
  for (auto& o : objects) {
    if (o["name"] != "Tractors") continue;
    for (auto& t : o["children"])
      t["children"].push_back({{"name", "DoorTrigger"}, {"tag", "DoorTrigger"},
                               {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}}}}});
  }
  // The objects that the entry is expected to reveal (button, driving camera and canvas, dimming
  // panel) start inactive. A later check that one is active therefore proves a change, not its
  // starting state.
  objects.push_back({{"name", "DoorButton"}, {"active", false}});
  objects.push_back({{"name", "FarmerCam"}});
  objects.push_back({{"name", "FarmerCanvas"}});
  objects.push_back({{"name", "DriveCam"}, {"active", false}});
  objects.push_back({{"name", "DriveCanvas"}, {"active", false}});
  objects.push_back({{"name", "Dim"}, {"active", false}, {"components", {{{"type", "BlackPanel"}}}}});
  // P0 starts shown and P1 hidden, the opposite of what vehicle 2 needs, so creation has to switch
  // both of them for the marker test to pass.
  objects.push_back({{"name", "Points"}, {"children", {{{"name", "P0"}}, {{"name", "P1"}, {"active", false}}}}});
  objects.push_back({{"name", "Outside"}, {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}}}}});
  // The assignment replaces the Farmer's whole component list; whatever the fixture put there is
  // dropped, leaving TractorEntry as its one component. References are given as scene paths, so
  // the names must match the objects pushed above.
  for (auto& o : objects)
    if (o["name"] == "Farmer")
      o["components"] = {{{"type", "TractorEntry"},
                          {"doorBtn", "DoorButton"},
                          {"dimAnim", "Dim"},
                          {"farmer", "Farmer"},
                          {"farmerCam", "FarmerCam"},
                          {"farmerCanvas", "FarmerCanvas"},
                          {"driveCam", "DriveCam"},
                          {"driveCanvas", "DriveCanvas"},
                          {"tractorArr", {"Tractors/Tractor0", "Tractors/Tractor1", "Tractors/Tractor2", "Tractors/Tractor3"}},
                          // Entries may be empty; the selected one is not.
                          {"personPoint", {"Points/P0", nullptr, "Points/P1", nullptr}}}};
  return scene;
}

class Entry : public ::testing::Test {
protected:
  // The level number and the selected vehicle are set before the scene loads, because the entry is
  // created during the load and its choice of tractor is checked straight afterwards. The return
  // type must be void for the ASSERT macros to compile here.
  void start(int vehicle) {
    harvona::General::CurrentLevel = 4;
    w->prefs().setInt(harvona::keys::kSelectedVehicle, vehicle);
    ASSERT_TRUE(w.loadText(entryScene().dump(), "GamePlay"));
    entry = TractorEntry::instance();
    ASSERT_TRUE(entry);
    w.stepFrames(1);
  }
  // CurrentLevel is static and outlives the TestWorld, so it is put back to 0 or the next test in
  // the process would start on level 4.
  void TearDown() override { harvona::General::CurrentLevel = 0; }
  hv::SceneObject& at(const std::string& p) { return *w->findPath(p); }
  hv::Collider& collider(const std::string& p) { return *at(p).getComponent<hv::Collider>(); }

  TestWorld w;
  TractorEntry* entry = nullptr;
};

TEST_F(Entry, CreationShowsOnlyTheSelectedTractorsMarker) {
  start(2);
  EXPECT_EQ(entry->num, 2);
  // Index 2 of personPoint is Points/P1 and index 0 is Points/P0, so selecting vehicle 2 must hide
  // the first and show the second. The null entries at 1 and 3 must be stepped over on the way.
  EXPECT_FALSE(at("Points/P0").activeSelf());
  EXPECT_TRUE(at("Points/P1").activeSelf());
}

TEST_F(Entry, TheDoorButtonFollowsTheDoorTriggerOnly) {
  start(0);
  hv::Collider& door = collider("Tractors/Tractor0/DoorTrigger");
  // The second round shows that the button can come back after leaving the door, so the trigger is
  // not a one-time event.
  for (int round = 0; round < 2; ++round) {
    entry->onTriggerEnter(door);
    EXPECT_TRUE(at("DoorButton").activeSelf());
    entry->onTriggerExit(door);
    EXPECT_FALSE(at("DoorButton").activeSelf());
  }
  // "Outside" is also a trigger collider but has no DoorTrigger tag, and the button is hidden at
  // this point, so touching it must leave the button hidden.
  entry->onTriggerEnter(collider("Outside"));
  EXPECT_FALSE(at("DoorButton").activeSelf());
}

TEST_F(Entry, TheEntryRemovesTheFarmerThenWaitsForTheDimmingEvent) {
  start(1);
  auto* body = at("Tractors/Tractor1").getComponent<hv::Body>();
  // Frozen by hand so that the final isKinematic check proves that taking the seat frees the body.
  body->setKinematic(true);
  entry->onTriggerEnter(collider("Tractors/Tractor1/DoorTrigger"));
  entry->EnterVehicle();
  EXPECT_FALSE(at("DoorButton").activeSelf());
  EXPECT_TRUE(at("Dim").activeSelf());
  EXPECT_FALSE(at("Points/P0").activeSelf());
  // The two steps bracket the 0.25 s delay: at 0.2 s the farmer is still there, at 0.3 s he is
  // gone.
  w.stepSeconds(0.2);
  EXPECT_TRUE(at("Farmer").activeSelf());
  w.stepSeconds(0.1);
  EXPECT_FALSE(at("Farmer").activeSelf());
  EXPECT_FALSE(at("FarmerCam").activeSelf());
  // Shrunk, not hidden.
  EXPECT_TRUE(at("FarmerCanvas").activeSelf());
  EXPECT_EQ(at("FarmerCanvas").transform().localScale(), glm::vec3(0.0f));

  // Without the animation event the player stays at the dimmed screen.
  w.stepSeconds(2.0);
  EXPECT_TRUE(at("Dim").activeSelf());
  EXPECT_FALSE(at("DriveCam").activeSelf());

  // Calls the handler directly in place of the panel's animation event, which is what lets the
  // test decide when the handover happens.
  at("Dim").getComponent<harvona::BlackPanel>()->CallEnterFunction();
  EXPECT_FALSE(at("Dim").activeSelf());
  EXPECT_TRUE(at("DriveCam").activeSelf());
  EXPECT_TRUE(at("DriveCanvas").activeSelf());
  EXPECT_TRUE(at("Tractors/Tractor1/Cab").activeSelf());
  EXPECT_FALSE(body->isKinematic());
  EXPECT_FALSE(at("Tractors/Tractor1/DoorTrigger").activeSelf());
  EXPECT_TRUE(at("Canvas/Objective").activeSelf());  // the objective is being typed
  EXPECT_EQ(at("Canvas/Objective/ObjText").getComponent<hv::Text>()->text, "G");
}

// The level freezes the tractor 4 s after it starts; a driver seated before then
// must not be left in a tractor that nothing frees again.
TEST_F(Entry, TheLevelsFreezeSkipsATractorWhoseDriverIsSeated) {
  start(0);
  auto* body = at("Tractors/Tractor0").getComponent<hv::Body>();
  auto* dim = at("Dim").getComponent<harvona::BlackPanel>();
  w.stepSeconds(3.2);
  entry->EnterVehicle();
  w.stepSeconds(0.3);
  dim->CallEnterFunction();  // seated at 3.5 s
  ASSERT_TRUE(entry->seated());
  // Runs the clock from 3.5 s to 4.5 s, past the freeze at 4 s, so a freeze that ignored the
  // seated driver would show up as a kinematic body.
  w.stepSeconds(1.0);
  EXPECT_FALSE(body->isKinematic());
}

TEST_F(Entry, AnEntryStillUnderWayAtTheFreezeIsFreedWhenSeated) {
  start(0);
  auto* body = at("Tractors/Tractor0").getComponent<hv::Body>();
  w.stepSeconds(3.5);
  entry->EnterVehicle();
  // Entry begins at 3.5 s and this reaches 4.1 s. The farmer was removed at about 3.75 s, but no
  // dimming event has come, so the freeze at 4 s still applies to the tractor.
  w.stepSeconds(0.6);
  EXPECT_FALSE(entry->seated());
  EXPECT_TRUE(body->isKinematic());  // the walk-time freeze
  at("Dim").getComponent<harvona::BlackPanel>()->CallEnterFunction();
  EXPECT_FALSE(body->isKinematic());
}

TEST_F(Entry, TheFarmersAnimationStatesAreSetOneByOne) {
  // Loads the plain fixture instead of calling start(), since this test needs no tractor entry,
  // only a model carrying both the control and its animation controller.
  json scene = level_fixture::scene();
  scene["objects"].push_back({{"name", "Model"},
                              {"components",
                               {{{"type", "movingControl"}},
                                {{"type", "AnimationController"}, {"bools", {"idle", "walk", "run"}}}}}});
  ASSERT_TRUE(w.loadText(scene.dump(), "GamePlay"));
  auto* control = at("Model").getComponent<harvona::movingControl>();
  auto* anim = at("Model").getComponent<hv::AnimationController>();
  control->walk();
  EXPECT_TRUE(anim->getBool("walk"));
  control->run();
  // Each sets only its own parameter.
  EXPECT_TRUE(anim->getBool("walk"));
  EXPECT_TRUE(anim->getBool("run"));
  EXPECT_FALSE(anim->getBool("idle"));
}

}  // namespace
