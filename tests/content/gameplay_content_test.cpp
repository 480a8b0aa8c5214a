// What the level's code leaves to the scene content, checked on the shipped
// "GamePlay" scene: array lengths, child layouts, tags and names.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scrollbar.h"
#include "game/level/checkpoints.h"
#include "game/level/driving_controls.h"
#include "game/level/direction_arrow.h"
#include "game/level/traffic.h"
#include "game/level/ui_script.h"
#include "game/level/vehicle_entry.h"
#include "packages/splines/spline_path.h"
#include "packages/vehicle/driving_controls.h"
#include "support/gameplay_scene.h"

namespace {

// Adds a tag count to the shared scene fixture. The tests below read the scene as it is authored
// and step no frames, so an object that is inactive here was saved inactive.
class GamePlayContent : public testing_support::GamePlayScene {
protected:
  // Counts the objects carrying the tag in the whole subtree. Despite the name, the object passed
  // in counts too, which matters when a scene root itself carries the tag. Nothing is filtered by
  // active state, so the inactive level groups are searched like the rest.
  static int taggedBelow(const hv::SceneObject& o, const std::string& tag) {
    int n = o.tag() == tag;
    for (int i = 0; i < o.childCount(); ++i) n += taggedBelow(*o.child(i), tag);
    return n;
  }
};

// The arrays and parents checked here run in parallel, one entry per level, so one of a different
// length would leave some level without its entry or shift the ones after it.
TEST_F(GamePlayContent, TheLevelControllerHasEveryPerLevelEntry) {
  auto* ui = first<harvona::UIScript>();
  ASSERT_TRUE(ui);
  ASSERT_TRUE(ui->LevelsParent);
  EXPECT_EQ(ui->LevelsParent->childCount(), 25);
  EXPECT_EQ(ui->envLevl.size(), 25u);
  EXPECT_EQ(ui->posParent->childCount(), 25);
  EXPECT_EQ(ui->farmerPOSParent->childCount(), 25);
  EXPECT_EQ(ui->objTextArray.size(), 25u);
  EXPECT_EQ(ui->scoreArray.size(), 25u);
  ASSERT_EQ(ui->tractorArr.size(), 4u);
  for (auto& t : ui->tractorArr) {
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->activeSelf()) << "tractors are authored inactive";
    // Stops the test before child(6) is read: index 6 exists only from seven children up.
    ASSERT_GE(t->childCount(), 7);
    EXPECT_GE(t->child(6)->childCount(), 14) << t->name();
    EXPECT_TRUE(t->getComponent<hv::Body>());
    EXPECT_EQ(t->tag(), "Player");
  }
  // Level groups and environments are authored hidden, so a level left switched on in the editor
  // fails here.
  for (int i = 0; i < 25; ++i) {
    EXPECT_FALSE(ui->LevelsParent->child(i)->activeSelf());
    EXPECT_FALSE(ui->envLevl[i]->activeSelf());
  }
  EXPECT_GE(ui->emojis.size(), ui->stars.size());
  EXPECT_FALSE(ui->rateUrl.empty());
}

