// The parking bay, the trolley coupling and the failure contacts, with real
// physics: the bay's time over visits and what counts as the vehicle; the hitch
// holding the tractor, then freeing it with its trolley on the joint; cargo
// landings counted per surface; obstacles the vehicle touches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/ui/graphic.h"
#include "game/level/parking.h"
#include "game/level/ui_script.h"
#include "game/shell/pref_keys.h"
#include "support/test_world.h"

using harvona::destroy_me;
using harvona::LevelFail;
using harvona::Parking;
using harvona::TrailerAttachScr;
using harvona::UIScript;
using nlohmann::json;
using testing_support::TestWorld;

namespace {

json box(glm::vec3 size, bool trigger = false) {
  json c = {{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}};
  if (trigger) c["isTrigger"] = true;
  return c;
}

json at(glm::vec3 p) { return {p.x, p.y, p.z}; }

json controller() { return {{"name", "Level"}, {"components", {{{"type", "UIScript"}}}}}; }

hv::SceneObject& objectAt(TestWorld& w, const std::string& path) {
  hv::SceneObject* o = w->findPath(path);
  if (!o) throw std::runtime_error("no object at " + path);
  return *o;
}

// A body moved by the test: put somewhere and held there (no gravity, at rest).
void place(hv::SceneObject& o, glm::vec3 p) {
  o.transform().setPosition(p);
  if (auto* b = o.getComponent<hv::Body>()) {
    b->setVelocity({0, 0, 0});
    b->setAngularVelocity({0, 0, 0});
  }
}

// Whether the level controller was told, since the last look; forgets the report.
bool reported(TestWorld& w, const char* dialog) {
  UIScript* ui = UIScript::instance();
  if (!ui) return false;
  const bool pending = w->isInvoking(*ui, dialog);
  w->cancelInvoke(*ui, dialog);
  return pending;
}

// ---------------------------------------------------------------- the parking bay

constexpr glm::vec3 kBay{0, 1.5f, 0};
constexpr glm::vec3 kOutside{0, 1.5f, -30};

// The bay with its panel and bar, and one or more vehicles far outside, each a
// body carrying one collider object (named and tagged as given).
struct Visitor {
  std::string name;
  std::string colliderName;
  std::string colliderTag;
  std::string bodyTag;
};

std::string bayScene(float parkTime, const std::vector<Visitor>& visitors) {
  json objects = json::array();
  objects.push_back(controller());
  json bar = {{"name", "Bar"}, {"components", {{{"type", "Image"}, {"filled", true}, {"fillAmount", 0.0}}}}};
  json panel = {{"name", "ParkPanel"}, {"active", false}, {"children", {bar}}};
  objects.push_back({{"name", "Canvas"}, {"children", {panel}}});
  objects.push_back({{"name", "Bay"}, {"tag", "parkingg"}, {"position", at(kBay)}, {"components", {
    box({6, 3, 8}, true),
    {{"type", "Parking"}, {"parkingBar", "Canvas/ParkPanel/Bar"}, {"parkTime", parkTime}}}}});
  float x = 0;
  for (const Visitor& v : visitors) {
    json part = {{"name", v.colliderName}, {"components", {box({2, 1, 3})}}};
    if (!v.colliderTag.empty()) part["tag"] = v.colliderTag;
    json body = {{"name", v.name}, {"position", at(kOutside + glm::vec3(x, 0, 0))},
                 {"components", {{{"type", "Body"}, {"useGravity", false}}}}, {"children", {part}}};
    if (!v.bodyTag.empty()) body["tag"] = v.bodyTag;
    objects.push_back(body);
    x += 10;
  }
  return json{{"objects", objects}}.dump();
}

struct Bay {
  explicit Bay(TestWorld& w) : w(w) {}
  Parking& parking() { return *objectAt(w, "Bay").getComponent<Parking>(); }
  bool panelShown() { return objectAt(w, "Canvas/ParkPanel").activeSelf(); }
  float fill() { return objectAt(w, "Canvas/ParkPanel/Bar").getComponent<hv::Image>()->fillAmount(); }
  // Moves a vehicle in or out and steps until the physics has seen it.
  void move(const std::string& name, bool inside, float dx = 0.0f) {
    place(objectAt(w, name), (inside ? kBay : kOutside) + glm::vec3(dx, 0, 0));
    w.stepFrames(2);
  }
  TestWorld& w;
};

TEST(ParkingBay, LeavingPausesTheTimeAndComingBackGoesOnFromThere) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(bayScene(5.0f, {{"Tractor", "Body(Clone)", "", "Player"}})));
  Bay bay(w);
  EXPECT_FALSE(bay.panelShown());

  bay.move("Tractor", true);
  EXPECT_TRUE(bay.panelShown());
  EXPECT_TRUE(bay.parking().parkFlag);
  w.stepSeconds(3.0 - 2.0 / 60.0);
  EXPECT_NEAR(bay.parking().time, 3.0f, 0.05f);
  EXPECT_NEAR(bay.fill(), 0.6f, 0.01f);

  bay.move("Tractor", false);
  EXPECT_FALSE(bay.panelShown());
  EXPECT_FALSE(bay.parking().parkFlag);
  const float kept = bay.parking().time;
  w.stepSeconds(2.0);
  EXPECT_EQ(bay.parking().time, kept);  // paused outside

  bay.move("Tractor", true);
  EXPECT_TRUE(bay.panelShown());
  EXPECT_NEAR(bay.fill(), 0.6f, 0.02f);  // shown again where it stopped
  EXPECT_FALSE(reported(w, "Dia_Success"));
  w.stepSeconds(1.85);
  EXPECT_FALSE(reported(w, "Dia_Success"));
  w.stepSeconds(0.2);  // two seconds inside in all
  EXPECT_TRUE(reported(w, "Dia_Success"));
  EXPECT_TRUE(bay.parking().lvlCompleteFlag);

  // Reported once: further stays, and a new visit, change nothing.
  w.stepSeconds(1.0);
  bay.move("Tractor", false);
  bay.move("Tractor", true);
  w.stepSeconds(0.5);
  EXPECT_FALSE(reported(w, "Dia_Success"));
  EXPECT_GE(bay.fill(), 1.0f);
}

