// Who drives which car: the driving camera's target, the on-screen controls, the
// keyboard, the automation fields, and the controller mode of the canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "car_rig.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"

namespace {

using namespace car_rig;
using hv::Key;
using hv::vehicle::ControllerMode;
using hv::vehicle::DrivingCamera;
using hv::vehicle::DrivingCanvas;
using hv::vehicle::DrivingInput;
using hv::vehicle::GearIndicator;
using hv::vehicle::HandbrakeButton;
using hv::vehicle::PedalButton;
using hv::vehicle::SteerButton;
using hv::vehicle::SteeringWheel;

// Each call makes a new object, even under a name already used, so a case can hold two pedals both
// called "Pedal" at once. The world owns the object, and the reference lets the caller set fields
// before pressing it.
template <class T>
T& control(TestWorld& w, const std::string& name) {
  return w->createObject(name).addComponent<T>();
}

// Drives a control by method name, the way the wired Button in the scene file below does. A call
// that reports an error is recorded with the method's name, but the test carries on.
void call(hv::Component& c, const char* method, hv::MethodArg arg = {}) {
  EXPECT_EQ(hv::callMethod(c, method, arg), "") << method;
}

// ---------------------------------------------------------------- camera

TEST_F(VehicleTest, TheDrivingCameraTakesTheProvidersTargetWhenItBecomesActive) {
  // Both cars exist before the camera does, and the field names A while the provider will answer
  // B, so the result shows which of the two won.
  ground(w);
  Car a = makeCar(w, "TractorA", {0, 1.2f, 0});
  Car b = makeCar(w, "TractorB", {20, 1.2f, 0}, 90.0f);
  seconds(w, 1.0f);

  // The camera is built outside the world and inactive, so adopting it does not activate it. That
  // leaves room to install the provider first, and to check that an inactive camera means no
  // driven car.
  auto cam = std::make_unique<SceneObject>("DriveCam");
  cam->setActive(false);
  cam->addComponent<DrivingCamera>().target = a.root;
  SceneObject& camObject = w->adopt(std::move(cam));
  auto* camera = camObject.getComponent<DrivingCamera>();
  EXPECT_EQ(DrivingCamera::active(w.world()), nullptr);
  EXPECT_EQ(CarController::driven(w.world()), nullptr);

  int asked = 0;
  DrivingCamera::setTargetProvider(w.world(), [&] {
    ++asked;
    return b.root;
  });
  // Activation itself asks the provider, once and without a step in between. The answer overwrites
  // the target field, and the driven car follows from that.
  camObject.setActive(true);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(camera->target.get(), b.root);
  EXPECT_EQ(CarController::driven(w.world()), b.car);
  // Behind B (which faces +x) and above it, looking at it.
  const glm::vec3 at = camObject.transform().position(), target = b.root->transform().position();
  // B stands at x = 20 with a yaw of 90 degrees, so behind it is towards smaller x. No step has
  // run since activation, so the camera must be put in place at once instead of easing there from
  // where it was.
  EXPECT_NEAR(at.x, target.x - camera->distance, 0.05f);
  EXPECT_NEAR(at.y, target.y + camera->height, 0.05f);
  EXPECT_NEAR(at.z, target.z, 0.05f);
  const glm::vec3 look = glm::normalize(target + glm::vec3(0, camera->lookHeight, 0) - at);
  // A dot product of 0.9999 allows about 0.8 degrees between the view direction and the line to
  // the look point, which lies lookHeight above the car's origin.
  EXPECT_GT(glm::dot(camObject.transform().forward(), look), 0.9999f);

  // A provider that gives nothing leaves the field's target.
  camObject.setActive(false);
  EXPECT_EQ(CarController::driven(w.world()), nullptr);
  // The field still holds B from the first provider. Setting it to A gives the next activation a
  // value that can only have come from the field.
  camera->target = a.root;
  // The cast makes the lambda return an object pointer; a bare nullptr would give it the type
  // nullptr_t.
  DrivingCamera::setTargetProvider(w.world(), [] { return static_cast<SceneObject*>(nullptr); });
  camObject.setActive(true);
  EXPECT_EQ(camera->target.get(), a.root);
  EXPECT_EQ(CarController::driven(w.world()), a.car);
}

// Two worlds live side by side. With one shared provider, the empty one set second would replace
// the first, and the count at the end would stay at 0.
TEST_F(VehicleTest, EachWorldAsksOnlyItsOwnTargetProvider) {
  TestWorld other;
  Car a = makeCar(w, "TractorA", {0, 1.2f, 0});
  Car b = makeCar(other, "TractorB", {0, 1.2f, 0});
  int askedHere = 0;
  DrivingCamera::setTargetProvider(w.world(), [&] {
    ++askedHere;
    return a.root;
  });
  DrivingCamera::setTargetProvider(other.world(), {});  // none there
  // Sets the target while the camera is still inactive and only then activates it, since
  // activation is the moment when the field or the provider decides.
  auto camera = [](TestWorld& in, SceneObject* fieldTarget) {
    auto cam = std::make_unique<SceneObject>("DriveCam");
    cam->setActive(false);
    cam->addComponent<DrivingCamera>().target = fieldTarget;
    SceneObject& o = in->adopt(std::move(cam));
    o.setActive(true);
    return o.getComponent<DrivingCamera>();
  };
  // The other world goes first, so that the count of 0 after it proves its camera did not ask this
  // world's provider.
  EXPECT_EQ(camera(other, b.root)->target.get(), b.root);
  EXPECT_EQ(askedHere, 0);
  EXPECT_EQ(camera(w, nullptr)->target.get(), a.root);
  EXPECT_EQ(askedHere, 1);
}

TEST_F(VehicleTest, TheDrivingCameraEasesAfterItsTargetInLateUpdate) {
  ground(w);
  Car a = makeCar(w, "Tractor", {0, 1.2f, 0});
  seconds(w, 1.0f);
  DrivingCamera& cam = driveCamera(w, a.root);
  a.car->throttle = 1.0f;
  seconds(w, 0.5f);
  // These take effect only from the next step, so the gap below is still measured on a car under
  // throttle.
  a.car->throttle = 0.0f;
  a.car->brake = 1.0f;
  // Lagging while the car moves away...
  const float gapWhileMoving = glm::length(cam.desiredPosition() - cam.transform().position());
  EXPECT_GT(gapWhileMoving, 0.01f);
  // The car drives towards +z, so a lagging camera is further back than its set distance, not
  // merely off to one side.
  EXPECT_LT(cam.transform().position().z, a.root->transform().position().z - cam.distance);
  // ...and closing in once it stands.
  seconds(w, 4.0f);
  EXPECT_LT(glm::length(cam.desiredPosition() - cam.transform().position()), 0.01f);
}

// ---------------------------------------------------------------- controls

TEST_P(DrivesOnlyTheDrivenCar, WhileHeld) {
  // The first two steps run with nothing held, and the push comes once the camera has made A the
  // driven car. Inputs are compared exactly, so a source must arrive unscaled, and B must keep a
  // default input.
  ground(w);
  Car a = makeCar(w, "Driven", {0, 1.2f, 0});
  Car b = makeCar(w, "Other", {10, 1.2f, 0});
  driveCamera(w, a.root);
  steps(w, 2);
  GetParam().push(w);
  steps(w, 2);
  EXPECT_EQ(a.car->input(), GetParam().expected);
  EXPECT_EQ(b.car->input(), DrivingInput{});  // not the one being driven
}

// The order is throttle, brake, steer, handbrake. Backing is a negative throttle and left a
// negative steer, so in(-1, 0, -1, true) is reversing to the left with the handbrake on.
DrivingInput in(float throttle, float brake, float steer, bool handbrake = false) {
  return DrivingInput{throttle, brake, steer, handbrake};
}

// The kind is set before the press, and the pedal stays held because nothing releases it.
void pressPedal(TestWorld& w, int kind) {
  auto& p = control<PedalButton>(w, "Pedal");
  p.kind = kind;
  call(p, "pointer_down");
}

void pressSteer(TestWorld& w, int side) {
  auto& s = control<SteerButton>(w, side ? "Right" : "Left");
  s.side = side;
  call(s, "pointer_down");
}

// Each row runs in its own fixture, so nothing held in one case reaches the next. The row names
// become test names, which gtest requires to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Controls, DrivesOnlyTheDrivenCar,
    ::testing::Values(
        DriveCase{"throttle_pedal", [](TestWorld& w) { pressPedal(w, PedalButton::Throttle); }, in(1, 0, 0)},
        DriveCase{"reverse_pedal", [](TestWorld& w) { pressPedal(w, PedalButton::Reverse); }, in(-1, 0, 0)},
        DriveCase{"brake_pedal", [](TestWorld& w) { pressPedal(w, PedalButton::Brake); }, in(0, 1, 0)},
        DriveCase{"throttle_and_reverse_cancel",
                  [](TestWorld& w) {
                    // Alone these give 1 and -1; held together they give 0, so the later press
                    // does not win.
                    pressPedal(w, PedalButton::Throttle);
                    pressPedal(w, PedalButton::Reverse);
                  },
                  in(0, 0, 0)},
        DriveCase{"steer_left", [](TestWorld& w) { pressSteer(w, SteerButton::Left); }, in(0, 0, -1)},
        DriveCase{"steer_right", [](TestWorld& w) { pressSteer(w, SteerButton::Right); }, in(0, 0, 1)},
        DriveCase{"both_steer_buttons",
                  [](TestWorld& w) {
                    pressSteer(w, SteerButton::Left);
                    pressSteer(w, SteerButton::Right);
                  },
                  in(0, 0, 0)},
        DriveCase{"wheel", [](TestWorld& w) { call(control<SteeringWheel>(w, "Wheel"), "SetValue", 0.4f); },
                  in(0, 0, 0.4f)},
        DriveCase{"wheel_beyond_lock",
                  [](TestWorld& w) { call(control<SteeringWheel>(w, "Wheel"), "SetValue", -3.0f); },
                  in(0, 0, -1)},
        DriveCase{"wheel_not_a_number",
                  [](TestWorld& w) {
                    // A NaN must count as no steering. If it got through, the comparison would
                    // fail anyway, because NaN is not equal even to itself.
                    call(control<SteeringWheel>(w, "Wheel"), "SetValue", std::numeric_limits<float>::quiet_NaN());
                  },
                  in(0, 0, 0)},
        DriveCase{"handbrake_button", [](TestWorld& w) { call(control<HandbrakeButton>(w, "Hand"), "pointer_down"); },
                  in(0, 0, 0, true)},
        DriveCase{"keys_up_right",
                  [](TestWorld& w) {
                    w->input.hold(Key::Up, true);
                    w->input.hold(Key::Right, true);
                  },
                  in(1, 0, 1)},
        DriveCase{"keys_s_a_space",
                  [](TestWorld& w) {
                    w->input.hold(Key::S, true);
                    w->input.hold(Key::A, true);
                    // Space is the handbrake, which is a separate flag: the brake value expected
                    // here stays 0.
                    w->input.hold(Key::Space, true);
                  },
                  in(-1, 0, -1, true)},
        DriveCase{"keys_w_and_s_cancel",
                  [](TestWorld& w) {
                    w->input.hold(Key::W, true);
                    w->input.hold(Key::S, true);
                  },
                  in(0, 0, 0)},
        // The strongest source per axis: the wheel's -0.8 over the keys' nothing,
        // the keys' full throttle over the pedal's nothing.
        DriveCase{"wheel_and_keys",
                  [](TestWorld& w) {
                    call(control<SteeringWheel>(w, "Wheel"), "SetValue", -0.8f);
                    w->input.hold(Key::Up, true);
                  },
                  in(1, 0, -0.8f)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VehicleTest, TheAutomationFieldsDriveAnyCarAndTheStrongestSourceWinsPerAxis) {
  ground(w);
  Car a = makeCar(w, "Driven", {0, 1.2f, 0});
  Car b = makeCar(w, "Other", {10, 1.2f, 0});
  driveCamera(w, a.root);
  auto& wheel = control<SteeringWheel>(w, "Wheel");
  wheel.SetValue(-0.5f);
  // Both cars get the same field values, so any difference between their inputs comes from the
  // player's controls.
  for (CarController* c : {a.car, b.car}) {
    c->steer = 0.3f;
    c->throttle = 0.6f;
  }
  w->input.hold(Key::Down, true);
  steps(w, 2);
  // Strongest means largest in size whatever the sign, and sources are not summed: adding them
  // would give -1 + 0.6 = -0.4 for throttle and -0.5 + 0.3 = -0.2 for steer.
  EXPECT_EQ(a.car->input(), in(-1, 0, -0.5f));  // keys beat 0.6, the wheel beats 0.3
  EXPECT_EQ(b.car->input(), in(0.6f, 0, 0.3f));  // no keys or controls for it

  // Out-of-range automation values are held to their ranges.
  b.car->throttle = 7.0f;
  b.car->brake = -2.0f;
  b.car->steer = std::numeric_limits<float>::infinity();
  steps(w, 1);
  // Throttle 7 is cut to 1 and brake -2 raised to 0, but an infinite steer becomes 0 and not full
  // lock: a value that is not finite counts as no input.
  EXPECT_EQ(b.car->input(), in(1, 0, 0));
}

// The gear shown on the HUD turns the player's throttle around; the automation
// fields keep their signs, and the indicator shown last is the gear.
TEST_F(VehicleTest, TheShownGearTurnsThePlayersThrottleAround) {
  ground(w);
  Car a = makeCar(w, "Driven", {0, 1.2f, 0});
  Car b = makeCar(w, "Other", {10, 1.2f, 0});
  driveCamera(w, a.root);
  SceneObject& drive = w->createObject("D");
  drive.addComponent<GearIndicator>().gear = GearIndicator::Drive;
  SceneObject& reverse = w->createObject("R");
  reverse.addComponent<GearIndicator>().gear = GearIndicator::Reverse;
  // The reverse indicator is hidden before the first step, so the drive indicator alone sets the
  // gear when the key goes down.
  reverse.setActive(false);
  seconds(w, 1.0f);

  w->input.hold(Key::Up, true);
  steps(w, 2);
  EXPECT_EQ(a.car->input().throttle, 1.0f);
  // The key stays down throughout, so only the change of indicator can turn the throttle from 1 to
  // -1.
  drive.setActive(false);
  reverse.setActive(true);
  steps(w, 1);
  EXPECT_EQ(a.car->input().throttle, -1.0f);
  // Both shown: the one shown last counts; hidden again, the other one does.
  drive.setActive(true);
  steps(w, 1);
  EXPECT_EQ(a.car->input().throttle, 1.0f);
  drive.setActive(false);
  steps(w, 1);
  EXPECT_EQ(a.car->input().throttle, -1.0f);

  seconds(w, 3.0f);
  EXPECT_LT(a.car->speedKmh(), -5.0f);
  EXPECT_LT(a.root->transform().position().z, -2.0f);
  // The key is let go so that the pedal is the only player source: its -1, turned by the reverse
  // gear, gives 1.
  w->input.hold(Key::Up, false);

  // In reverse the reverse pedal drives forward; automation values are not turned.
  auto& pedal = control<PedalButton>(w, "Reverse");
  pedal.kind = PedalButton::Reverse;
  call(pedal, "pointer_down");
  steps(w, 1);
  EXPECT_EQ(a.car->input().throttle, 1.0f);
  call(pedal, "pointer_up");
  a.car->throttle = 0.5f;
  b.car->throttle = 0.5f;
  steps(w, 1);
  // Reverse is still shown here, so a field that was turned like the player's throttle would read
  // -0.5.
  EXPECT_EQ(a.car->input().throttle, 0.5f);
  EXPECT_EQ(b.car->input().throttle, 0.5f);
  // With no indicator at all the car drives forward.
  reverse.setActive(false);
  a.car->throttle = 0.0f;
  w->input.hold(Key::Up, true);
  steps(w, 2);
  EXPECT_EQ(a.car->input().throttle, 1.0f);
  EXPECT_EQ(GearIndicator::current(w.world()), GearIndicator::Drive);
}

TEST_F(VehicleTest, PedalsDriveTheCarWhileHeldAndLetGoWhenHidden) {
  ground(w);
  Car a = makeCar(w, "Tractor", {0, 1.2f, 0});
  driveCamera(w, a.root);
  seconds(w, 1.0f);
  SceneObject& canvas = w->createObject("DrivingCanvas");
  // The pedal is a child of the canvas, so that hiding the parent, not the pedal itself, is what
  // must release it.
  auto& pedal = w->createObject("Gas", &canvas).addComponent<PedalButton>();
  pedal.kind = PedalButton::Throttle;

  call(pedal, "pointer_down");
  seconds(w, 2.0f);
  EXPECT_GT(a.car->speedKmh(), 10.0f);
  call(pedal, "pointer_up");
  steps(w, 1);
  EXPECT_EQ(a.car->input().throttle, 0.0f);

  // Hidden while held: no release will ever come, so it lets go itself.
  call(pedal, "pointer_down");
  steps(w, 1);
  EXPECT_EQ(a.car->input().throttle, 1.0f);
  canvas.setActive(false);
  // Checked before any step: the pedal lets go as it is hidden, not on the next update.
  EXPECT_FALSE(pedal.pressed);
  steps(w, 1);
  EXPECT_EQ(a.car->input().throttle, 0.0f);
  // Showing the canvas again does not resume the old press; the pedal needs a new pointer_down.
  canvas.setActive(true);
  steps(w, 1);
  EXPECT_EQ(a.car->input().throttle, 0.0f);
}

// The whole rig from a scene file: every field by name, a pedal wired to a button.
TEST_F(VehicleTest, ASceneFileBuildsACarItsCameraAndAButtonWiredPedal) {
  // An ASSERT, because the lines after it use the loaded objects. The pedal's kind 2 is the
  // reverse one, as the throttle of -1 below shows, and the car's limit that way is 8 km/h.
  ASSERT_TRUE(w.loadText(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
    {"name": "Tractor", "position": [0, 1.2, 0],
     "components": [
       {"type": "Body", "mass": 2000},
       {"type": "CarController", "wheels": ["Tractor/FL", "Tractor/FR", "Tractor/RL", "Tractor/RR"],
        "bodyTemplate": "Tractor/Body", "maxSpeed": 20, "maxReverseSpeed": 8, "motorForce": 9000}],
     "children": [
       {"name": "Body", "position": [0, 0.6, 0], "components": [{"type": "BoxCollider", "size": [1.8, 1.2, 3.6]}]},
       {"name": "FL", "position": [-0.9, 0, 1.3]}, {"name": "FR", "position": [0.9, 0, 1.3]},
       {"name": "RL", "position": [-0.9, 0, -1.3]}, {"name": "RR", "position": [0.9, 0, -1.3]}]},
    {"name": "DriveCam", "components": [{"type": "DrivingCamera", "target": "Tractor", "distance": 6}]},
    {"name": "Reverse", "components": [
      {"type": "PedalButton", "kind": 2},
      {"type": "Button",
       "onPress": [{"target": "Reverse", "component": "PedalButton", "method": "pointer_down"}],
       "onRelease": [{"target": "Reverse", "component": "PedalButton", "method": "pointer_up"}]}]}]})"));
  SceneObject* tractor = w->find("Tractor");
  ASSERT_NE(tractor, nullptr);
  auto* car = tractor->getComponent<CarController>();
  // Checked before any step has run: loading alone must build the vehicle and the chassis copy.
  ASSERT_TRUE(car && car->hasVehicle());
  ASSERT_NE(tractor->find("Body(Clone)"), nullptr);
  EXPECT_EQ(CarController::driven(w.world()), car);
  seconds(w, 1.0f);

  auto* button = w->find("Reverse")->getComponent<hv::Button>();
  // Pressing the button reaches the pedal only through the onPress entry in the scene, so this
  // covers the lookup of target, component and method by name.
  ASSERT_TRUE(button->press());
  seconds(w, 6.0f);
  EXPECT_EQ(car->input().throttle, -1.0f);
  EXPECT_NEAR(car->speedKmh(), -8.0f, 0.8f);
  EXPECT_LT(tractor->transform().position().z, -5.0f);
  ASSERT_TRUE(button->release());
  steps(w, 1);
  EXPECT_EQ(car->input().throttle, 0.0f);
}

// ---------------------------------------------------------------- controller mode

TEST_F(VehicleTest, TheControllerModeChoosesWhatTheCanvasShows) {
  // Capturing starts before the first mode is set, so the message about mode 7 is caught.
  hv::LogCapture logs;
  auto canvas = std::make_unique<SceneObject>("DrivingCanvas");
  auto& buttons = canvas->addChild(std::make_unique<SceneObject>("Arrows"));
  auto& wheel = canvas->addChild(std::make_unique<SceneObject>("Wheel"));
  auto& view = canvas->addComponent<DrivingCanvas>();
  // Both references are set before the canvas enters the world, so they are in place when it first
  // becomes active. Moving the owning pointer leaves the objects where they are, so the references
  // stay valid.
  view.steerButtons = &buttons;
  view.steeringWheel = &wheel;
  SceneObject& c = w->adopt(std::move(canvas));

  EXPECT_TRUE(buttons.activeSelf());
  EXPECT_FALSE(wheel.activeSelf());
  struct Step {
    int mode;
    bool buttonsShown, wheelShown;
    int modeAfter;
  };
  // Modes 1 and 3 show neither control. The last two rows are out of range and must leave both the
  // mode and the display as the row before left them, so they follow a valid mode 2.
  for (Step s : {Step{2, false, true, 2}, Step{0, true, false, 0}, Step{1, false, false, 1},
                 Step{3, false, false, 3}, Step{2, false, true, 2}, Step{7, false, true, 2},
                 Step{-1, false, true, 2}}) {
    // The canvas reacts within this call; no step is run before the checks.
    ControllerMode::setMobileController(s.mode);
    EXPECT_EQ(buttons.activeSelf(), s.buttonsShown) << s.mode;
    EXPECT_EQ(wheel.activeSelf(), s.wheelShown) << s.mode;
    EXPECT_EQ(ControllerMode::mobileController, s.modeAfter) << s.mode;
  }
  EXPECT_TRUE(logs.contains("no controller mode 7"));

  // Set while the canvas is hidden: shown the next time it becomes active.
  c.setActive(false);
  ControllerMode::setMobileController(0);
  // The buttons are still off from mode 2. activeSelf is the object's own flag, so this is not
  // just the effect of the hidden parent.
  EXPECT_FALSE(buttons.activeSelf());
  c.setActive(true);
  EXPECT_TRUE(buttons.activeSelf());
  EXPECT_FALSE(wheel.activeSelf());
  // Looking the mode up by name must give the address of the very same variable, so that a write
  // through either one is seen by the other.
  EXPECT_EQ(hv::Statics::global().findInt("ControllerMode.mobileController"), &ControllerMode::mobileController);
}

}  // namespace
