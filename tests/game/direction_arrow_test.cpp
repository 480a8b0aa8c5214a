// The direction arrow: which route it follows, where it points, where and when it
// places markers, and what it does when the level content is incomplete.
#include <gtest/gtest.h>

#include <optional>

#include <glm/gtc/epsilon.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "game/level/checkpoints.h"
#include "game/level/direction_arrow.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"
#include "support/test_world.h"

using harvona::DirectionArrow;
using harvona::forReSpawn;
using harvona::General;
using nlohmann::json;
using testing_support::TestWorld;

namespace {

// Every component must differ by less than eps, so the tolerance is a box and not a distance.
// Angles get no wrap-around: 359.99 and 0 count as far apart.
bool near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) { return glm::all(glm::epsilonEqual(a, b, eps)); }

json vec(glm::vec3 v) { return json::array({v.x, v.y, v.z}); }

// The defaults describe a complete scene that the arrow can follow. Each test changes only the
// field it is about, so a new field needs a default that keeps the scene complete.
struct RouteScene {
  int env = 0;
  int level = 0;
  bool chain = true;
  // An empty value leaves the parking object out of the scene altogether, which is how the
  // NoParkingBay case is made.
  std::optional<glm::vec3> parking = glm::vec3(100, 0, 100);
  // Every destination holder gets this route; C0, C1, ... in order.
  std::vector<glm::vec3> route = {{0, 0, 30}, {40, 0, 10}, {0, 0, 8}};
  int offRoadHolders = 15;
  int cityHolders = 10;
};

constexpr glm::vec3 kArrowPos{0, 2, 0};
constexpr glm::vec3 kArrowEuler{0, 10, 0};

// Builds the scene as JSON text. The arrow refers to its holders and its marker by path, so the
// names given here and the paths in the arrow's fields must stay in step.
std::string routeSceneText(const RouteScene& o) {
  json objects = json::array();
  if (o.chain)
    objects.push_back({{"name", "Tractor"},
                       {"tag", "Player"},
                       {"components", json::array({{{"type", "forReSpawn"}, {"empty", "Anchor"}}})}});
  objects.push_back({{"name", "Anchor"}});
  json holders = json::array(), offRoad = json::array(), city = json::array();
  // Works in two ways at once: it appends the holder object to holders and returns the path for
  // the arrow's list. Both loops below must therefore run before holders is copied into the Routes
  // object.
  auto holder = [&](const std::string& name) {
    json children = json::array();
    // Each checkpoint gets its own heading, 20, 40 and 60 degrees for C0 to C2. None equals the
    // arrow's own 10, so a marker that took the wrong rotation is noticed.
    for (size_t i = 0; i < o.route.size(); ++i)
      children.push_back({{"name", "C" + std::to_string(i)},
                          {"tag", "CheckPoint"},
                          {"position", vec(o.route[i])},
                          {"rotation", vec({0, 20.0f * static_cast<float>(i + 1), 0})},
                          {"components", json::array({{{"type", "BoxCollider"}, {"isTrigger", true}}})}});
    holders.push_back({{"name", name}, {"children", children}});
    return "Routes/" + name;
  };
  // The position in each list is what selects a holder. OffRoad14 has to be entry 14, and City0
  // has to be entry 0 of the second list.
  for (int i = 0; i < o.offRoadHolders; ++i) offRoad.push_back(holder("OffRoad" + std::to_string(i)));
  for (int i = 0; i < o.cityHolders; ++i) city.push_back(holder("City" + std::to_string(i)));
  objects.push_back({{"name", "Routes"}, {"children", holders}});
  if (o.parking) objects.push_back({{"name", "Parking"}, {"tag", "parkingg"}, {"position", vec(*o.parking)}});
  // The marker template waits under an inactive holder; its copies are active.
  objects.push_back({{"name", "Templates"},
                     {"active", false},
                     {"children", json::array({{{"name", "Marker"},
                                                {"tag", "yellowicon"},
                                                {"components", json::array({{{"type", "forRemoveArrow"}},
                                                                            {{"type", "BoxCollider"},
                                                                             {"isTrigger", true}}})}}})}});
  objects.push_back({{"name", "Arrow"},
                     {"position", vec(kArrowPos)},
                     {"rotation", vec(kArrowEuler)},
                     {"components", json::array({{{"type", "DirectionArrow"},
                                                  {"finalDest_OffRoad", offRoad},
                                                  {"finalDest_City", city},
                                                  {"arrowIcon", "Templates/Marker"}},
                                                 {{"type", "DrawGimzo"}, {"size", 2.5}, {"colors", {1, 0, 0, 1}}}})}});
  return json{{"objects", objects}}.dump();
}