TEST(ParkingBay, OnlyTheChassisCopyOrAPlayerTaggedColliderCountsAsTheVehicle) {
  struct Case {
    const char* what;
    Visitor visitor;
    bool counts;
  };
  const Case cases[] = {
      {"the vehicle package's chassis copy", {"Car", "Body(Clone)", "", ""}, true},
      {"a collider tagged Player", {"Car", "Cab", "Player", ""}, true},
      {"a trolley under a Player-tagged body", {"Car", "Trolley", "", "Player"}, false},
      {"a cargo item", {"Crate", "Crate", "TransportItem", ""}, false},
      {"a near miss of the name", {"Car", "Body", "", ""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld w;
    ASSERT_TRUE(w.loadText(bayScene(0.5f, {c.visitor})));
    Bay bay(w);
    hv::LogCapture log;
    bay.move(c.visitor.name, true);
    // Every entry is written down, name then tag, vehicle or not.
    const auto lines = log.lines();
    auto name = std::find_if(lines.begin(), lines.end(), [&](auto& l) { return l.text == c.visitor.colliderName; });
    ASSERT_NE(name, lines.end());
    ASSERT_NE(name + 1, lines.end());
    EXPECT_EQ((name + 1)->text, c.visitor.colliderTag.empty() ? "Untagged" : c.visitor.colliderTag);

    EXPECT_EQ(bay.panelShown(), c.counts);
    w.stepSeconds(1.0);
    EXPECT_EQ(bay.parking().time > 0.9f, c.counts);
    EXPECT_EQ(reported(w, "Dia_Success"), c.counts);
    // Leaving: only the vehicle hides the panel; a panel shown stays otherwise.
    bay.parking().parkFlag = true;
    bay.move(c.visitor.name, false);
    EXPECT_EQ(bay.parking().parkFlag, !c.counts);
  }
}

TEST(ParkingBay, WithOneOfTwoVehicleCollidersStillInsideTheTimeRunsBehindAHiddenPanel) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(bayScene(4.0f, {{"Front", "Body(Clone)", "", ""}, {"Rear", "Cab", "Player", ""}})));
  Bay bay(w);
  bay.move("Front", true);
  bay.move("Rear", true, 1.0f);
  w.stepSeconds(1.0);
  ASSERT_TRUE(bay.panelShown());

  bay.move("Front", false);
  EXPECT_FALSE(bay.panelShown());
  const float before = bay.parking().time;
  w.stepSeconds(1.0);
  EXPECT_TRUE(bay.parking().parkFlag);  // the rear one's stay set it again
  EXPECT_GT(bay.parking().time, before + 0.9f);
  EXPECT_FALSE(bay.panelShown());
  EXPECT_FALSE(reported(w, "Dia_Success"));
  w.stepSeconds(2.0);  // past the four seconds
  EXPECT_TRUE(reported(w, "Dia_Success"));
}

