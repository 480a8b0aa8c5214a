// The on-screen wheel and stick under a dragging pointer, a gamepad driving the
// car and walking the farmer, and the engine's note following the speed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "car_rig.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "packages/character/third_person_character.h"
#include "packages/vehicle/engine_sound.h"

namespace {

using namespace car_rig;
using hv::Axis;
using hv::Key;
using hv::UiSystem;
using hv::character::ThirdPersonCharacter;
using hv::character::TouchStick;
using hv::vehicle::DrivingInput;
using hv::vehicle::EngineSound;
using hv::vehicle::SteeringWheel;

constexpr float kPi = 3.14159265f;

// A control on a full-screen canvas: a 300 x 300 rectangle centred at (370, 350)
// of the 1280 x 720 screen, with an image that takes the pointer.
template <class T>
T& onScreen(TestWorld& w) {
  SceneObject& canvas = w->createObject("Canvas");
  canvas.addComponent<hv::Canvas>();
  auto& full = canvas.addComponent<hv::UiRect>();
  full.anchorMin = {0, 0};
  full.anchorMax = {1, 1};
  full.sizeDelta = {0, 0};
  SceneObject& o = w->createObject("Control", &canvas);
  auto& rect = o.addComponent<hv::UiRect>();
  rect.anchorMin = rect.anchorMax = {0, 0};
  rect.anchoredPosition = {370, 350};
  rect.sizeDelta = {300, 300};
  o.addComponent<hv::Image>();
  return o.addComponent<T>();
}

const glm::vec2 kCentre{370, 350};

// A point at `degrees` (anticlockwise from +x) and `radius` about the centre.
glm::vec2 around(float degrees, float radius = 100.0f) {
  return kCentre + radius * glm::vec2(std::cos(degrees * kPi / 180), std::sin(degrees * kPi / 180));
}

TEST(SteeringWheelDrag, TurnsWithTheDragAngleAndCentresWhenLetGo) {
  struct Case {
    const char* name;
    std::vector<float> path;  // degrees the pointer passes through after going down at 90
    float expected;
  };
  // Full lock at 135 degrees of turn.
  for (const Case& c : {
           Case{"clockwise a quarter: right", {45, 0}, 90.0f / 135.0f},
           Case{"anticlockwise a quarter: left", {135, 180}, -90.0f / 135.0f},
           Case{"past the lock is full lock", {45, 0, -45, -90}, 1.0f},
           Case{"past the lock and back a little", {45, 0, -45, -90, -45}, 1.0f - 45.0f / 135.0f},
           Case{"across the left side, round past 180", {135, 180, 225}, -1.0f},
           Case{"there and back", {45, 0, 45, 90}, 0.0f},
       }) {
    TestWorld w;
    auto& wheel = onScreen<SteeringWheel>(w);
    UiSystem& ui = UiSystem::of(w.world());
    ui.pointerDown(around(90), 3);
    ASSERT_EQ(ui.pressed(3), &wheel) << c.name;
    for (float a : c.path) ui.pointerMove(around(a), 3);
    EXPECT_NEAR(wheel.value, c.expected, 1e-3f) << c.name;
    ui.pointerUp(around(c.path.back()), 3);
    EXPECT_EQ(wheel.value, 0.0f) << c.name;
  }
}

TEST(SteeringWheelDrag, KeepsToThePointerThatTookItAndIgnoresTheDeadCentre) {
  TestWorld w;
  auto& wheel = onScreen<SteeringWheel>(w);
  UiSystem& ui = UiSystem::of(w.world());
  ui.pointerDown(around(90), 1);
  ui.pointerMove(around(45), 1);
  const float held = wheel.value;
  EXPECT_GT(held, 0.3f);
  // A second finger on the wheel neither takes it nor lets it go.
  ui.pointerDown(around(180), 2);
  ui.pointerMove(around(270), 2);
  ui.pointerUp(around(270), 2);
  EXPECT_FLOAT_EQ(wheel.value, held);
  // Right over the centre the angle means nothing: no jump.
  ui.pointerMove(kCentre + glm::vec2(2, -1), 1);
  EXPECT_FLOAT_EQ(wheel.value, held);
  // Hidden under the finger, it lets go; the next press starts from the middle.
  wheel.object().setActive(false);
  EXPECT_EQ(wheel.value, 0.0f);
  wheel.object().setActive(true);
  ui.pointerUp(around(45), 1);
  ui.pointerDown(around(0), 1);
  EXPECT_EQ(wheel.value, 0.0f);
  ui.pointerMove(around(-30), 1);
  EXPECT_NEAR(wheel.value, 30.0f / 135.0f, 1e-3f);
}

TEST(TouchStickDrag, TheOffsetFromThePressOverTheRadiusWithinReach) {
  struct Case {
    glm::vec2 press, drag, expected;
  };
  // Radius 150: half the shorter side.
  for (const Case& c : {
           Case{kCentre, kCentre + glm::vec2(75, 0), {0.5f, 0}},
           Case{kCentre, kCentre + glm::vec2(0, -150), {0, -1}},
           Case{kCentre, kCentre + glm::vec2(600, 0), {1, 0}},  // held at the rim
           Case{kCentre, kCentre + glm::vec2(300, 300), {0.7071f, 0.7071f}},
           // From where it went down, not from the middle: no jump on the press.
           Case{kCentre + glm::vec2(100, 100), kCentre + glm::vec2(100, 130), {0, 0.2f}},
       }) {
    TestWorld w;
    auto& stick = onScreen<TouchStick>(w);
    UiSystem& ui = UiSystem::of(w.world());
    ui.pointerDown(c.press, 1);
    EXPECT_EQ(stick.value, glm::vec2(0.0f));
    ui.pointerMove(c.drag, 1);
    EXPECT_NEAR(stick.value.x, c.expected.x, 1e-3f) << c.drag.x << "," << c.drag.y;
    EXPECT_NEAR(stick.value.y, c.expected.y, 1e-3f) << c.drag.x << "," << c.drag.y;
    ui.pointerMove(c.drag, 2);  // another pointer's drag is not ours
    ui.pointerUp(c.drag + glm::vec2(500, 0), 1);  // let go anywhere
    EXPECT_EQ(stick.value, glm::vec2(0.0f));
  }
}

// ---------------------------------------------------------------- gamepad

INSTANTIATE_TEST_SUITE_P(
    Gamepad, DrivesOnlyTheDrivenCar,
    ::testing::Values(
        DriveCase{"stick_steers", [](TestWorld& w) { w->input.setAxis(Axis::SteerX, -0.6f); }, {0, 0, -0.6f, false}},
        DriveCase{"right_trigger_drives", [](TestWorld& w) { w->input.setAxis(Axis::Throttle, 0.8f); },
                  {0.8f, 0, 0, false}},
        DriveCase{"left_trigger_reverses", [](TestWorld& w) { w->input.setAxis(Axis::Brake, 0.5f); },
                  {-0.5f, 0, 0, false}},
        DriveCase{"both_triggers_cancel",
                  [](TestWorld& w) {
                    w->input.setAxis(Axis::Throttle, 1.0f);
                    w->input.setAxis(Axis::Brake, 1.0f);
                  },
                  {0, 0, 0, false}},
        DriveCase{"handbrake_button", [](TestWorld& w) { w->input.setAxis(Axis::Handbrake, 1.0f); },
                  {0, 0, 0, true}},
        DriveCase{"beyond_range_is_held", [](TestWorld& w) { w->input.setAxis(Axis::SteerX, 4.0f); },
                  {0, 0, 1, false}},
        // The strongest source per axis: the full key over the half stick.
        DriveCase{"keys_beat_a_lesser_stick",
                  [](TestWorld& w) {
                    w->input.setAxis(Axis::SteerX, -0.5f);
                    w->input.setAxis(Axis::Throttle, 0.3f);
                    w->input.hold(Key::Right, true);
                  },
                  {0.3f, 0, 1, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GamepadWalks, TheStickWalksAndPushedFullyRuns) {
  struct Case {
    glm::vec2 stick;
    float speed;  // m/s expected
    ThirdPersonCharacter::Gait gait;
  };
  for (const Case& c : {Case{{0, 1}, 4.5f, ThirdPersonCharacter::Gait::Run},
                        Case{{0.45f, 0}, 1.6f * 0.5f, ThirdPersonCharacter::Gait::Walk},
                        Case{{0.05f, 0}, 0.0f, ThirdPersonCharacter::Gait::Idle}}) {
    TestWorld w;
    SceneObject& farmer = w->createObject("Farmer");
    auto& walker = farmer.addComponent<ThirdPersonCharacter>();
    w->input.setAxis(Axis::MoveX, c.stick.x);
    w->input.setAxis(Axis::MoveY, c.stick.y);
    w.stepFrames(1, 0.02f);
    const glm::vec3 start = farmer.transform().position();
    w.stepFrames(50, 0.02f);
    const glm::vec3 moved = farmer.transform().position() - start;
    EXPECT_NEAR(glm::length(moved), c.speed, 0.05f) << c.stick.x << "," << c.stick.y;
    if (c.speed > 0) {
      EXPECT_NEAR(glm::dot(glm::normalize(moved), glm::normalize(glm::vec3(c.stick.x, 0, c.stick.y))), 1.0f, 1e-3f);
    }
    EXPECT_EQ(walker.gait(), c.gait);
  }
}

// ---------------------------------------------------------------- engine sound

TEST_F(VehicleTest, TheEnginesPitchFollowsTheSpeedEitherWay) {
  ground(w);
  Car a = makeCar(w, "Tractor", {0, 1.2f, 0});
  auto& source = a.root->addComponent<hv::AudioSource>();
  source.clip = "engine";
  source.loop = true;
  auto& sound = a.root->addComponent<EngineSound>();
  seconds(w, 1.0f);
  EXPECT_NEAR(source.pitch, sound.idlePitch, 0.02f);  // standing

  a.car->throttle = 1.0f;
  float last = source.pitch;
  for (int i = 0; i < 4; ++i) {
    seconds(w, 0.5f);
    EXPECT_GT(source.pitch, last) << "speeding up, " << a.car->speedKmh() << " km/h";
    last = source.pitch;
  }
  EXPECT_NEAR(source.pitch, sound.pitchAt(a.car->speedKmh()), 0.05f);

  // The table of the mapping: linear up to the car's top speed, then held, backwards alike.
  const float top = a.car->maxSpeed;
  struct Case {
    float kmh, pitch;
  };
  for (Case c : {Case{0, 0.8f}, Case{top / 2, 1.2f}, Case{top, 1.6f}, Case{top * 3, 1.6f}, Case{-top / 2, 1.2f},
                 Case{NAN, 0.8f}})
    EXPECT_NEAR(sound.pitchAt(c.kmh), c.pitch, 1e-4f) << c.kmh;
  sound.topSpeed = 10.0f;
  EXPECT_NEAR(sound.pitchAt(5.0f), 1.2f, 1e-4f);
}

}  // namespace
