// The radar while a level is played through the driver with held keys: the next
// checkpoint's icon lies in its direction from the tractor, pinned to the rim
// while far and inside once near, it is drawn there on the screen, and the arrow
// turns with the tractor.
//
// Screen places come from `where` (the layout): the icons' colours are too dark
// and faded for the `drawn` probe's two-tint test.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/driver_test.h"

using nlohmann::json;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kRadar = "Canvas/HUD/Radar";

// The angle between two directions in the plane, in degrees.
double angleBetween(double ax, double ay, double bx, double by) {
  double a = std::atan2(ay, ax) - std::atan2(by, bx);
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return std::abs(a) * 180.0 / kPi;
}

class RadarFlow : public testing_support::DriverTest {
protected:
  void SetUp() override {
    DriverTest::SetUp();
    launch();
  }
  // Walks in, gets in and confirms the objective, as a player would.
  void getIntoTheTractor() {
    ASSERT_TRUE(walkUntilDoorButton("W", true));
    // Past the level's 4-second freeze of the tractor, so getting in frees it.
    ASSERT_TRUE(stepUntil([&] { return get("Tractors/Tractor0", "Body", "isKinematic").get<bool>(); }, 5.0));
    click("Canvas/DoorButton");
    ASSERT_TRUE(stepUntil(
        [&] { return active("Canvas/Objective") && get("Canvas/Objective/Ok", "Button", "interactable").get<bool>(); },
        10.0, 0.1));
    click("Canvas/Objective/Ok");
  }
  // The icon of the direction arrow's marker at the next checkpoint.
  std::string nextIcon() {
    const json found = send({{"cmd", "find"}, {"name", "CheckpointMarker"}})["matches"];
    for (const json& m : found)
      if (m["activeInHierarchy"].get<bool>())
        return get(m["path"].get<std::string>() + "/RadarMarker", "MapMarker", "markerImage").get<std::string>();
    return {};
  }
};

// Level 0: one checkpoint 30 m ahead, then the field.
TEST_F(RadarFlow, TheNextCheckpointShowsInItsDirectionWhileDriving) {
  startLevel(0, 0);
  getIntoTheTractor();
  const json checkpoint = position("Destinations/OffRoad/Dest0/Point0");
  const double radius = get(kRadar, "MapCanvasController", "innerMapRadius").get<double>();
  const double near = get(kRadar, "MapCanvasController", "radarDistance").get<double>();

  struct Look {
    double distance, worldAngle, iconRadius, rim, screenAngle, arrowError;
  };
  auto look = [&]() {
    const std::string icon = nextIcon();
    // Where an icon at the radar distance sits: its outer edge on the inner rim.
    const double rim = radius - 0.5 * get(icon, "UiRect", "sizeDelta")[0].get<double>();
    EXPECT_FALSE(icon.empty()) << "no next-checkpoint marker";
    EXPECT_TRUE(active(icon)) << "the next checkpoint's icon shows";
    const json tractor = position("Tractors/Tractor0");
    const double dx = checkpoint[0].get<double>() - tractor[0].get<double>();
    const double dz = checkpoint[2].get<double>() - tractor[2].get<double>();
    const json at = get(icon, "UiRect", "anchoredPosition");
    const double ix = at[0].get<double>(), iy = at[1].get<double>();
    // On the screen (window pixels, y down) from the map's centre to the icon's.
    const json centre = send({{"cmd", "where"}, {"path", kRadar}});
    const json drawn = send({{"cmd", "where"}, {"path", icon}});
    const double sx = drawn["x"].get<double>() - centre["x"].get<double>();
    const double sy = centre["y"].get<double>() - drawn["y"].get<double>();
    // North up: the arrow turns clockwise by the heading.
    const double heading = get("Tractors/Tractor0", "Transform", "rotation")[1].get<double>();
    const double arrow = get(kRadar + std::string("/Arrow"), "UiRect", "rotation").get<double>();
    double arrowError = std::fmod(std::abs(arrow + heading), 360.0);
    arrowError = std::min(arrowError, 360.0 - arrowError);
    return Look{std::hypot(dx, dz), angleBetween(ix, iy, dx, dz), std::hypot(ix, iy), rim,
                angleBetween(sx, sy, dx, dz), arrowError};
  };

  // Off, with the next checkpoint far ahead: on the rim, straight ahead.
  hold("W", true);
  step(1.0);
  Look far = look();
  ASSERT_GT(far.distance, near);
  EXPECT_LT(far.worldAngle, 2.0);
  EXPECT_LT(far.screenAngle, 2.0);
  EXPECT_NEAR(far.iconRadius, far.rim, 0.01) << "pinned to the rim";
  EXPECT_LT(far.arrowError, 1.0);

  // A turn to the right: the checkpoint now lies to the tractor's left, and the
  // icon still points at it from the map's centre.
  hold("D", true);
  step(1.2);
  hold("D", false);
  Look turned = look();
  EXPECT_GT(std::remainder(get("Tractors/Tractor0", "Transform", "rotation")[1].get<double>(), 360.0), 10.0)
      << "turned right";
  EXPECT_LT(turned.worldAngle, 2.0);
  EXPECT_LT(turned.screenAngle, 2.0);
  EXPECT_LT(turned.arrowError, 1.0);

  // Steer back towards it and drive on until it is within the radar distance:
  // the icon moves in from the rim.
  hold("A", true);
  step(0.8);
  hold("A", false);
  ASSERT_TRUE(stepUntil([&] { return look().distance < 0.7 * near; }, 20.0, 0.1));
  hold("W", false);
  Look close = look();
  EXPECT_LT(close.worldAngle, 3.0);
  EXPECT_NEAR(close.iconRadius, close.distance / near * close.rim, 0.05);
}

// Level 4: two checkpoints, then the bay. A checkpoint passed beside its marker
// (the world marker stays where it was) no longer shows as the next one.
TEST_F(RadarFlow, OnlyTheNextCheckpointShowsAsNextOnceOneIsPassed) {
  startLevel(4, 0);
  getIntoTheTractor();
  // Through the first gate at its left end, clear of the marker at its middle.
  const json first = position("Destinations/OffRoad/Dest4/Point0");
  hold("W", true);
  ASSERT_TRUE(stepUntil([&] { return get("Tractors/Tractor0", "forReSpawn", "arrowCount").get<int>() == 1; }, 15.0));
  ASSERT_GT(std::abs(position("Tractors/Tractor0")[0].get<double>() - first[0].get<double>()), 3.0);
  step(1.0);
  hold("W", false);
  std::vector<std::string> stars;
  const json icons = send({{"cmd", "find"}, {"name", "Marker"}})["matches"];
  for (const json& m : icons) {
    const std::string icon = m["path"];
    if (m["activeInHierarchy"].get<bool>() && get(icon, "Image", "sprite") == "sprites/radar_next") stars.push_back(icon);
  }
  ASSERT_EQ(stars.size(), 1u) << "one star, at the next checkpoint";
  const json next = position("Destinations/OffRoad/Dest4/Point1");
  const json tractor = position("Tractors/Tractor0");
  const json at = get(stars[0], "UiRect", "anchoredPosition");
  EXPECT_LT(angleBetween(at[0].get<double>(), at[1].get<double>(), next[0].get<double>() - tractor[0].get<double>(),
                         next[2].get<double>() - tractor[2].get<double>()),
            3.0);
}

}  // namespace