// Routes are held in two arrays but levels are numbered straight through: 0 to 14 are off-road and
// 15 to 24 are city, so level 17 reads finalDest_City[2].
TEST_F(GamePlayContent, EveryRouteEndsAtItsLevelsParkingBayAndOutnumbersItsCheckpoints) {
  auto* ui = first<harvona::UIScript>();
  auto* arrow = first<harvona::DirectionArrow>();
  ASSERT_TRUE(ui && arrow);
  ASSERT_EQ(arrow->finalDest_OffRoad.size(), 15u);
  ASSERT_EQ(arrow->finalDest_City.size(), 10u);
  for (int level = 0; level < 25; ++level) {
    SCOPED_TRACE(level);
    hv::SceneObject* holder = level < 15 ? arrow->finalDest_OffRoad[level].get() : arrow->finalDest_City[level - 15].get();
    hv::SceneObject* group = ui->LevelsParent->child(level);
    ASSERT_TRUE(holder && group);
    const int checkpoints = taggedBelow(*group, "CheckPoint");
    // Strictly more waypoints than checkpoints, because the last waypoint is the parking bay: a
    // level with 3 checkpoints needs at least 4.
    EXPECT_GT(holder->childCount(), checkpoints);
    EXPECT_EQ(taggedBelow(*group, "parkingg"), 1);
    EXPECT_GE(taggedBelow(*group, "respawn"), 1);
    hv::SceneObject* last = holder->child(holder->childCount() - 1);
    for (int i = 0; i < group->childCount(); ++i)
      if (group->child(i)->tag() == "parkingg") {
        // The bay and the waypoint hang under different parents, so their positions are compared
        // through position() rather than as local offsets. The small tolerance absorbs float
        // rounding.
        EXPECT_LT(glm::distance(group->child(i)->transform().position(), last->transform().position()), 1e-4f);
      }
  }
  ASSERT_TRUE(arrow->arrowIcon);
  EXPECT_TRUE(arrow->arrowIcon->tag() == "yellowicon" || arrow->arrowIcon->getComponent<harvona::forRemoveArrow>());
}

TEST_F(GamePlayContent, TheStaticTrolleyAndTheDoorTriggersAreThere) {
  int trolleys = 0;
  // The tag is counted over every root, so a second trolley nested anywhere in the scene breaks
  // the count of one.
  for (auto& r : scene->roots) trolleys += taggedBelow(*r, "static_trolly");
  EXPECT_EQ(trolleys, 1);
  hv::SceneObject* trolley = root("StaticTrolley");
  ASSERT_TRUE(trolley);
  EXPECT_GE(trolley->childCount(), 10);
  auto* entry = first<harvona::TractorEntry>();
  ASSERT_TRUE(entry);
  ASSERT_EQ(entry->tractorArr.size(), 4u);
  ASSERT_EQ(entry->personPoint.size(), 4u);
  for (auto& t : entry->tractorArr) {
    hv::SceneObject* door = t->find("DoorTrigger");
    ASSERT_TRUE(door) << t->name();
    EXPECT_EQ(door->tag(), "DoorTrigger");
    auto* c = door->getComponent<hv::Collider>();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isTrigger());
  }
}

// The driving HUD: each control's fields set and its events bound to it.
bool binds(const std::vector<hv::Binding>& bindings, const hv::SceneObject& target, const std::string& component,
           const std::string& method) {
  // A binding matches only when object, component and method all agree. The target is compared by
  // identity, so an object of the same name elsewhere does not pass. Further bindings on the same
  // event are ignored.
  for (const hv::Binding& b : bindings)
    if (b.target.get() == &target && b.component == component && b.method == method) return true;
  return false;
}