class ArrowTest : public ::testing::Test {
protected:
  // CurrentLevel is static and outlives the world. Resetting it in the destructor also covers
  // tests that end early on a failed ASSERT.
  ~ArrowTest() override { General::CurrentLevel = 0; }

  // The mode and the level have to be set before the text is loaded. The target is already chosen
  // when loading returns, as TheDestinationHolderFollowsModeAndLevel reads it without stepping a
  // frame.
  bool load(const RouteScene& o) {
    w.world().prefs().setInt(harvona::keys::kEnv, o.env);
    General::CurrentLevel = o.level;
    return w.loadText(routeSceneText(o));
  }
  DirectionArrow& arrow() { return *w->findPath("Arrow")->getComponent<DirectionArrow>(); }
  hv::SceneObject* checkpoint(int i, const std::string& holder = "OffRoad0") {
    return w->findPath("Routes/" + holder + "/C" + std::to_string(i));
  }
  // Calls the chain's trigger handler directly with the checkpoint's collider, so no tractor has
  // to move and checkpoints can be passed in any order. The scene must have a chain.
  void pass(int i) {
    forReSpawn::instance()->onTriggerEnter(*checkpoint(i)->getComponent<hv::Collider>());
  }
  // Only active roots count. The template is left out because it sits below Templates, which is
  // inactive. The result keeps the order of the roots, and the tests rely on a newer marker coming
  // later in it.
  std::vector<hv::SceneObject*> markers() {
    std::vector<hv::SceneObject*> out;
    for (hv::SceneObject* r : w->roots())
      if (r->name() == "Marker" && r->activeInHierarchy()) out.push_back(r);
    return out;
  }
  // Compares the arrow's forward axis with the unit vector from its authored position to p. For C0
  // at (0, 0, 30) the difference is (0, -2, 30), so forward is about (0, -0.067, 0.998): the arrow
  // also pitches down. p must not equal kArrowPos, which has no direction to normalize.
  bool pointsAt(glm::vec3 p) {
    return near(w->findPath("Arrow")->transform().forward(), glm::normalize(p - kArrowPos));
  }

  TestWorld w;
};

// The flag once is what keeps the arrow to one marker per checkpoint: false after loading, true
// after the placing frame. The ten further frames would show a marker placed again on each of
// them.
TEST_F(ArrowTest, TheFirstFramePlacesOneMarkerAtTheFirstCheckpoint) {
  ASSERT_TRUE(load({}));
  ASSERT_EQ(DirectionArrow::instance(), &arrow());
  EXPECT_FALSE(arrow().once);
  w.stepFrames(1);
  hv::SceneObject* c0 = checkpoint(0);
  EXPECT_TRUE(pointsAt(c0->transform().position()));
  EXPECT_EQ(arrow().icon.get(), c0);
  EXPECT_TRUE(arrow().once);
  auto placed = markers();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_TRUE(near(placed[0]->transform().position(), c0->transform().position()));
  EXPECT_TRUE(near(placed[0]->transform().eulerAngles(), c0->transform().eulerAngles(), 1e-2f));
  EXPECT_EQ(placed[0]->tag(), "yellowicon");
  w.stepFrames(10);
  EXPECT_EQ(markers().size(), 1u);
}

