// The radar: where an icon sits, how it fades and when it hides; the two map
// modes; the icons' life with their markers; the controller lookup's errors.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/ui/ui_rect.h"
#include "game/level/minimap/minimap.h"
#include "game/shell/pref_keys.h"
#include "support/test_world.h"

using harvona::MapCanvasController;
using harvona::MapMarker;
using nlohmann::json;
using testing_support::TestWorld;

namespace {

// The inner map is 200 units across: radius 100.
constexpr float kRadius = 100.0f;
// The side of an icon whose marker gives no markerSize. marked() sets none, so the expected
// positions rest on the component's default being this value.
constexpr float kIcon = 6.5f;
// The furthest an icon's centre may go with its edge still inside the map: 100 - 3.25 = 96.75.
// Expected positions are fractions of this, not of the full radius.
constexpr float kRim = kRadius - 0.5f * kIcon;

json vec(glm::vec3 v) { return json::array({v.x, v.y, v.z}); }

// By default both distances are 10, so there is no fading band: an object is either inside the
// radar or hidden. Tests that need a band raise maxRadarDistance.
struct Settings {
  bool hideOutOfRadius = true;
  bool useOpacity = true;
  float radarDistance = 10.0f;
  float maxRadarDistance = 10.0f;
  bool rotateMap = false;
  float scale = 1.0f;
};

// The root is 200 units wide, and InnerMap and Markers stretch over it with full anchors and no
// size of their own, which gives the radius of 100. The arrow is a sibling of InnerMap, not a
// child, so turning the map does not turn the arrow with it.
json radar(const Settings& s, const std::string& name = "Radar") {
  json inner = {{"name", "InnerMap"},
                {"components", json::array({{{"type", "UiRect"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}},
                                             {"sizeDelta", {0, 0}}},
                                            {{"type", "InnerMap"}},
                                            {{"type", "RoundMask"}}})},
                {"children", json::array({{{"name", "Markers"},
                                           {"components", json::array({{{"type", "UiRect"},
                                                                        {"anchorMin", {0, 0}},
                                                                        {"anchorMax", {1, 1}},
                                                                        {"sizeDelta", {0, 0}}},
                                                                       {{"type", "MarkerGroup"}}})}}})}};
  json arrow = {{"name", "Arrow"},
                {"components", json::array({{{"type", "UiRect"}, {"sizeDelta", {12, 12}}},
                                            {{"type", "Image"}},
                                            {{"type", "MapArrow"}}})}};
  return {{"name", name},
          {"components", json::array({{{"type", "UiRect"}, {"sizeDelta", {200, 200}}},
                                      {{"type", "MapCanvasController"},
                                       {"vehicles", {"Tractor0", "Tractor1"}},
                                       {"hideOutOfRadius", s.hideOutOfRadius},
                                       {"useOpacity", s.useOpacity},
                                       {"radarDistance", s.radarDistance},
                                       {"maxRadarDistance", s.maxRadarDistance},
                                       {"rotateMap", s.rotateMap},
                                       {"scale", s.scale}}})},
          {"children", json::array({inner, arrow})}};
}

json marked(const std::string& name, glm::vec3 at, const std::string& sprite = "sprites/radar_checkpoint") {
  json marker = {{"type", "MapMarker"}};
  // An empty sprite leaves the key out altogether, which is how the content fault test gets a
  // marker without one.
  if (!sprite.empty()) marker["markerSprite"] = sprite;
  return {{"name", name}, {"position", vec(at)}, {"components", json::array({marker})}};
}

// Tests fill this by position, as in {settings, controllers, yaw, things}, so the order of the
// first four fields matters.
struct Scene {
  Settings settings;
  int controllers = 1;
  float tractorYaw = 0.0f;  // the chosen tractor, Tractor1
  std::vector<json> things;
  bool thingsFirst = false;  // the marked objects ahead of the radar in the scene
};

// Tractor1 has no position and stands at the origin, so a thing's position is also its offset from
// the player. Tractor0 is put far off on purpose: seen from (50, 50), a thing at (9.9, 0) is about
// 64 units away, so a radar following the wrong tractor would hide it.
std::string sceneText(const Scene& s) {
  json canvasKids = json::array();
  for (int i = 0; i < s.controllers; ++i) canvasKids.push_back(radar(s.settings, "Radar" + std::to_string(i)));
  json objects = json::array({
      {{"name", "Canvas"}, {"components", json::array({{{"type", "Canvas"}}, {{"type", "UiRect"}}})},
       {"children", canvasKids}},
      {{"name", "Tractor0"}, {"position", vec({50, 0, 50})}},
      {{"name", "Tractor1"}, {"rotation", vec({0, s.tractorYaw, 0})}},
  });
  // Inserting at the front puts the things ahead of the canvas, and several of them would end up
  // in reverse order.
  for (const json& t : s.things) objects.insert(s.thingsFirst ? objects.begin() : objects.end(), t);
  return json{{"objects", objects}}.dump();
}

