// The walking farmer: moves by keys or stick, stops at solid things, is seen by
// triggers, drives its animation parameters; its follow camera and touch stick.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_controller.h"
#include "engine/core/reflect.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "packages/character/follow_camera.h"
#include "packages/character/third_person_character.h"
#include "support/scene_pieces.h"
#include "support/test_world.h"

namespace {

using hv::AnimationController;
using hv::Body;
using hv::BoxCollider;
using hv::Key;
using hv::SceneObject;
using hv::character::FollowCamera;
using hv::character::ThirdPersonCharacter;
using hv::character::TouchStick;
using testing_support::staticBox;
using testing_support::TestWorld;

// Fifty frames of this length make one second, so the distance walked in 50 frames can be compared
// directly with a speed in metres per second.
constexpr float kDt = 0.02f;

// Records trigger events by the other object's name. It is put on the farmer and on the door, so
// both sides of the same contact can be checked.
class EventLog : public hv::Component {
  HV_TYPE(EventLog, hv::Component)
public:
  std::vector<std::string> lines;
  void onTriggerEnter(hv::Collider& o) override { lines.push_back("enter:" + o.object().name()); }
  void onTriggerExit(hv::Collider& o) override { lines.push_back("exit:" + o.object().name()); }
};

const hv::TypeInfo& EventLog::staticType() {
  // Built once, on the first call, and kept for the rest of the process; the reference returned
  // stays valid for as long as any test needs it.
  static const hv::TypeInfo info = hv::TypeBuilder<EventLog>("CharacterTestEventLog").build();
  return info;
}

// Plain pointers into the scene. The TestWorld owns the objects, so a Farmer must not be used
// after its world is gone.
struct Farmer {
  SceneObject* root = nullptr;
  ThirdPersonCharacter* walker = nullptr;
  AnimationController* anim = nullptr;
  TouchStick* stick = nullptr;
  EventLog* log = nullptr;
};

// Standing on flat ground (top at y = 0): a 1.8 m capsule of radius 0.3.
Farmer makeFarmer(TestWorld& w, glm::vec3 pos = {0, 0, 0}) {
  staticBox(w.world(), "Ground", {0, -0.5f, 0}, {100, 1, 100});
  // The stick is adopted into the world before the farmer is built, because the walker needs a
  // pointer to it before the walker itself goes live.
  auto stickObject = std::make_unique<SceneObject>("Stick");
  stickObject->addComponent<TouchStick>();
  SceneObject& stick = w->adopt(std::move(stickObject));

  // Built detached, so the animator and stick are already set when the farmer is adopted into the
  // world.
  auto root = std::make_unique<SceneObject>("Farmer");
  root->transform().setPosition(pos);
  auto& model = root->addChild(std::make_unique<SceneObject>("Model"));
  auto& anim = model.addComponent<AnimationController>();
  anim.bools = {"idle", "walk", "run"};
  // Kinematic, so gravity and contacts do not push the body about and its position changes only
  // through the walker. The tests rely on this when they compare heights and resting positions
  // exactly.
  root->addComponent<Body>().setKinematic(true);
  auto& capsule = root->addComponent<hv::CapsuleCollider>();
  // The centre lies at half the 1.8 m height, which puts the bottom of the capsule at the object's
  // origin, level with the ground.
  capsule.setCenter({0, 0.9f, 0});
  capsule.setRadius(0.3f);
  capsule.setHeight(1.8f);
  auto& walker = root->addComponent<ThirdPersonCharacter>();
  walker.animator = &anim;
  walker.stick = stick.getComponent<TouchStick>();
  root->addComponent<EventLog>();
  Farmer f;
  f.root = &w->adopt(std::move(root));
  f.walker = f.root->getComponent<ThirdPersonCharacter>();
  f.anim = f.root->find("Model")->getComponent<AnimationController>();
  f.stick = stick.getComponent<TouchStick>();
  f.log = f.root->getComponent<EventLog>();
  return f;
}

// Keys stay down across frames until this is called again with down set to false, so a test can
// add or release keys while others remain held.
void hold(TestWorld& w, std::initializer_list<Key> keys, bool down = true) {
  for (Key k : keys) w->input.hold(k, down);
}

float yawOf(const SceneObject& o) {
  // Yaw is measured from +z towards +x: a forward of (0, 0, 1) gives 0 degrees and (1, 0, 0) gives
  // 90.
  glm::vec3 f = o.transform().forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

// ---------------------------------------------------------------- walking

struct WalkCase {
  const char* name;
  std::vector<Key> keys;
  glm::vec2 stick;
  float cameraYaw;  // NaN: no camera, world axes
  glm::vec3 velocity;
};

class Walking : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walking, MovesTheWayItIsPushedAtItsPace) {
  const WalkCase& tc = GetParam();
  TestWorld w;
  Farmer f = makeFarmer(w);
  if (!std::isnan(tc.cameraYaw)) {
    SceneObject& cam = w->createObject("Cam");
    cam.transform().setEulerAngles({20, tc.cameraYaw, 0});  // looking down a little
    f.walker->camera = &cam;
  }
  for (Key k : tc.keys) w->input.hold(k, true);
  f.stick->set(tc.stick);
  // The starting point is taken only after this frame, so any delay before the input acts does not
  // shorten the measured second.
  w.stepFrames(1, kDt);  // the keys land
  const glm::vec3 start = f.root->transform().position();
  w.stepFrames(50, kDt);
  const glm::vec3 moved = f.root->transform().position() - start;
  // The tolerance grows with speed: 3 percent is about 0.05 m at 1.6 m/s and 0.135 m at 4.5 m/s.
  // The small constant covers the axis along which nothing should move.
  EXPECT_NEAR(moved.x, tc.velocity.x, 0.03f * glm::length(tc.velocity) + 1e-4f);
  EXPECT_NEAR(moved.z, tc.velocity.z, 0.03f * glm::length(tc.velocity) + 1e-4f);
  EXPECT_EQ(moved.y, 0.0f);
  const float wanted = glm::degrees(std::atan2(tc.velocity.x, tc.velocity.z));
  // The remainder wraps the difference into half a turn either way. Walking towards -z may read as
  // 180 or -180, and the difference of 360 becomes 0.
  EXPECT_NEAR(std::remainder(yawOf(*f.root) - wanted, 360.0f), 0.0f, 0.5f);  // facing where it walks
}

const float kNoCamera = std::numeric_limits<float>::quiet_NaN();
// The share of each axis when two keys are held, about 1.13 m/s, so that a diagonal walk is still
// 1.6 m/s overall and not faster.
const float kDiag = 1.6f / std::sqrt(2.0f);

// Below the running range the stick scales the walking pace by its deflection over 0.9: 0.5 gives
// about 0.89 m/s and 0.6 about 1.07. Shift does not turn a part-way stick into a run. With the
// camera turned 90 degrees, W leads to +x and D to -z, and its downward tilt must not slow the
// walk.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Walking,
    ::testing::Values(WalkCase{"w", {Key::W}, {0, 0}, kNoCamera, {0, 0, 1.6f}},
                      WalkCase{"up_arrow_shift_runs", {Key::Up, Key::LeftShift}, {0, 0}, kNoCamera, {0, 0, 4.5f}},
                      WalkCase{"d", {Key::D}, {0, 0}, kNoCamera, {1.6f, 0, 0}},
                      WalkCase{"left_arrow", {Key::Left}, {0, 0}, kNoCamera, {-1.6f, 0, 0}},
                      WalkCase{"s_and_a_diagonal", {Key::S, Key::A}, {0, 0}, kNoCamera, {-kDiag, 0, -kDiag}},
                      WalkCase{"stick_full_runs", {}, {0, 1}, kNoCamera, {0, 0, 4.5f}},
                      WalkCase{"stick_half_walks_slower", {}, {0.5f, 0}, kNoCamera, {1.6f * 0.5f / 0.9f, 0, 0}},
                      WalkCase{"keys_beat_a_weaker_stick", {Key::W}, {-0.5f, 0}, kNoCamera, {0, 0, 1.6f}},
                      WalkCase{"stick_beats_nothing_on_keys", {Key::LeftShift}, {0, -0.6f}, kNoCamera,
                               {0, 0, -1.6f * 0.6f / 0.9f}},
                      WalkCase{"camera_facing_x_w", {Key::W}, {0, 0}, 90.0f, {1.6f, 0, 0}},
                      WalkCase{"camera_facing_x_d", {Key::D}, {0, 0}, 90.0f, {0, 0, -1.6f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Character, StandsStillWithoutInputAndAfterLettingGo) {
  TestWorld w;
  Farmer f = makeFarmer(w, {2, 0, 3});
  w.stepFrames(30, kDt);
  EXPECT_EQ(f.root->transform().position(), glm::vec3(2, 0, 3));
  hold(w, {Key::W});
  w.stepFrames(10, kDt);
  hold(w, {Key::W}, false);
  w.stepFrames(1, kDt);
  const glm::vec3 stopped = f.root->transform().position();
  w.stepFrames(30, kDt);
  EXPECT_EQ(f.root->transform().position(), stopped);
  // Ten frames at 1.6 m/s cover 0.32 m from z = 3, so 3.2 proves he did walk while leaving room
  // for a frame or two of delay.
  EXPECT_GT(stopped.z, 3.2f);
}

// ---------------------------------------------------------------- blocking

struct WallCase {
  const char* name;
  std::function<void(TestWorld&)> build;  // something solid whose near face is at z = 2.5
};

class Blocked : public ::testing::TestWithParam<WallCase> {};

TEST_P(Blocked, StopsAtTheFaceAndSlidesAlongIt) {
  TestWorld w;
  Farmer f = makeFarmer(w);
  GetParam().build(w);
  hold(w, {Key::W, Key::LeftShift});
  w.stepFrames(100, kDt);  // 9 m of running into it
  const float z = f.root->transform().position().z;
  // The capsule's radius is 0.3 m, so its centre may come no closer than z = 2.2. The next check
  // allows a gap of at most 0.08 m, so he must not stop well short either.
  EXPECT_LE(z, 2.5f - 0.3f);
  EXPECT_GT(z, 2.5f - 0.3f - 0.08f);
  EXPECT_NEAR(f.root->transform().position().x, 0.0f, 1e-4f);

  // Pushing diagonally into it slides along its face.
  hold(w, {Key::D});
  w.stepFrames(50, kDt);
  const glm::vec3 p = f.root->transform().position();
  EXPECT_GT(p.x, 1.5f);
  EXPECT_LE(p.z, 2.5f - 0.3f);

  // And it can walk away again.
  hold(w, {Key::W, Key::D, Key::LeftShift}, false);
  hold(w, {Key::S});
  w.stepFrames(50, kDt);
  // One second of walking backwards covers 1.6 m. Falling short would mean that he was stuck to
  // the face or had sunk into it.
  EXPECT_NEAR(f.root->transform().position().z, p.z - 1.6f, 0.05f);
}

// Every box is 1 m deep and centred at z = 3, which puts the near face at 2.5. The 20 m width
// keeps the slide from running past the end.
INSTANTIATE_TEST_SUITE_P(
    Solids, Blocked,
    ::testing::Values(WallCase{"static_wall",
                               [](TestWorld& w) { staticBox(w.world(), "Wall", {0, 1.5f, 3}, {20, 3, 1}); }},
                      WallCase{"frozen_tractor",
                               [](TestWorld& w) {
                                 SceneObject& t = staticBox(w.world(), "Tractor", {0, 1.5f, 3}, {20, 3, 1});
                                 t.addComponent<Body>().setKinematic(true);
                               }},
                      WallCase{"loose_crate",
                               [](TestWorld& w) {
                                 SceneObject& t = staticBox(w.world(), "Crate", {0, 1.5f, 3}, {20, 3, 1});
                                 // Even a crate light enough to be pushed must stop the farmer: he
                                 // is blocked by it just as by a fixed wall.
                                 t.addComponent<Body>().setMass(50.0f);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Character, DirectMovesPassTriggersButNotSolids) {
  TestWorld w;
  Farmer f = makeFarmer(w);
  staticBox(w.world(), "Wall", {0, 1.5f, 3}, {20, 3, 1});
  // The trigger spans z = 0.5 to 1.5, right across the first move, which must still cover its full
  // metre.
  staticBox(w.world(), "Fog", {0, 1.5f, 1}, {20, 3, 1}, /*trigger=*/true);
  EXPECT_NEAR(f.walker->move({0, 5, 1.0f}), 1.0f, 1e-4f);  // the vertical part is dropped
  EXPECT_EQ(f.root->transform().position().y, 0.0f);
  // From z = 1 only about 1.2 m remain before the capsule meets the wall, so move() must return
  // the distance actually covered, not the 5 m asked for.
  EXPECT_LT(f.walker->move({0, 0, 5.0f}), 1.3f);
  EXPECT_LE(f.root->transform().position().z, 2.2f);
  // A NaN step must be refused as a whole. The position check after it also fails if z has become
  // NaN, because comparisons with NaN are false.
  EXPECT_EQ(f.walker->move({std::numeric_limits<float>::quiet_NaN(), 0, 1}), 0.0f);
  EXPECT_LE(f.root->transform().position().z, 2.2f);
}

// ---------------------------------------------------------------- triggers

TEST(Character, ADoorTriggerSeesTheFarmerComeAndGo) {
  TestWorld w;
  Farmer f = makeFarmer(w);
  // The trigger reaches from z = 1.5 to 2.5. At 0.032 m a frame, 75 frames bring the farmer to 2.4
  // and another 75 to 4.8, well clear of it even with his radius.
  SceneObject& door = staticBox(w.world(), "DoorTrigger", {0, 1, 2}, {2, 2, 1}, /*trigger=*/true);
  auto& doorLog = door.addComponent<EventLog>();
  hold(w, {Key::W});
  w.stepFrames(75, kDt);  // at z = 2.4, inside
  // A single line after many frames inside shows that entering is reported once, not repeated
  // while the contact lasts.
  EXPECT_EQ(doorLog.lines, (std::vector<std::string>{"enter:Farmer"}));
  EXPECT_EQ(f.log->lines, (std::vector<std::string>{"enter:DoorTrigger"}));
  w.stepFrames(75, kDt);  // at z = 4.8, well past it
  EXPECT_EQ(doorLog.lines, (std::vector<std::string>{"enter:Farmer", "exit:Farmer"}));
  EXPECT_EQ(f.log->lines, (std::vector<std::string>{"enter:DoorTrigger", "exit:DoorTrigger"}));
}

// ---------------------------------------------------------------- animation

TEST(Character, TheAnimationParametersFollowTheGait) {
  TestWorld w;
  Farmer f = makeFarmer(w);
  // Reads all three parameters together, so each check also proves that the flag of the previous
  // gait was switched off.
  auto flags = [&] {
    return std::vector<bool>{f.anim->getBool("idle"), f.anim->getBool("walk"), f.anim->getBool("run")};
  };
  using Flags = std::vector<bool>;
  w.stepFrames(1, kDt);
  EXPECT_EQ(flags(), (Flags{true, false, false}));
  hold(w, {Key::W});
  w.stepFrames(2, kDt);
  EXPECT_EQ(f.walker->gait(), ThirdPersonCharacter::Gait::Walk);
  EXPECT_EQ(flags(), (Flags{false, true, false}));
  // W is still held; the right Shift must turn the walk into a run just as the left one does
  // elsewhere.
  hold(w, {Key::RightShift});
  w.stepFrames(2, kDt);
  EXPECT_EQ(flags(), (Flags{false, false, true}));
  hold(w, {Key::W, Key::RightShift}, false);
  w.stepFrames(2, kDt);
  EXPECT_EQ(flags(), (Flags{true, false, false}));
  f.stick->set({0.3f, 0.0f});
  w.stepFrames(2, kDt);
  EXPECT_EQ(flags(), (Flags{false, true, false}));
  f.stick->set({0.05f, 0.0f});  // inside the dead zone
  w.stepFrames(2, kDt);
  EXPECT_EQ(flags(), (Flags{true, false, false}));
}

// ---------------------------------------------------------------- stick and camera

TEST(Character, TheTouchStickStaysWithinReachAndLetsGo) {
  TestWorld w;
  SceneObject& o = w->createObject("Stick");
  auto& stick = o.addComponent<TouchStick>();
  struct Case {
    float x, y;
    glm::vec2 expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The value is limited by length, not per axis: (3, 0) becomes (1, 0) and (1, 1) becomes
  // (0.7071, 0.7071). A NaN axis counts as 0 and leaves the other axis alone.
  for (Case c : {Case{0.3f, -0.4f, {0.3f, -0.4f}}, Case{3.0f, 0.0f, {1.0f, 0.0f}}, Case{1.0f, 1.0f, {0.7071f, 0.7071f}},
                 Case{nan, 0.5f, {0.0f, 0.5f}}}) {
    // SetX and SetY each deliver one axis, so the stick is released first or the previous case's
    // value would affect the length limit.
    stick.Release();
    EXPECT_EQ(hv::callMethod(stick, "SetX", c.x), "");
    EXPECT_EQ(hv::callMethod(stick, "SetY", c.y), "");
    EXPECT_NEAR(stick.value.x, c.expected.x, 1e-3f) << c.x << "," << c.y;
    EXPECT_NEAR(stick.value.y, c.expected.y, 1e-3f) << c.x << "," << c.y;
  }
  EXPECT_EQ(hv::callMethod(stick, "pointer_up", {}), "");
  EXPECT_EQ(stick.value, glm::vec2(0.0f));
  stick.set({0.5f, 0.5f});
  // A stick that is hidden while held may get no pointer_up, so deactivating it must reset the
  // value itself or the farmer would keep walking.
  o.setActive(false);  // hidden under the finger
  EXPECT_EQ(stick.value, glm::vec2(0.0f));
}

TEST(Character, TheFollowCameraKeepsItsOffsetEasedAndLooksAtTheFarmer) {
  TestWorld w;
  Farmer f = makeFarmer(w);
  auto camObject = std::make_unique<SceneObject>("FarmerCam");
  auto& cam = camObject->addComponent<FollowCamera>();
  cam.target = f.root;
  SceneObject& c = w->adopt(std::move(camObject));
  EXPECT_EQ(c.transform().position(), cam.offset);  // in place at once

  hold(w, {Key::W, Key::LeftShift});
  w.stepFrames(50, kDt);
  const glm::vec3 farmer = f.root->transform().position();
  // The wanted position minus the actual one. While the farmer runs towards +z the eased camera
  // trails him, so the lag must be positive in z and nil in x.
  const glm::vec3 lag = farmer + cam.offset - c.transform().position();
  EXPECT_GT(lag.z, 0.3f);  // behind where it wants to be
  EXPECT_NEAR(lag.x, 0.0f, 1e-4f);
  const glm::vec3 look = glm::normalize(farmer + glm::vec3(0, cam.lookHeight, 0) - c.transform().position());
  // A dot product above 0.9999 means less than about 0.8 degrees off. The camera therefore aims at
  // the farmer exactly even while its position lags.
  EXPECT_GT(glm::dot(c.transform().forward(), look), 0.9999f);

  hold(w, {Key::W, Key::LeftShift}, false);
  // Three seconds at rest are enough for the easing to close the gap to under a centimetre.
  w.stepFrames(150, kDt);
  EXPECT_LT(glm::length(f.root->transform().position() + cam.offset - c.transform().position()), 0.01f);
}

}  // namespace