TEST_F(GamePlayContent, TheGearLeverSteeringSwitchAndHandbrakeAreWired) {
  auto* lever = first<harvona::GearSlider>();
  ASSERT_TRUE(lever);
  ASSERT_TRUE(lever->sb && lever->D && lever->R && lever->P);
  EXPECT_TRUE(binds(lever->sb->onValueChanged, lever->object(), "GearSlider", "ValueChanged"));
  // The shown indicator is the gear the tractor drives in; P only ever hides.
  auto* d = lever->D->getComponent<hv::vehicle::GearIndicator>();
  auto* r = lever->R->getComponent<hv::vehicle::GearIndicator>();
  ASSERT_TRUE(d && r);
  EXPECT_EQ(d->gear, hv::vehicle::GearIndicator::Drive);
  EXPECT_EQ(r->gear, hv::vehicle::GearIndicator::Reverse);
  EXPECT_FALSE(lever->P->getComponent<hv::vehicle::GearIndicator>());

  auto* change = first<harvona::ChangeControls>();
  ASSERT_TRUE(change);
  ASSERT_TRUE(change->controlChanger);
  EXPECT_TRUE(change->controlChanger->object().getComponent<hv::Image>());
  EXPECT_TRUE(binds(change->controlChanger->onClick, change->object(), "ChangeControls", "ChangeControlsBtn"));
  // With equal pictures the switch would look the same in both steering modes.
  EXPECT_NE(change->arrows, change->steering);
  for (const std::string& icon : {change->arrows, change->steering})
    EXPECT_TRUE(w->resources.resolve(icon).has_value()) << "no picture '" << icon << "'";
  auto* canvas = first<hv::vehicle::DrivingCanvas>();
  ASSERT_TRUE(canvas);
  EXPECT_TRUE(canvas->steerButtons && canvas->steeringWheel);

  auto* brake = first<harvona::HANDBREAK>();
  ASSERT_TRUE(brake);
  auto* button = brake->object().getComponent<hv::Button>();
  ASSERT_TRUE(button);
  // Press and release are separate events with separate bindings, so each is checked. One alone
  // would leave the handbrake half wired.
  EXPECT_TRUE(binds(button->onPress, brake->object(), "HANDBREAK", "pointer_down"));
  EXPECT_TRUE(binds(button->onRelease, brake->object(), "HANDBREAK", "pointer_up"));
  // One handbrake on the screen.
  EXPECT_FALSE(first<hv::vehicle::HandbrakeButton>());
}

// Traffic: each vehicle follows a real path on a kinematic body and looks ahead
// through a trigger of its own; one registry in the scene.
TEST_F(GamePlayContent, EveryTrafficVehicleHasItsPathAndItsVolumeAhead) {
  std::vector<hv::SceneObject*> vehicles, registries;
  // A std::function rather than auto, because the lambda calls itself by name while visiting the
  // children.
  std::function<void(hv::SceneObject&)> walk = [&](hv::SceneObject& o) {
    if (o.getComponent<harvona::Traffic>()) vehicles.push_back(&o);
    if (o.getComponent<harvona::TransportManager>()) registries.push_back(&o);
    for (int i = 0; i < o.childCount(); ++i) walk(*o.child(i));
  };
  for (auto& r : scene->roots) walk(*r);
  EXPECT_EQ(registries.size(), 1u);
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(vehicles.empty());
  for (hv::SceneObject* v : vehicles) {
    SCOPED_TRACE(v->name());
    auto* follower = v->getComponent<hv::splines::SplineFollower>();
    ASSERT_TRUE(follower);
    ASSERT_TRUE(follower->path);
    // A path needs two points before there is any stretch to drive along.
    EXPECT_GE(follower->path->points.size(), 2u);
    EXPECT_GT(follower->speed, 0.0f);
    auto* body = v->getComponent<hv::Body>();
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->isKinematic());
    // A trigger on the vehicle or a child without a body of its own, in front of it.
    int ahead = 0;
    // Index -1 stands for the vehicle itself and 0 upwards for its direct children, so one loop
    // body serves both.
    for (int i = -1; i < v->childCount(); ++i) {
      hv::SceneObject& o = i < 0 ? *v : *v->child(i);
      // A child with its own body owns its colliders, so a trigger there is not counted as the
      // vehicle's.
      if (i >= 0 && o.getComponent<hv::Body>()) continue;
      // Ahead means a positive z in the vehicle's space: the child's offset plus the collider's
      // centre. A child at z 3 with centre z -1 gives 2 and counts, while one at z 1 with the same
      // centre gives 0 and does not. The vehicle's own colliders have offset 0.
      for (auto* c : o.getComponents<hv::Collider>())
        if (c->isTrigger() && (i < 0 ? 0.0f : o.transform().localPosition().z) + c->center().z > 0.0f) ++ahead;
    }
    EXPECT_GE(ahead, 1) << "no trigger volume ahead";
  }
  // Every city level shows traffic: some vehicle lies in its environment.
  auto* ui = first<harvona::UIScript>();
  ASSERT_TRUE(ui);
  // City levels start at 15, the same split as the two route arrays.
  for (size_t level = 15; level < ui->envLevl.size(); ++level) {
    const hv::SceneObject* env = ui->envLevl[level].get();
    ASSERT_TRUE(env);
    int inside = 0;
    // Climbs from each vehicle's parent to its root. An environment can appear only once on that
    // way, so each vehicle adds at most 1.
    for (hv::SceneObject* v : vehicles)
      for (const hv::SceneObject* p = v->parent(); p; p = p->parent()) inside += p == env;
    EXPECT_GT(inside, 0) << "no traffic on level " << level;
  }
}