TEST(ParkingBay, NoParkTimeWinsAtTheFirstStepInsideWithTheBarFull) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(bayScene(0.0f, {{"Tractor", "Body(Clone)", "", ""}})));
  Bay bay(w);
  place(objectAt(w, "Tractor"), kBay);
  for (int i = 0; i < 6 && !bay.parking().lvlCompleteFlag; ++i) w.stepFrames(1);
  EXPECT_TRUE(bay.parking().lvlCompleteFlag);
  EXPECT_TRUE(reported(w, "Dia_Success"));
  EXPECT_FLOAT_EQ(bay.fill(), 1.0f);
}

// ---------------------------------------------------------------- coupling

// Two tractors with the coupling layout; the selected one (1) has a hitch at its
// rear. A waiting trolley's attach trigger and a decoy trigger stand aside until
// moved onto the hitch.
std::string couplingScene() {
  auto tractor = [](int t) {
    const std::string path = "Tractors/Tractor" + std::to_string(t);
    json children = {
        {{"name", "Driver"}},
        {{"name", "Body(Clone)"}, {"components", {box({1.8f, 1, 3.6f})}}},
        {{"name", "Wheels"}},
        {{"name", "Implement"}},
        {{"name", "Coupler"}, {"active", false}},
        {{"name", "Trolley"}, {"active", false}, {"position", at({0, 0, -4.2f})}, {"components", {
          {{"type", "Body"}, {"mass", 400.0}, {"isKinematic", true}},
          box({2, 1, 3}),
          {{"type", "HingeJoint"}, {"connectedBody", path}, {"anchor", at({0, 0, 2})}}}}},
        {{"name", "Loads"}, {"active", false}},
        {{"name", "Hitch"}, {"position", at({0, 0, -2.1f})},
         {"components", {box({0.4f, 0.4f, 0.4f}, true), {{"type", "TrailerAttachScr"}}}}},
    };
    return json{{"name", "Tractor" + std::to_string(t)}, {"tag", "Player"},
                {"position", at({t * 20.0f, 0.5f, 0})},
                {"components", {{{"type", "Body"}, {"mass", 1800.0}, {"freezeRotation", true}}}},
                {"children", children}};
  };
  json objects = {
      controller(),
      {{"name", "Ground"}, {"tag", "ground"}, {"position", at({0, -0.5f, 0})}, {"components", {box({400, 1, 400})}}},
      {{"name", "Tractors"}, {"children", {tractor(0), tractor(1)}}},
      {{"name", "Farmer"}, {"components", {{{"type", "TractorEntry"},
                                            {"tractorArr", {"Tractors/Tractor0", "Tractors/Tractor1"}}}}}},
      {{"name", "WaitingTrolley"}, {"position", at({60, 0.5f, 0})}, {"components", {box({2, 1, 3})}},
       {"children", {{{"name", "Attach"}, {"tag", "AttachTrigger"}, {"position", at({0, 0, 2})},
                      {"components", {box({1, 1, 1}, true)}}}}}},
      {{"name", "Decoy"}, {"tag", "CheckPoint"}, {"position", at({-60, 0.5f, 0})},
       {"components", {box({1, 1, 1}, true)}}},
  };
  return json{{"objects", objects}}.dump();
}

