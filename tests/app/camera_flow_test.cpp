// The driving views played through the real executable: the HUD's camera button
// and the C key cycle chase, cab and high views, a drag on the scene turns the
// chase view and it eases back, the choice outlives the run, and the button
// shows clear of every other driving control.
#include <array>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "support/driver_test.h"

using nlohmann::json;

namespace {

constexpr double kPi = 3.14159265358979;
const char* kCamera = "DriveCamera";
const char* kSwitch = "DriveCanvas/ViewSwitch";
const int kTractor = 1;  // a cab with a roof over the driver
const std::string kTractorPath = "Tractors/Tractor" + std::to_string(kTractor);

struct Local {
  double x, y, z;  // right, up, forward of the tractor
};

class CameraFlow : public testing_support::DriverTest {
protected:
  void SetUp() override {
    DriverTest::SetUp();
    launch();
  }
  void seated() {
    startLevel(0, kTractor);
    ASSERT_TRUE(walkUntilDoorButton("W", true));
    click("Canvas/DoorButton");
    ASSERT_TRUE(stepUntil([&] { return !active("Canvas/DimPanel"); }, 3.0));
    confirmObjective(8.0);
    step(1.5);  // settled, the chase view closed in
  }
  // The camera in the tractor's frame, by its heading.
  Local cameraFromTractor() {
    const json cam = position(kCamera), at = position(kTractorPath);
    const double yaw = get(kTractorPath, "Transform", "rotation")[1].get<double>() * kPi / 180.0;
    const double dx = cam[0].get<double>() - at[0].get<double>(), dz = cam[2].get<double>() - at[2].get<double>();
    return {dx * std::cos(yaw) - dz * std::sin(yaw), cam[1].get<double>() - at[1].get<double>(),
            dx * std::sin(yaw) + dz * std::cos(yaw)};
  }
  int view() { return get(kCamera, "DrivingCamera", "view"); }
  void tapSwitch() {
    const json where = send({{"cmd", "drawn"}, {"path", kSwitch}});
    const json hit = send({{"cmd", "tap"}, {"x", where["x"]}, {"y", where["y"]}});
    ASSERT_EQ(hit["handler"], kSwitch);
    step(0.1);
  }
  void pressC() {
    send({{"cmd", "key"}, {"key", "C"}});
    step(0.1);
  }
};

TEST_F(CameraFlow, TheButtonAndTheKeyCycleChaseCabHighAndTheChoiceOutlivesTheRun) {
  seated();
  Local c = cameraFromTractor();
  ASSERT_EQ(view(), 0);
  EXPECT_NEAR(c.x, 0.0, 0.3);
  EXPECT_NEAR(c.z, -9.5, 0.5) << "behind";
  EXPECT_NEAR(c.y, 3.8, 0.3);

  tapSwitch();
  EXPECT_EQ(view(), 1);
  c = cameraFromTractor();
  const json eye = get(kTractorPath + "/CabView", "Transform", "localPosition");
  EXPECT_NEAR(c.x, 0.0, 0.05);
  EXPECT_NEAR(c.y, eye[1].get<double>(), 0.1) << "at the driver's eyes";
  EXPECT_NEAR(c.z, eye[2].get<double>(), 0.1);
  EXPECT_EQ(pref("CameraView"), 1);

  pressC();
  EXPECT_EQ(view(), 2);
  c = cameraFromTractor();
  EXPECT_GT(c.y, 15.0) << "high above";
  EXPECT_LT(c.z, -10.0) << "and behind";
  EXPECT_EQ(pref("CameraView"), 2);

  tapSwitch();
  EXPECT_EQ(view(), 0);
  tapSwitch();
  ASSERT_EQ(view(), 1);

  // The next run starts in the cab.
  launch();
  seated();
  EXPECT_EQ(view(), 1);
  c = cameraFromTractor();
  EXPECT_NEAR(c.y, eye[1].get<double>(), 0.1);
  EXPECT_NEAR(c.z, eye[2].get<double>(), 0.1);
}

TEST_F(CameraFlow, ADragOnTheSceneTurnsTheChaseViewWhichEasesBackBehind) {
  seated();
  const json screen = send({{"cmd", "where"}, {"path", kSwitch}})["screen"];
  const double w = screen[0], h = screen[1];
  // The middle of the scene is open: the press reaches the drag area, not a button.
  const json hit = send({{"cmd", "drag"}, {"x", w * 0.4}, {"y", h * 0.5}, {"toX", w * 0.7}, {"toY", h * 0.5}});
  EXPECT_EQ(hit["handler"], "DriveCanvas/ViewDrag");
  const double turned = get(kCamera, "DrivingCamera", "orbit");
  EXPECT_NEAR(turned, 0.3 * 240, 1.0);
  step(0.1);
  Local c = cameraFromTractor();
  EXPECT_LT(c.x, -6.0) << "round to the tractor's left";
  EXPECT_NEAR(std::hypot(c.x, c.z), 9.5, 0.6) << "at the same distance";

  // Let go: it waits, then eases back behind the tractor.
  step(0.5);
  EXPECT_EQ(get(kCamera, "DrivingCamera", "orbit"), turned);
  ASSERT_TRUE(stepUntil([&] { return get(kCamera, "DrivingCamera", "orbit").get<double>() == 0.0; }, 10.0, 0.25));
  c = cameraFromTractor();
  EXPECT_NEAR(c.x, 0.0, 0.3);
  EXPECT_LT(c.z, -9.0);

  // A drag that starts on a pedal drives, not looks.
  const json pedal = send({{"cmd", "drawn"}, {"path", "DriveCanvas/Throttle"}});
  const json onPedal = send({{"cmd", "drag"}, {"x", pedal["x"]}, {"y", pedal["y"]}, {"toX", w * 0.3}, {"toY", pedal["y"]}});
  EXPECT_EQ(onPedal["handler"], "DriveCanvas/Throttle");
  EXPECT_EQ(get(kCamera, "DrivingCamera", "orbit"), 0.0);
}

TEST_F(CameraFlow, TheViewSwitchIsDrawnAndHitWhereDrawnClearOfTheOtherControls) {
  seated();
  const json drawn = send({{"cmd", "drawn"}, {"path", kSwitch}});
  EXPECT_GT(drawn["pixels"].get<int>(), 200);
  const json hit = send({{"cmd", "hit"}, {"x", drawn["x"]}, {"y", drawn["y"]}});
  EXPECT_EQ(hit["handler"], kSwitch);
  // The icon is drawn on the plate, so the button is more than one flat colour.
  EXPECT_TRUE(send({{"cmd", "drawn"}, {"path", std::string(kSwitch) + "/Icon"}})["ok"].get<bool>());

  auto box = [&](const std::string& path) {
    const json r = send({{"cmd", "where"}, {"path", path}});
    const double x = r["x"], y = r["y"], bw = r["width"], bh = r["height"];
    return std::array<double, 4>{x - bw / 2, y - bh / 2, x + bw / 2, y + bh / 2};
  };
  const auto mine = box(kSwitch);
  for (const char* other :
       {"DriveCanvas/Throttle", "DriveCanvas/Brake", "DriveCanvas/Handbrake", "DriveCanvas/GearLever",
        "DriveCanvas/SteerButtons/Left", "DriveCanvas/SteerButtons/Right", "DriveCanvas/SteeringWheel",
        "DriveCanvas/SteerSwitch", "Canvas/HUD/Radar", "Canvas/HUD/PauseButton", "Canvas/HUD/ResetButton1",
        "Canvas/HUD/FieldProgress"}) {
    const auto o = box(other);
    const bool apart = mine[2] <= o[0] || o[2] <= mine[0] || mine[3] <= o[1] || o[3] <= mine[1];
    EXPECT_TRUE(apart) << other;
  }
}

}  // namespace
