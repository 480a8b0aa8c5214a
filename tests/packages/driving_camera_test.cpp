// The driving camera's three views, the turn of its chase view under a drag and
// how it eases back, the view kept in the preferences, and the C key.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "car_rig.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"

namespace {

using namespace car_rig;
using hv::Key;
using hv::UiSystem;
using hv::vehicle::CameraDragArea;
using hv::vehicle::DrivingCamera;

const glm::vec3 kEye{0.0f, 1.5f, -0.9f};

// A tractor stand-in facing +x (so its frame differs from the world's), with the
// driver's eye as its child "CabView".
SceneObject& target(TestWorld& w) {
  SceneObject& t = w->createObject("Tractor");
  t.transform().setPosition({10, 1, 5});
  t.transform().setEulerAngles({0, 90, 0});
  SceneObject& eye = w->createObject("CabView", &t);
  eye.transform().setLocalPosition(kEye);
  return t;
}

// Where the camera is, in the target's own frame.
glm::vec3 local(const DrivingCamera& cam, const SceneObject& t) {
  return glm::vec3(glm::inverse(t.transform().localToWorld()) * glm::vec4(cam.transform().position(), 1.0f));
}

void expectNear(glm::vec3 got, glm::vec3 want, float tolerance, const std::string& what) {
  EXPECT_LT(glm::length(got - want), tolerance) << what << ": got (" << got.x << ", " << got.y << ", " << got.z
                                                << "), want (" << want.x << ", " << want.y << ", " << want.z << ")";
}

// The camera looks from where it is towards `point`.
void expectLooksAt(const DrivingCamera& cam, glm::vec3 point, const std::string& what) {
  const glm::vec3 look = glm::normalize(point - cam.transform().position());
  EXPECT_GT(glm::dot(cam.transform().forward(), look), 0.9999f) << what;
}

TEST_F(VehicleTest, EachPressOfTheViewSwitchCyclesChaseCabHighAndPlacesTheCamera) {
  SceneObject& t = target(w);
  DrivingCamera& cam = driveCamera(w, &t);
  const glm::vec3 at = t.transform().position(), ahead = t.transform().forward();
  ASSERT_EQ(cam.currentView(), DrivingCamera::Chase);
  expectNear(local(cam, t), {0, cam.height, -cam.distance}, 1e-3f, "chase");

  struct Case {
    DrivingCamera::View view;
    glm::vec3 spot;  // in the target's frame
  };
  const Case cases[] = {
      {DrivingCamera::Cab, kEye},
      {DrivingCamera::High, {0, cam.highHeight, -cam.highDistance}},
      {DrivingCamera::Chase, {0, cam.height, -cam.distance}},
  };
  for (const Case& c : cases) {
    cam.NextView();
    const std::string name = "view " + std::to_string(c.view);
    EXPECT_EQ(cam.currentView(), c.view) << name;
    expectNear(local(cam, t), c.spot, 1e-3f, name);
    // Stays put while the target stands: every view's spot is its resting one.
    steps(w, 30);
    expectNear(local(cam, t), c.spot, 1e-3f, name + " after a while");
  }
  // What each view looks at, checked once more in each.
  expectLooksAt(cam, at + glm::vec3(0, cam.lookHeight, 0), "chase");
  cam.NextView();
  const float down = glm::radians(cam.cabLookDown);
  EXPECT_NEAR(glm::dot(cam.transform().forward(), ahead), std::cos(down), 1e-3f);
  EXPECT_NEAR(cam.transform().forward().y, -std::sin(down), 1e-3f);
  cam.NextView();
  expectLooksAt(cam, at + ahead * cam.highLookAhead, "high");
}

TEST_F(VehicleTest, TheCabViewRidesRigidlyAtTheDriversEyeOrTheOffsetWithoutOne) {
  SceneObject& t = target(w);
  DrivingCamera& cam = driveCamera(w, &t);
  cam.setView(DrivingCamera::Cab);
  // Jumps with the target in one frame, where the chase view would ease after it.
  t.transform().setPosition({-20, 3, 40});
  t.transform().setEulerAngles({0, -30, 0});
  steps(w, 1);
  expectNear(local(cam, t), kEye, 1e-3f, "at the eye");

  cam.cabPoint = "NoSuchChild";
  steps(w, 1);
  expectNear(local(cam, t), cam.cabOffset, 1e-3f, "at the offset");
}

TEST_F(VehicleTest, TheViewIsKeptInItsPreferenceAndABadOneReadsAsTheChaseView) {
  SceneObject& t = target(w);
  DrivingCamera& cam = driveCamera(w, &t);
  cam.viewPref = "TestCameraView";
  cam.NextView();
  cam.NextView();
  EXPECT_EQ(w->prefs().getInt("TestCameraView"), DrivingCamera::High);

  // A camera that becomes active later (the next level's) starts in the saved view.
  auto enabledWithPref = [&](int stored) {
    EXPECT_TRUE(w->prefs().setInt("TestCameraView", stored));
    auto o = std::make_unique<SceneObject>("NextLevelCam");
    o->setActive(false);
    auto& c = o->addComponent<DrivingCamera>();
    c.target = &t;
    c.viewPref = "TestCameraView";
    SceneObject& adopted = w->adopt(std::move(o));
    adopted.setActive(true);
    return adopted.getComponent<DrivingCamera>();
  };
  DrivingCamera* next = enabledWithPref(DrivingCamera::Cab);
  EXPECT_EQ(next->view, DrivingCamera::Cab);
  expectNear(local(*next, t), kEye, 1e-3f, "saved cab");
  for (int bad : {-1, 3, 1000}) {
    DrivingCamera* c = enabledWithPref(bad);
    EXPECT_EQ(c->view, DrivingCamera::Chase) << bad;
    expectNear(local(*c, t), {0, c->height, -c->distance}, 1e-3f, "bad " + std::to_string(bad));
  }
  // A view field outside the views shows the chase view, and the switch goes on to the cab.
  cam.view = 9;
  EXPECT_EQ(cam.currentView(), DrivingCamera::Chase);
  cam.NextView();
  EXPECT_EQ(cam.view, DrivingCamera::Cab);
}

TEST_F(VehicleTest, TheTurnedChaseViewHoldsWhileHeldAndEasesBackBehindAfterTheHold) {
  SceneObject& t = target(w);
  DrivingCamera& cam = driveCamera(w, &t);
  const float d = cam.distance, h = cam.height;
  // Positive turns take the camera round to the target's left, at the same distance.
  cam.orbitBy(90.0f);
  steps(w, 1);
  expectNear(local(cam, t), {-d, h, 0}, 1e-2f, "a quarter turn");
  expectLooksAt(cam, t.transform().position() + glm::vec3(0, cam.lookHeight, 0), "turned");
  seconds(w, 3.0f);
  EXPECT_FLOAT_EQ(cam.orbit, 90.0f) << "held";

  cam.releaseOrbit();
  seconds(w, cam.orbitHold * 0.8f);
  EXPECT_FLOAT_EQ(cam.orbit, 90.0f) << "within the hold";
  seconds(w, cam.orbitHold * 0.2f + 0.5f);
  EXPECT_LT(cam.orbit, 90.0f);
  EXPECT_GT(cam.orbit, 0.0f) << "eases, not a jump";
  seconds(w, 4.0f);
  EXPECT_EQ(cam.orbit, 0.0f);
  expectNear(local(cam, t), {0, h, -d}, 1e-2f, "back behind");

  // Turns add up the short way round; what is not a number changes nothing.
  cam.orbitBy(150.0f);
  cam.orbitBy(60.0f);
  EXPECT_NEAR(cam.orbit, -150.0f, 1e-3f);
  cam.orbitBy(std::numeric_limits<float>::quiet_NaN());
  cam.orbitBy(std::numeric_limits<float>::infinity());
  EXPECT_NEAR(cam.orbit, -150.0f, 1e-3f);
  // Switching views straightens it; the cab and high views never turn.
  cam.NextView();
  EXPECT_EQ(cam.orbit, 0.0f);
  cam.orbitBy(45.0f);
  EXPECT_EQ(cam.orbit, 0.0f);
  steps(w, 1);
  expectNear(local(cam, t), kEye, 1e-3f, "cab unturned");
}

// The driving canvas's drag area behind a button, as the level lays them out.
struct DragRig {
  CameraDragArea* area = nullptr;
  SceneObject* button = nullptr;
};

DragRig dragRig(TestWorld& w) {
  SceneObject& canvas = w->createObject("DriveCanvas");
  canvas.addComponent<hv::Canvas>();
  auto full = [](SceneObject& o) {
    auto& r = o.addComponent<hv::UiRect>();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
  };
  full(canvas);
  SceneObject& drag = w->createObject("ViewDrag", &canvas);
  full(drag);
  DragRig rig;
  rig.area = &drag.addComponent<CameraDragArea>();
  SceneObject& button = w->createObject("Pedal", &canvas);
  auto& r = button.addComponent<hv::UiRect>();
  r.anchorMin = r.anchorMax = {1, 0};
  r.anchoredPosition = {-100, 100};
  r.sizeDelta = {150, 150};
  button.addComponent<hv::Image>();
  button.addComponent<hv::Button>();
  rig.button = &button;
  return rig;
}

TEST_F(VehicleTest, ADragOnTheSceneTurnsTheChaseViewButNotOneThatStartsOnAButton) {
  SceneObject& t = target(w);
  DrivingCamera& cam = driveCamera(w, &t);
  DragRig rig = dragRig(w);
  UiSystem& ui = UiSystem::of(w.world());
  const float width = ui.screen().x;
  const float perPixel = rig.area->degreesPerScreen / width;

  // Right by a quarter of the screen, in two moves, then back a little.
  ui.pointerDown({400, 360}, 0);
  EXPECT_TRUE(rig.area->dragging());
  ui.pointerMove({400 + width / 8, 360}, 0);
  ui.pointerMove({400 + width / 4, 380}, 0);
  EXPECT_NEAR(cam.orbit, perPixel * width / 4, 1e-3f);
  ui.pointerMove({400 + width / 4 - 32, 380}, 0);
  const float turned = perPixel * (width / 4 - 32);
  EXPECT_NEAR(cam.orbit, turned, 1e-3f);

  // A second finger (on the pedal or the scene) does not turn it too.
  ui.pointerDown({600, 300}, 1);
  ui.pointerMove({900, 300}, 1);
  ui.pointerUp({900, 300}, 1);
  EXPECT_NEAR(cam.orbit, turned, 1e-3f);
  seconds(w, cam.orbitHold + 1.0f);
  EXPECT_NEAR(cam.orbit, turned, 1e-3f) << "held while the first finger is down";

  ui.pointerUp({400 + width / 4 - 32, 380}, 0);
  EXPECT_FALSE(rig.area->dragging());
  seconds(w, cam.orbitHold + 4.0f);
  EXPECT_EQ(cam.orbit, 0.0f) << "eased back once let go";

  // A press on the pedal is the pedal's, whatever the finger does next.
  const glm::vec2 pedal{width - 100, 100};
  ASSERT_EQ(ui.hitTest(pedal).target, rig.button);
  ui.pointerDown(pedal, 0);
  ui.pointerMove(pedal - glm::vec2(400, 0), 0);
  ui.pointerUp(pedal - glm::vec2(400, 0), 0);
  EXPECT_EQ(cam.orbit, 0.0f);

  // One finger holds the pedal while another looks round.
  ui.pointerDown(pedal, 0);
  ui.pointerDown({400, 360}, 1);
  ui.pointerMove({400 + width / 8, 360}, 1);
  EXPECT_NEAR(cam.orbit, perPixel * width / 8, 1e-3f);
  EXPECT_EQ(ui.pressed(0), rig.button->getComponent<hv::Button>());
  ui.pointerUp({400 + width / 8, 360}, 1);
  ui.pointerUp(pedal, 0);
  seconds(w, cam.orbitHold + 4.0f);
  EXPECT_EQ(cam.orbit, 0.0f);

  // Hidden mid-drag (the farmer gets out), the area lets go and the view eases back.
  ui.pointerDown({400, 360}, 0);
  ui.pointerMove({600, 360}, 0);
  EXPECT_NE(cam.orbit, 0.0f);
  rig.area->object().parent()->setActive(false);
  EXPECT_FALSE(rig.area->dragging());
  seconds(w, cam.orbitHold + 4.0f);
  EXPECT_EQ(cam.orbit, 0.0f);
}

TEST_F(VehicleTest, TheCKeySwitchesTheViewExceptWhileTheGameStandsOrAnAdCoversIt) {
  SceneObject& t = target(w);
  DrivingCamera& cam = driveCamera(w, &t);
  auto pressC = [&] {
    w->input.tap(Key::C);
    steps(w, 2);
  };
  pressC();
  EXPECT_EQ(cam.currentView(), DrivingCamera::Cab);
  pressC();
  EXPECT_EQ(cam.currentView(), DrivingCamera::High);

  w->time.timeScale = 0.0f;
  pressC();
  EXPECT_EQ(cam.currentView(), DrivingCamera::High) << "paused";
  w->time.timeScale = 1.0f;
  w->input.setCovered(true);
  pressC();
  EXPECT_EQ(cam.currentView(), DrivingCamera::High) << "under an ad";
  w->input.setCovered(false);
  pressC();
  EXPECT_EQ(cam.currentView(), DrivingCamera::Chase);
}

}  // namespace