TEST(Coupling, TheHitchHoldsTheTractorHalfASecondThenLetsItPullTheTrolley) {
  TestWorld w;
  w->prefs().setInt(harvona::keys::kSelectedVehicle, 1);
  ASSERT_TRUE(w.loadText(couplingScene()));
  hv::SceneObject& tractor = objectAt(w, "Tractors/Tractor1");
  hv::SceneObject& other = objectAt(w, "Tractors/Tractor0");
  hv::SceneObject& trolley = objectAt(w, "Tractors/Tractor1/Trolley");
  hv::SceneObject& hitch = objectAt(w, "Tractors/Tractor1/Hitch");
  hv::Body& body = *tractor.getComponent<hv::Body>();
  auto& attach = *hitch.getComponent<TrailerAttachScr>();
  w.stepSeconds(0.5);  // settled on the ground
  const glm::vec3 hitchAt = hitch.transform().position();

  // Any other trigger at the hitch: nothing.
  objectAt(w, "Decoy").transform().setPosition(hitchAt);
  w.stepFrames(3);
  for (int i : {4, 5, 6}) EXPECT_FALSE(tractor.child(i)->activeSelf()) << i;
  EXPECT_FALSE(body.isKinematic());
  objectAt(w, "Decoy").transform().setPosition({-60, 0.5f, 0});

  // The waiting trolley's attach trigger reaches the hitch.
  objectAt(w, "WaitingTrolley").transform().setPosition(hitchAt - glm::vec3(0, 0, 2));
  w.stepFrames(2);
  for (int i : {4, 5, 6}) EXPECT_TRUE(tractor.child(i)->activeSelf()) << i;
  EXPECT_FALSE(trolley.getComponent<hv::Body>()->isKinematic());
  EXPECT_TRUE(body.isKinematic());
  EXPECT_FALSE(objectAt(w, "WaitingTrolley").activeSelf());
  EXPECT_TRUE(w->isInvoking(attach, "Func"));
  for (int i : {4, 5, 6}) EXPECT_FALSE(other.child(i)->activeSelf()) << "unselected tractor, child " << i;

  w.stepSeconds(0.45);
  EXPECT_TRUE(body.isKinematic());  // held
  EXPECT_TRUE(hitch.activeSelf());
  w.stepSeconds(0.1);
  EXPECT_FALSE(body.isKinematic());  // free
  EXPECT_FALSE(hitch.activeSelf());   // no second coupling

  // Driving off: the trolley comes along on its joint, not rigidly.
  auto* joint = trolley.getComponent<hv::HingeJoint>();
  EXPECT_TRUE(joint->connected());
  const float startZ = trolley.transform().position().z;
  for (int i = 0; i < 120; ++i) {
    body.setVelocity({0, body.velocity().y, 4});
    w.stepFrames(1);
  }
  EXPECT_TRUE(joint->connected());
  EXPECT_NEAR(trolley.transform().position().z - startZ, 8.0f, 0.5f);
  const glm::vec3 gap = trolley.transform().transformPoint({0, 0, 2}) - tractor.transform().transformPoint({0, 0, -2.2f});
  EXPECT_LT(glm::length(gap), 0.05f);
}

TEST(Coupling, FuncReadsTheSelectedTractorAgain) {
  TestWorld w;
  w->prefs().setInt(harvona::keys::kSelectedVehicle, 1);
  ASSERT_TRUE(w.loadText(couplingScene()));
  w.stepFrames(2);
  objectAt(w, "Tractors/Tractor0").getComponent<hv::Body>()->setKinematic(true);
  objectAt(w, "Tractors/Tractor1").getComponent<hv::Body>()->setKinematic(true);
  w->prefs().setInt(harvona::keys::kSelectedVehicle, 0);
  objectAt(w, "Tractors/Tractor1/Hitch").getComponent<TrailerAttachScr>()->Func();
  EXPECT_FALSE(objectAt(w, "Tractors/Tractor0").getComponent<hv::Body>()->isKinematic());
  EXPECT_TRUE(objectAt(w, "Tractors/Tractor1").getComponent<hv::Body>()->isKinematic());
  EXPECT_FALSE(objectAt(w, "Tractors/Tractor1/Hitch").activeSelf());
}

// ---------------------------------------------------------------- cargo on the ground

// Surfaces side by side (static, with LevelFail) and one box far above.
std::string cargoScene(const std::vector<std::string>& surfaceTags, const std::string& itemTag) {
  json objects = json::array();
  objects.push_back(controller());
  for (size_t i = 0; i < surfaceTags.size(); ++i)
    objects.push_back({{"name", "Surface" + std::to_string(i)}, {"tag", surfaceTags[i]},
                       {"position", at({i * 10.0f, -0.5f, 0})},
                       {"components", {box({8, 1, 8}), {{"type", "LevelFail"}, {"count", 5}}}}});
  objects.push_back({{"name", "Box"}, {"tag", itemTag}, {"position", at({0, 50, 0})},
                     {"components", {{{"type", "Body"}, {"mass", 10.0}}, box({0.6f, 0.6f, 0.6f})}}});
  return json{{"objects", objects}}.dump();
}

// Lays the box down just above a surface, level, and lets it come to rest there.
void drop(TestWorld& w, int surface) {
  hv::SceneObject& item = objectAt(w, "Box");
  item.transform().setRotation(glm::quat(1, 0, 0, 0));
  place(item, {surface * 10.0f, 0.45f, 0});
  w.stepSeconds(0.4);
}

LevelFail& surface(TestWorld& w, int i) { return *objectAt(w, "Surface" + std::to_string(i)).getComponent<LevelFail>(); }