class Minimap : public ::testing::Test {
protected:
  bool load(const Scene& s) {
    // Index 1 in the controller's vehicles is Tractor1. It is set before loading, so the choice is
    // already there whenever the scene's components read it.
    w->prefs().setInt(harvona::keys::kSelectedVehicle, 1);
    return w.loadText(sceneText(s));
  }
  // The accessors from here on dereference what they find without a check, so a test must have
  // loaded a scene holding the object first, and the icon ones also need the marker's image to
  // exist.
  MapCanvasController& map() { return *w->findPath("Canvas/Radar0")->getComponent<MapCanvasController>(); }
  MapMarker& marker(const std::string& name = "Thing") { return *w->findPath(name)->getComponent<MapMarker>(); }
  hv::UiRect& iconRect(const std::string& name = "Thing") {
    return *marker(name).MarkerImage()->object().getComponent<hv::UiRect>();
  }
  // The position within the map, before any turn of the map is applied; screenDirection() gives
  // the one after it.
  glm::vec2 iconAt(const std::string& name = "Thing") { return iconRect(name).anchoredPosition; }
  float opacity(const std::string& name = "Thing") { return marker(name).MarkerImage()->color[3]; }
  void moveTo(glm::vec3 p, const std::string& name = "Thing") { w->findPath(name)->transform().setPosition(p); }
  // What the screen shows: the rotations of the object and all above it.
  static float onScreenRotation(const hv::UiRect& r) { return r.rotation + harvona::rotationOfParents(r.object()); }
  // The direction from the map's centre in which the icon is drawn.
  glm::vec2 screenDirection(const std::string& name = "Thing") {
    hv::UiRect& r = iconRect(name);
    // Turns the icon's position counter-clockwise by the rotation of its parents. With the map at
    // 90 degrees, an icon at (48.375, 0) comes out at (0, 48.375): right becomes up.
    const float a = glm::radians(harvona::rotationOfParents(r.object()));
    const glm::vec2 p = r.anchoredPosition;
    return {p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a)};
  }

  TestWorld w;
};

// One row of the placement table. For a hidden icon the position and opacity are not compared, so
// those rows leave them empty.
struct Placement {
  const char* what;
  Settings settings;
  glm::vec3 at;
  bool shown;
  glm::vec2 icon;
  float opacity;
};

TEST_F(Minimap, TheRadarStepPlacesFadesAndHides) {
  // Between 10 and 20 units an icon stays on the rim and fades linearly: at 15 the opacity is (20
  // - 15) / (20 - 10) = 0.5. At 19 the same sum gives 0.1, which is raised to the minimum of 0.3.
  // Past 20 the icon hides.
  Settings band;
  band.hideOutOfRadius = false;
  band.maxRadarDistance = 20.0f;
  Settings plainBand = band;
  plainBand.useOpacity = false;
  Settings doubled;
  // The scale stretches the distance the radar covers: 10 * 2 = 20 units, so a thing at 15 sits at
  // 0.75 of the rim.
  doubled.scale = 2.0f;
  // World x goes to the right and world z goes up; y is ignored. The row at (6, 40, 8) is exactly
  // 10 units away on the ground, so it also shows that the limit itself still counts as inside.
  const Placement cases[] = {
      {"9.9 east: right, 99 % of the rim", {}, {9.9f, 0, 0}, true, {0.99f * kRim, 0}, 1.0f},
      {"5 north: straight up, half way", {}, {0, 0, 5}, true, {0, 0.5f * kRim}, 1.0f},
      {"west and south", {}, {-3, 0, -4}, true, {-0.3f * kRim, -0.4f * kRim}, 1.0f},
      {"height does not count", {}, {6, 40, 8}, true, {0.6f * kRim, 0.8f * kRim}, 1.0f},
      {"directly above: the centre", {}, {0, 7, 0}, true, {0, 0}, 1.0f},
      {"10.1: hidden", {}, {10.1f, 0, 0}, false, {}, 0},
      {"band 15: rim, half faded", band, {15, 0, 0}, true, {kRim, 0}, 0.5f},
      {"band 19: rim, raised to the minimum", band, {0, 0, 19}, true, {0, kRim}, 0.3f},
      {"band 21: hidden", band, {21, 0, 0}, false, {}, 0},
      {"no fading 15: rim, opaque", plainBand, {15, 0, 0}, true, {kRim, 0}, 1.0f},
      {"no fading 19: rim, opaque", plainBand, {0, 0, -19}, true, {0, -kRim}, 1.0f},
      {"scale 2: 15 is inside", doubled, {15, 0, 0}, true, {0.75f * kRim, 0}, 1.0f},
  };
  for (const Placement& c : cases) {
    SCOPED_TRACE(c.what);
    // The scene is loaded anew for each row, so no icon, fade or hidden state carries over from
    // the row before.
    ASSERT_TRUE(load({c.settings, 1, 0.0f, {marked("Thing", c.at)}}));
    w.stepFrames(2);
    EXPECT_FLOAT_EQ(map().innerMapRadius, kRadius);
    EXPECT_EQ(marker().isVisible(), c.shown);
    // A hidden icon has no position or opacity worth comparing.
    if (!c.shown) continue;
    EXPECT_NEAR(iconAt().x, c.icon.x, 1e-3f);
    EXPECT_NEAR(iconAt().y, c.icon.y, 1e-3f);
    EXPECT_NEAR(opacity(), c.opacity, 1e-5f);
  }
}