// A player reads the objective to know the job: a field level's says the work its
// patches are laid out for (read from their worked look) on its crop's field and
// no other work; a haul's the trolley, its crates, the bay and parking.
TEST_F(GamePlayContent, EveryObjectiveNamesItsLevelsJob) {
  // Pairs a patch's worked material with the verb its objective must use. The same list supplies
  // the verbs that must be absent.
  const std::vector<std::pair<std::string, std::string>> verbOfLook{
      {"Ploughed", "plough"}, {"Harrowed", "sow"}, {"Sprayed", "spray"}, {"Stubble", "harvest"}};
  auto* ui = first<harvona::UIScript>();
  ASSERT_TRUE(ui && ui->LevelsParent);
  ASSERT_EQ(ui->objTextArray.size(), 25u);
  for (int level = 0; level < 25; ++level) {
    const std::string& goal = ui->objTextArray[level];
    SCOPED_TRACE(std::to_string(level) + ": " + goal);
    hv::SceneObject* group = ui->LevelsParent->child(level);
    // Stays empty on a haul level, which is how the two kinds are told apart below.
    std::string crop;
    for (int i = 0; i < group->childCount(); ++i) {
      const std::string& name = group->child(i)->name();
      // The name must end in AREA: in "WheatAREA" it is found at 5, and 5 + 4 equals the length 9,
      // so the crop is "Wheat". "WheatAREA2" is passed over.
      const auto area = name.find("AREA");
      if (area != std::string::npos && area + 4 == name.size()) crop = name.substr(0, area);
    }
    if (!crop.empty()) {
      // "Wheat" becomes "wheat", as it stands inside a sentence. The cast is needed because
      // tolower is undefined for negative char values.
      crop[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(crop[0])));
      hv::SceneObject* field = group->find("Field");
      ASSERT_TRUE(field && field->childCount() > 0);
      // The first patch speaks for the whole field.
      auto* look = field->child(0)->getComponent<hv::MeshRenderer>();
      ASSERT_TRUE(look);
      std::string job;
      for (const auto& [worked, verb] : verbOfLook)
        if (look->material.name == worked) job = verb;
      // A look missing from the table must stop here, since the checks below are built from the
      // verb.
      ASSERT_FALSE(job.empty()) << "a patch's worked look " << look->material.name;
      // The match is exact and case-sensitive: a Harrowed wheat field needs "sow the wheat field"
      // somewhere in the text.
      EXPECT_NE(goal.find(job + " the " + crop + " field"), std::string::npos);
      // Other verbs are searched as plain substrings, so "harvester" in a ploughing objective
      // fails as well.
      for (const auto& [worked, verb] : verbOfLook)
        if (verb != job) EXPECT_EQ(goal.find(verb), std::string::npos) << verb;
      EXPECT_EQ(goal.find("park"), std::string::npos) << "a field level is won in the field";
    } else {
      ASSERT_TRUE(group->find("ParkingBay"));
      for (const char* word : {"trolley", "crates", "bay", "park"}) EXPECT_NE(goal.find(word), std::string::npos) << word;
    }
  }
}

}  // namespace