// The chain counts passes and does not look at which checkpoint was passed. The index goes 0, 1, 2
// while the checkpoints are driven through as C2, then C0.
TEST_F(ArrowTest, OutOfOrderCheckpointsAdvanceTheIndexNotTheNearest) {
  ASSERT_TRUE(load({}));
  w.stepFrames(1);
  // C2 first: the index becomes 1, so the arrow turns to C1 although C0, nearer,
  // was never passed.
  pass(2);
  // Passing a checkpoint clears once straight away, before any frame runs. That is what lets the
  // next frame place a marker at the new target.
  EXPECT_FALSE(arrow().once);
  w.stepFrames(1);
  EXPECT_TRUE(pointsAt(checkpoint(1)->transform().position()));
  auto placed = markers();
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_TRUE(near(placed[1]->transform().position(), checkpoint(1)->transform().position()));
  // C0 is the second pass, so the index becomes 2 and the arrow turns to C2, although that one was
  // driven through first. The two earlier markers stay, since nothing here touches them.
  pass(0);
  w.stepFrames(1);
  EXPECT_TRUE(pointsAt(checkpoint(2)->transform().position()));
  EXPECT_EQ(arrow().icon.get(), checkpoint(2));
  EXPECT_EQ(markers().size(), 3u);
}

struct ParkingCase {
  const char* name;
  float offset;  // between the parking bay and the route's next checkpoint
  bool placesMarker;
};
void PrintTo(const ParkingCase& c, std::ostream* os) { *os << c.name; }

class ArrowAtParking : public ArrowTest, public ::testing::WithParamInterface<ParkingCase> {};

TEST_P(ArrowAtParking, NoMarkerWhereTheParkingBayIs) {
  const ParkingCase& c = GetParam();
  RouteScene o;
  // The bay is at x 0 and the offset is added along x, so 5e-6 survives the float addition
  // unchanged. Added to a coordinate such as 30 it would be rounded.
  o.parking = glm::vec3(0, 0, 30);
  o.route[0] = *o.parking + glm::vec3(c.offset, 0, 0);
  ASSERT_TRUE(load(o));
  // Several frames, because a suppressed marker must stay suppressed: once remains false, so
  // placing is considered again on later frames.
  w.stepFrames(5);
  EXPECT_TRUE(pointsAt(o.route[0]));
  EXPECT_EQ(markers().size(), c.placesMarker ? 1u : 0u);
  EXPECT_EQ(arrow().once, c.placesMarker);
}