TEST_F(Minimap, AnIconComesBackWhenItsObjectReturnsOrIsSwitchedOnAgain) {
  // Just outside the range of 10, so the icon starts hidden and the move to 9 has to bring it
  // back.
  ASSERT_TRUE(load({{}, 1, 0.0f, {marked("Thing", {10.1f, 0, 0})}}));
  w.stepFrames(1);
  EXPECT_FALSE(marker().isVisible());
  moveTo({9.0f, 0, 0});
  w.stepFrames(1);
  EXPECT_TRUE(marker().isVisible());
  EXPECT_NEAR(iconAt().x, 0.9f * kRim, 1e-3f);

  // This is the marker's own switch; the scene object stays active. Switching off the whole object
  // is tried separately below.
  marker().isActive = false;
  w.stepFrames(1);
  EXPECT_FALSE(marker().isVisible());
  marker().isActive = true;
  w.stepFrames(1);
  EXPECT_TRUE(marker().isVisible());

  // A hidden object leaves no icon behind.
  w->findPath("Thing")->setActive(false);
  // The object is inactive during this frame, yet its icon lives under the radar and not under the
  // object, so it has to be hidden separately. findPath() is relied on to reach inactive objects
  // too.
  w.stepFrames(1);
  EXPECT_FALSE(marker().isVisible());
  w->findPath("Thing")->setActive(true);
  w.stepFrames(1);
  EXPECT_TRUE(marker().isVisible());
}

TEST_F(Minimap, TheIconIsMadeUnderTheMarkerGroupAsTheMarkerSays) {
  json big = marked("Thing", {1, 0, 0}, "sprites/radar_parking");
  // marked() builds a single component, so index 0 is the MapMarker.
  big["components"][0]["markerSize"] = 12.0;
  ASSERT_TRUE(load({{}, 1, 0.0f, {big}}));
  w.stepFrames(1);
  EXPECT_EQ(map().playerTransform.get(), w->findPath("Tractor1")) << "the tractor chosen in the garage";
  hv::Image* image = marker().MarkerImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->object().name(), "Marker");
  EXPECT_EQ(image->object().parent(), w->findPath("Canvas/Radar0/InnerMap/Markers"));
  EXPECT_EQ(image->sprite, "sprites/radar_parking");
  EXPECT_EQ(iconRect().sizeDelta, glm::vec2(12.0f));
  EXPECT_FALSE(image->raycastTarget);
  // A larger icon has a shorter way to the rim: 100 - 6 = 94, and at 1 of 10 units the icon sits
  // at 9.4.
  EXPECT_NEAR(iconAt().x, 0.1f * (kRadius - 6.0f), 1e-3f);
  EXPECT_EQ(image->color, glm::vec4(1.0f));
}