TEST(CargoContacts, TheEighthLandingOnAGroundSurfaceFailsTheLevel) {
  for (const char* tag : {"ground", "road", "offroad_area", "mountains"}) {
    SCOPED_TRACE(tag);
    TestWorld w;
    ASSERT_TRUE(w.loadText(cargoScene({tag}, "TransportItem")));
    EXPECT_EQ(surface(w, 0).count, 0);  // zero from creation, whatever the scene said
    hv::LogCapture log;
    // One box landing again and again: contacts are counted, not items.
    for (int landing = 1; landing <= 7; ++landing) {
      drop(w, 0);
      EXPECT_EQ(surface(w, 0).count, landing);
      EXPECT_FALSE(reported(w, "Dia_Failed")) << "landing " << landing;
    }
    drop(w, 0);
    EXPECT_EQ(surface(w, 0).count, 0);
    EXPECT_TRUE(reported(w, "Dia_Failed"));
    size_t items = 0;
    for (auto& l : log.lines()) items += l.text == "Item";
    EXPECT_EQ(items, 8u);
    // The count wraps and runs again.
    for (int landing = 1; landing <= 8; ++landing) drop(w, 0);
    EXPECT_TRUE(reported(w, "Dia_Failed"));
  }
}

TEST(CargoContacts, EachSurfaceCountsItsOwnContacts) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(cargoScene({"ground", "road"}, "TransportItem")));
  for (int i = 0; i < 4; ++i) {
    drop(w, 0);
    drop(w, 1);
  }
  EXPECT_EQ(surface(w, 0).count, 4);
  EXPECT_EQ(surface(w, 1).count, 4);
  EXPECT_FALSE(reported(w, "Dia_Failed"));  // eight in all, but four on each
  for (int i = 0; i < 4; ++i) drop(w, 1);
  EXPECT_EQ(surface(w, 1).count, 0);
  EXPECT_TRUE(reported(w, "Dia_Failed"));
}

TEST(CargoContacts, OtherSurfacesAndOtherBodiesAreNotCounted) {
  struct Case {
    const char* surfaceTag;
    const char* itemTag;
  };
  for (const Case& c : {Case{"Untagged", "TransportItem"}, Case{"parkingg", "TransportItem"},
                        Case{"ground", "Player"}, Case{"ground", "Untagged"}}) {
    SCOPED_TRACE(std::string(c.itemTag) + " on " + c.surfaceTag);
    TestWorld w;
    ASSERT_TRUE(w.loadText(cargoScene({c.surfaceTag}, c.itemTag)));
    for (int i = 0; i < 8; ++i) drop(w, 0);
    EXPECT_EQ(surface(w, 0).count, 0);
    EXPECT_FALSE(reported(w, "Dia_Failed"));
  }
}

// ---------------------------------------------------------------- obstacles

// A rock with destroy_me, and a body (its collider on a child, as the vehicle's
// chassis copy is) driven into it along x.
std::string obstacleScene(const std::string& bodyTag) {
  json objects = {
      controller(),
      {{"name", "Rock"}, {"position", at({0, 1, 0})}, {"components", {box({2, 2, 2}), {{"type", "destroy_me"}}}}},
      {{"name", "Car"}, {"tag", bodyTag}, {"position", at({-6, 1, 0})},
       {"components", {{{"type", "Body"}, {"useGravity", false}, {"freezeRotation", true}}}},
       {"children", {{{"name", "Body(Clone)"}, {"components", {box({2, 1, 3})}}}}}},
  };
  return json{{"objects", objects}}.dump();
}

void ram(TestWorld& w) {
  hv::SceneObject& car = objectAt(w, "Car");
  place(car, {-6, 1, 0});
  w.stepFrames(2);
  car.getComponent<hv::Body>()->setVelocity({8, 0, 0});
  w.stepSeconds(1.0);
}

TEST(Obstacles, ThePlayerHittingAnObstacleFailsTheLevelEveryTime) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(obstacleScene("Player")));
  for (int hit = 1; hit <= 3; ++hit) {
    ram(w);
    EXPECT_TRUE(reported(w, "Dia_Failed")) << "hit " << hit;
  }
}

TEST(Obstacles, OtherBodiesHitItFreely) {
  for (const char* tag : {"TransportItem", "Untagged"}) {
    SCOPED_TRACE(tag);
    TestWorld w;
    ASSERT_TRUE(w.loadText(obstacleScene(tag)));
    ram(w);
    EXPECT_LT(objectAt(w, "Car").transform().position().x, -1.9f);  // it did meet the rock
    EXPECT_FALSE(reported(w, "Dia_Failed"));
  }
}

}  // namespace