INSTANTIATE_TEST_SUITE_P(Offsets, ArrowAtParking,
                         ::testing::Values(ParkingCase{"SamePlace", 0.0f, false},
                                           ParkingCase{"WithinTheSlack", 5e-6f, false},  // squared 2.5e-11
                                           ParkingCase{"AMillimetreOff", 1e-3f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// In mode 0 the level itself is the index into the off-road list. In modes 1 and 2 the city index
// is the level minus 15, so level 20 gives City5. The rows include the last entry of each list, 14
// and 9.
struct TargetCase {
  int env, level;
  const char* holder;
};

TEST_F(ArrowTest, TheDestinationHolderFollowsModeAndLevel) {
  const TargetCase cases[] = {{0, 0, "OffRoad0"}, {0, 14, "OffRoad14"}, {1, 15, "City0"},
                              {1, 24, "City9"},   {2, 20, "City5"}};
  for (const auto& c : cases) {
    // Each row needs its own world, because the target is picked while the scene loads.
    TestWorld fresh;
    fresh->prefs().setInt(harvona::keys::kEnv, c.env);
    General::CurrentLevel = c.level;
    RouteScene o;
    o.route = {{0, 0, 5}};
    ASSERT_TRUE(fresh.loadText(routeSceneText(o)));
    auto* a = fresh->findPath("Arrow")->getComponent<DirectionArrow>();
    EXPECT_EQ(a->target.get(), fresh->findPath(std::string("Routes/") + c.holder)) << c.level;
  }
  // The authoring-only marker loads its fields and nothing else.
  ASSERT_TRUE(load({}));
  auto* gizmo = w->findPath("Arrow")->getComponent<harvona::DrawGimzo>();
  ASSERT_NE(gizmo, nullptr);
  EXPECT_FLOAT_EQ(gizmo->size, 2.5f);
  EXPECT_EQ(gizmo->colors, glm::vec4(1, 0, 0, 1));
}

// Content the arrow cannot follow: it places nothing, warns once, and the game goes on.
struct GapCase {
  const char* name;
  RouteScene scene;
  int routeIndex;     // set on the chain before the first frame
  bool stillTurns;    // the arrow can still point at the next checkpoint
};
// Makes a failing case print its name where GoogleTest would otherwise dump the bytes of the
// struct.
void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

class ArrowWithGaps : public ArrowTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(ArrowWithGaps, PlacesNothingAndWarnsOnce) {
  const GapCase& c = GetParam();
  ASSERT_TRUE(load(c.scene));
  // The index can only be set after loading, which creates the chain, and must be set before the
  // first frame, in which the arrow would act on it. One case has no chain at all, hence the test
  // for null.
  if (auto* chain = forReSpawn::instance()) chain->arrowCount = c.routeIndex;
  // The capture starts after loading, so only warnings from the stepped frames count. Thirty
  // frames would give thirty warnings if the arrow complained on each.
  hv::LogCapture log;
  w.stepFrames(30);
  EXPECT_TRUE(markers().empty());
  EXPECT_FALSE(arrow().once);
  int arrowWarnings = 0;
  for (const auto& text : log.warnings()) arrowWarnings += text.find("direction arrow") != std::string::npos;
  EXPECT_EQ(arrowWarnings, 1);
  const hv::Transform& t = w->findPath("Arrow")->transform();
  // Without a parking bay the next checkpoint is still known, so the arrow must turn to it. In the
  // other cases there is nothing to point at and the authored rotation has to survive.
  if (c.stillTurns)
    EXPECT_TRUE(pointsAt(c.scene.route[0]));
  else
    EXPECT_TRUE(near(t.eulerAngles(), kArrowEuler, 1e-2f));
}

// Lets a single changed field be written inline in the table below. It takes a plain function
// pointer, so the lambdas passed to it cannot capture.
RouteScene without(void (*change)(RouteScene&)) {
  RouteScene o;
  change(o);
  return o;
}

// The default route has children 0 to 2, so route index 3 is the first one past the end.
INSTANTIATE_TEST_SUITE_P(
    Content, ArrowWithGaps,
    ::testing::Values(GapCase{"RouteIndexPastTheLastChild", {}, 3, false},
                      GapCase{"NoParkingBay", without([](RouteScene& o) { o.parking.reset(); }), 0, true},
                      GapCase{"NoCheckpointChain", without([](RouteScene& o) { o.chain = false; }), 0, false},
                      GapCase{"NoHolderForTheLevel", without([](RouteScene& o) {
                                o.env = 0;
                                o.level = 14;
                                // Level 14 asks for entry 14 of a list that holds only entries 0
                                // to 9.
                                o.offRoadHolders = 10;
                              }),
                              0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// One frame is stepped after destroy before instance() is expected to be empty. Passing C0
// afterwards shows that the chain does its own counting with no arrow to inform.
TEST_F(ArrowTest, InstanceReadsEmptyOnceTheArrowIsGone) {
  ASSERT_TRUE(load({}));
  w->destroy(*w->findPath("Arrow"));
  w.stepFrames(1);
  EXPECT_EQ(DirectionArrow::instance(), nullptr);
  // The chain goes on without it.
  pass(0);
  EXPECT_EQ(forReSpawn::instance()->arrowCount, 1);
}

}  // namespace