TEST_F(Minimap, NorthUpTurnsTheArrowRotateModeTurnsTheMap) {
  // Facing east (heading 90).
  ASSERT_TRUE(load({{}, 1, 90.0f, {marked("Thing", {5, 0, 0})}}));
  w.stepFrames(2);
  // Headings count clockwise from north, while UI rotations count counter-clockwise. That is why a
  // heading of 90 turns the arrow by -90 here, and turns the map by +90 in the other mode.
  EXPECT_NEAR(map().playerHeading(), 90.0f, 1e-3f);
  hv::UiRect& arrow = *w->findPath("Canvas/Radar0/Arrow")->getComponent<hv::UiRect>();
  // Clockwise a quarter: the arrow, drawn pointing up, points right.
  EXPECT_NEAR(onScreenRotation(arrow), -90.0f, 1e-3f);
  EXPECT_NEAR(onScreenRotation(*map().mapRect), 0.0f, 1e-3f);
  // With north up the map is not turned, so the direction on the screen is the icon's plain
  // position: 5 of 10 units, 48.375 to the right.
  EXPECT_NEAR(screenDirection().x, 0.5f * kRim, 1e-3f);
  EXPECT_NEAR(screenDirection().y, 0.0f, 1e-3f);

  Settings turning;
  turning.rotateMap = true;
  // Loading again replaces the scene, so the arrow reference from the first half must not be used
  // from here on; it is looked up anew below.
  ASSERT_TRUE(load({turning, 1, 90.0f, {marked("Thing", {5, 0, 0})}}));
  w.stepFrames(2);
  EXPECT_NEAR(map().mapRect->rotation, 90.0f, 1e-3f);
  hv::UiRect& turnedArrow = *w->findPath("Canvas/Radar0/Arrow")->getComponent<hv::UiRect>();
  EXPECT_NEAR(onScreenRotation(turnedArrow), 0.0f, 1e-3f);
  // The marker to the east shows straight above the centre, and stands upright.
  EXPECT_NEAR(screenDirection().x, 0.0f, 1e-3f);
  EXPECT_NEAR(screenDirection().y, 0.5f * kRim, 1e-3f);
  // The sum of the icon's own rotation and its parents': with the map at 90 the icon must turn
  // itself by -90 to stay upright.
  EXPECT_NEAR(onScreenRotation(iconRect()), 0.0f, 1e-3f);

  // The tractor turns on: the map follows in the same frame.
  w->findPath("Tractor1")->transform().setEulerAngles({0, 180, 0});
  // One frame only: a map that lagged a frame behind the tractor would still be at 90 degrees
  // here.
  w.stepFrames(1);
  // A half turn may be stored as 180 or -180, and both look the same, so the sign is dropped.
  EXPECT_NEAR(std::abs(map().mapRect->rotation), 180.0f, 1e-3f);
  EXPECT_NEAR(screenDirection().x, -0.5f * kRim, 1e-3f) << "east, with the tractor facing south, is to its left";
  EXPECT_NEAR(screenDirection().y, 0.0f, 1e-3f);
}

// An icon wider than the map has no room to move: it sits in the centre rather
// than on the side away from what it marks.
TEST_F(Minimap, AnIconWiderThanTheMapStaysInTheCentre) {
  json thing = marked("Thing", {5, 0, 0});
  // 240 units wide, so the way to the rim would be 100 - 120 = -20. Without a floor at zero, a
  // thing 5 units east would be drawn at -10, to the west.
  thing["components"][0]["markerSize"] = 2.0f * kRadius + 40.0f;
  ASSERT_TRUE(load({{}, 1, 0.0f, {thing}}));
  w.stepFrames(2);
  ASSERT_TRUE(marker().isVisible());
  EXPECT_EQ(iconAt(), glm::vec2(0.0f));
}

// A marker made before the radar in the scene still finds it.
TEST_F(Minimap, AMarkerAheadOfTheRadarInTheSceneIsPlacedAsAnyOther) {
  Scene s{{}, 1, 0.0f, {marked("Thing", {9.9f, 0, 0})}};
  s.thingsFirst = true;
  ASSERT_TRUE(load(s));
  // Guards the test itself: if the thing were not the first root, the order this test is about
  // would not be tried at all.
  ASSERT_EQ(w->currentScene()->roots.front()->name(), "Thing");
  w.stepFrames(2);
  // Checked before marker() dereferences it, because a marker that finds no controller has its
  // object destroyed.
  ASSERT_TRUE(w->findPath("Thing"));
  ASSERT_TRUE(marker().MarkerImage());
  EXPECT_TRUE(marker().isVisible());
  EXPECT_NEAR(iconAt().x, 0.99f * kRim, 1e-3f);
  EXPECT_NEAR(iconAt().y, 0.0f, 1e-3f);
}

TEST_F(Minimap, ADestroyedMarkerTakesItsIconAlong) {
  ASSERT_TRUE(load({{}, 1, 0.0f, {marked("Thing", {1, 0, 0})}}));
  w.stepFrames(1);
  // Held as a Ref, which turns false once the object is destroyed; a plain pointer would dangle
  // and could not be tested.
  hv::Ref<hv::SceneObject> icon = &marker().MarkerImage()->object();
  w->destroy(*w->findPath("Thing"));
  w.stepFrames(2);
  EXPECT_FALSE(icon);
  // The group has to be empty as well, so no other child is left behind in the icon's place.
  EXPECT_EQ(w->findPath("Canvas/Radar0/InnerMap/Markers")->childCount(), 0);
}

TEST_F(Minimap, WithoutExactlyOneControllerEveryMarkedObjectGoes) {
  struct Case {
    int controllers;
    const char* error;
  };
  // With two controllers neither is chosen: the lookup gives null just as it does with none, and
  // only the logged text tells the cases apart.
  for (const Case& c : {Case{2, "You have more than one MapCanvasController in the scene."},
                        Case{0, "No MapCanvasController in the scene. The map must be added to the user-interface "
                                "canvas."}}) {
    SCOPED_TRACE(c.controllers);
    // Made before the load, so errors logged while loading are caught, and made anew per case, so
    // the text of the first case cannot satisfy the second.
    hv::LogCapture log;
    ASSERT_TRUE(load({{}, c.controllers, 0.0f, {marked("A", {1, 0, 0}), marked("B", {2, 0, 0})}}));
    w.stepFrames(2);
    EXPECT_FALSE(w->findPath("A"));
    EXPECT_FALSE(w->findPath("B"));
    EXPECT_TRUE(w->findPath("Tractor1")) << "only the marked objects go";
    const auto errors = log.errors();
    // Compares whole entries, so the logged text must match to the character.
    EXPECT_NE(std::find(errors.begin(), errors.end(), c.error), errors.end());
    EXPECT_EQ(MapCanvasController::Instance(w.world()), nullptr);
  }
}

TEST_F(Minimap, TheLookupCachesItsControllerAndLooksAgainInTheNextScene) {
  ASSERT_TRUE(load({{}, 1, 0.0f, {}}));
  // Asked before any frame has run: the lookup must already work straight after loading.
  MapCanvasController* first = MapCanvasController::Instance(w.world());
  ASSERT_EQ(first, &map());
  // This load ends the first scene, so `first` must not be dereferenced any more.
  ASSERT_TRUE(load({{}, 1, 0.0f, {}}));
  w.stepFrames(1);
  MapCanvasController* second = MapCanvasController::Instance(w.world());
  ASSERT_TRUE(second);
  // Compared with the controller of the new scene and not against `first`, since a new object may
  // be given the address of the old one.
  EXPECT_EQ(second, &map());
}

TEST_F(Minimap, ContentFaultsAreLoggedWithTheirTexts) {
  hv::LogCapture log;
  // A radar with three faults in one scene: no InnerMap child, hence no marker group, and an arrow
  // without an Image. The marker without a sprite is added below. It is named Radar0 like the
  // usual one.
  json bare = {{"name", "Radar0"},
               {"components", json::array({{{"type", "UiRect"}}, {{"type", "MapCanvasController"},
                                                                  {"vehicles", {"Tractor0", "Tractor1"}}}})},
               {"children", json::array({{{"name", "Arrow"}, {"components", json::array({{{"type", "MapArrow"}}})}}})}};
  json objects = json::array({{{"name", "Canvas"},
                               {"components", json::array({{{"type", "Canvas"}}, {{"type", "UiRect"}}})},
                               {"children", json::array({bare})}},
                              {{"name", "Tractor0"}},
                              {{"name", "Tractor1"}},
                              marked("Thing", {1, 0, 0}, "")});
  // This test builds its own scene and goes past load(), so it has to choose the tractor itself.
  w->prefs().setInt(harvona::keys::kSelectedVehicle, 1);
  ASSERT_TRUE(w.loadText(json{{"objects", objects}}.dump()));
  w.stepFrames(3);
  // These are matched as whole entries, so the leading space in the last text and the spelling
  // "MerkerGroup" are part of what is checked.
  for (const char* text : {"InnerMap component is missing from children",
                           "MerkerGroup component is missing. It must be a child of InnerMap",
                           " Please, specify the marker sprite."}) {
    const auto errors = log.errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), text), errors.end()) << text;
  }
  EXPECT_TRUE(log.contains("The MapArrow script must be attached to an image."));
  // The map is unusable but nothing breaks; the marker stays, with no icon.
  EXPECT_TRUE(w->findPath("Thing"));
  // Only marker() may be used here: iconRect() and opacity() would dereference the missing image.
  EXPECT_FALSE(marker().MarkerImage());
}

}  // namespace
