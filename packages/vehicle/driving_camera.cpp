/*
 * Places a camera around a car, working from the pose the car is drawn at. Enabling picks the
 * target and view and cuts straight to the spot; after that each late update refreshes heading_,
 * lets the orbit return, eases rest_ and has place write the transform. heading_ must be current
 * before any spot is worked out, because the chase and high spots are measured along it. A shared
 * list of enabled cameras, in enabling order, lets the drag area find the camera of its own world
 * without holding a pointer to it.
 */
#include "packages/vehicle/driving_camera.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics_system.h"

namespace hv::vehicle {

namespace {

// Holds plain pointers for all worlds together, so readers must filter by world, and a camera has
// to take itself out before it dies.
std::vector<DrivingCamera*>& liveCameras() {
  static std::vector<DrivingCamera*> list;
  return list;
}

// A system only for its lifetime: the provider lives and dies with its world.
class CameraTargets : public System {
public:
  DrivingCamera::TargetProvider provider;
};

}  // namespace

// The holder system is added on the first call for a world; later calls only replace the function
// inside it. Cameras read the provider in onEnable, so one that is already enabled keeps its
// target until it is enabled again.
void DrivingCamera::setTargetProvider(World& world, TargetProvider provider) {
  auto* targets = world.system<CameraTargets>();
  if (!targets) targets = &static_cast<CameraTargets&>(world.addSystem(std::make_unique<CameraTargets>()));
  targets->provider = std::move(provider);
}

DrivingCamera* DrivingCamera::active(World& world) {
  auto& list = liveCameras();
  // Walks from the back, where onEnable puts the newest. With A and C of this world and B of
  // another enabled in the order A, B, C, the answer is C; once C is disabled it is A.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (&(*it)->world() == &world) return *it;
  return nullptr;
}

// Repeats the removal of onDisable and onDestroy so that no dangling pointer is left however the
// camera goes; erasing an absent pointer does nothing.
DrivingCamera::~DrivingCamera() { std::erase(liveCameras(), this); }

// Where the target is drawn this frame, between its physics steps: following the
// stepped pose instead would shake the picture at any frame rate but the step's.
glm::mat4 DrivingCamera::drawnPoseOf(const SceneObject& t) const {
  auto* physics = world().system<PhysicsSystem>();
  return physics ? physics->drawnMatrix(t.transform()) : t.transform().localToWorld();
}

// The target's forward flattened onto the ground, so a car on a slope or a
// flipped one does not tip the camera over.
glm::vec3 DrivingCamera::headingOf(const SceneObject& t) const {
  // Column 2 of the pose is the forward axis. A climbing car with forward (0, 0.6, 0.8) flattens
  // to (0, 0, 0.8) and is scaled back to (0, 0, 1). Pointing straight up or down leaves almost no
  // length to divide by, so the last heading stands.
  glm::vec3 f(drawnPoseOf(t)[2]);
  f.y = 0.0f;
  const float len = glm::length(f);
  return len > 1e-3f ? f / len : heading_;
}

DrivingCamera::View DrivingCamera::currentView() const {
  return view == Cab || view == High ? static_cast<View>(view) : Chase;
}

void DrivingCamera::setView(int v) {
  // The value is corrected before it is stored, so the preference receives a valid view. The orbit
  // is dropped too, and snap must come last to place the camera with both changes.
  view = v >= 0 && v < kViews ? v : Chase;
  orbit = 0.0f;
  orbitHeld_ = false;
  if (!viewPref.empty()) world().prefs().setInt(viewPref, view);
  // A cut, not a glide: easing from the chase spot into the cab would pass through the body.
  snap();
}

// Steps from the view shown, not the raw field: High gives (2 + 1) % 3 = 0, Chase, and an invalid
// value counts as Chase and goes to Cab.
void DrivingCamera::NextView() { setView((currentView() + 1) % kViews); }

void DrivingCamera::orbitBy(float degrees) {
  // A non-finite angle would stay in orbit through every later sum, so it is refused here.
  if (currentView() != Chase || !std::isfinite(degrees)) return;
  // Wrapped to -180..180, so that easing back takes the shorter way round: 170 + 20 becomes -170,
  // not 190.
  orbit = std::remainder(orbit + degrees, 360.0f);
  orbitHeld_ = true;
}

void DrivingCamera::releaseOrbit() {
  // Without this test a release with no drag before it would restart the wait of an orbit already
  // easing back.
  if (!orbitHeld_) return;
  orbitHeld_ = false;
  sinceRelease_ = 0.0f;
}

void DrivingCamera::easeOrbitBack(float dt) {
  if (orbitHeld_ || orbit == 0.0f) return;
  sinceRelease_ += dt;
  if (sinceRelease_ < orbitHold) return;
  // Exponential decay makes the return independent of the frame rate: at 2.5 per second and a 0.02
  // s frame, the factor is exp(-0.05), about 0.95. It never quite reaches zero, hence the cut-off
  // below 0.05 degrees. A rate of 0 or less returns at once.
  orbit *= orbitReturn > 0.0f ? std::exp(-orbitReturn * dt) : 0.0f;
  if (std::abs(orbit) < 0.05f) orbit = 0.0f;
}

glm::vec3 DrivingCamera::restSpot(glm::vec3 at) const {
  // heading_ is level, so the height comes from the added vector alone. With the default fields, a
  // car at the origin heading (0, 0, 1) gets the chase spot (0, 3, -7) and the high spot (0, 22,
  // -16).
  return currentView() == High ? at - heading_ * highDistance + glm::vec3(0.0f, highHeight, 0.0f)
                               : at - heading_ * distance + glm::vec3(0.0f, height, 0.0f);
}

glm::vec3 DrivingCamera::cabEye(const glm::mat4& pose) const {
  // The child's position belongs to the stepped transform, so it is first taken into the target's
  // space with that same transform and only then carried out through the drawn pose. Mixing the
  // two poses would make the eye shift against the car.
  glm::vec3 local = cabOffset;
  if (target && !cabPoint.empty())
    if (SceneObject* eye = target->find(cabPoint))
      local = glm::vec3(glm::inverse(target->transform().localToWorld()) * glm::vec4(eye->transform().position(), 1.0f));
  return glm::vec3(pose * glm::vec4(local, 1.0f));
}

namespace {
// Turns about the world's up axis, which keeps height and distance: (0, 3, -7) by 90 degrees
// becomes (-7, 3, 0).
glm::vec3 turned(glm::vec3 offset, float degrees) {
  return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f)) * offset;
}
}  // namespace

glm::vec3 DrivingCamera::desiredPosition() const {
  // With nothing to follow, the wanted spot is where the camera already stands.
  if (!target) return transform().position();
  const glm::mat4 pose = drawnPoseOf(*target);
  if (currentView() == Cab) return cabEye(pose);
  const glm::vec3 at(pose[3]);
  return currentView() == Chase ? at + turned(restSpot(at) - at, orbit) : restSpot(at);
}

// Puts the camera at its spot from the eased `rest_` and looks where the view looks.
void DrivingCamera::place(const glm::mat4& pose) {
  const glm::vec3 at(pose[3]);
  switch (currentView()) {
    case Cab: {
      const glm::vec3 eye = cabEye(pose);
      glm::vec3 forward(pose[2]);
      // Not flattened, unlike heading_, so the cab view pitches with the car. heading_ steps in
      // only for a degenerate pose.
      forward = glm::length(forward) > 1e-3f ? glm::normalize(forward) : heading_;
      transform().setPosition(eye);
      // The look point lies 10 m ahead and is lowered by the tangent: 8 degrees gives about 1.41
      // m.
      transform().lookAt(eye + forward * 10.0f - glm::vec3(0.0f, 10.0f * std::tan(glm::radians(cabLookDown)), 0.0f));
      return;
    }
    case High:
      transform().setPosition(rest_);
      transform().lookAt(at + heading_ * highLookAhead);
      return;
    case Chase:
      // The orbit is applied after easing, so a drag shows in full in the same frame while the
      // car's own motion stays smoothed.
      transform().setPosition(at + turned(rest_ - at, orbit));
      transform().lookAt(at + glm::vec3(0.0f, lookHeight, 0.0f));
      return;
  }
}

void DrivingCamera::snap() {
  if (!target) return;
  heading_ = headingOf(*target);
  const glm::mat4 pose = drawnPoseOf(*target);
  rest_ = restSpot(glm::vec3(pose[3]));
  place(pose);
}

void DrivingCamera::onEnable() {
  // A provider that gives nothing leaves the target field as it was.
  if (auto* targets = world().system<CameraTargets>(); targets && targets->provider)
    if (SceneObject* given = targets->provider()) target = given;
  if (!viewPref.empty() && world().prefs().hasKey(viewPref)) view = world().prefs().getInt(viewPref);
  if (currentView() != view) view = Chase;
  orbit = 0.0f;
  orbitHeld_ = false;
  // Removed first so that enabling again moves the camera to the back of the list, which makes it
  // the active one.
  std::erase(liveCameras(), this);
  liveCameras().push_back(this);
  snap();
}

void DrivingCamera::onDisable() { std::erase(liveCameras(), this); }

void DrivingCamera::onDestroy() { std::erase(liveCameras(), this); }

// C switches the view, as the HUD's button does; not while the game stands still
// (a dialog is up) or an ad covers it.
void DrivingCamera::onUpdate() {
  const auto& input = world().input;
  if (input.getKeyDown(Key::C) && !input.covered() && world().time.timeScale > 0.0f) NextView();
}

void DrivingCamera::onLateUpdate() {
  if (!target) return;
  heading_ = headingOf(*target);
  const float dt = world().time.deltaTime;
  easeOrbitBack(dt);
  const glm::mat4 pose = drawnPoseOf(*target);
  // The share of the gap closed this frame, independent of the frame rate: smoothing 4 and a 0.02
  // s frame give 1 - exp(-0.08), about 0.077. Zero or less gives 1, which lands on the spot at
  // once.
  const float k = smoothing > 0.0f ? 1.0f - std::exp(-smoothing * dt) : 1.0f;
  rest_ += (restSpot(glm::vec3(pose[3])) - rest_) * k;
  place(pose);
}

void CameraDragArea::pointerDown(const PointerEvent& e) {
  if (pointer_ >= 0) return;
  pointer_ = e.pointerId;
  lastX_ = e.position.x;
}

void CameraDragArea::pointerDrag(const PointerEvent& e) {
  // Ignores other fingers, and a screen without width, which would divide by zero below.
  if (e.pointerId != pointer_ || e.screen.x <= 0.0f) return;
  const float dx = e.position.x - lastX_;
  lastX_ = e.position.x;
  // The drag counts as a share of the screen width: 320 of 1280 pixels at 240 degrees per screen
  // turns the view by 60.
  if (auto* camera = DrivingCamera::active(world())) camera->orbitBy(dx / e.screen.x * degreesPerScreen);
}

void CameraDragArea::pointerUp(const PointerEvent& e) {
  if (e.pointerId == pointer_) letGo();
}

// A hidden area may get no pointer-up, and the orbit would then stay held; letting go here starts
// its return.
void CameraDragArea::onDisable() { letGo(); }

void CameraDragArea::letGo() {
  if (pointer_ < 0) return;
  pointer_ = -1;
  if (auto* camera = DrivingCamera::active(world())) camera->releaseOrbit();
}

const TypeInfo& DrivingCamera::staticType() {
  static const TypeInfo info = TypeBuilder<DrivingCamera>("DrivingCamera")
                                   .field("target", &DrivingCamera::target)
                                   .field("distance", &DrivingCamera::distance)
                                   .field("height", &DrivingCamera::height)
                                   .field("lookHeight", &DrivingCamera::lookHeight)
                                   .field("smoothing", &DrivingCamera::smoothing)
                                   .field("view", &DrivingCamera::view)
                                   .field("viewPref", &DrivingCamera::viewPref)
                                   .field("cabPoint", &DrivingCamera::cabPoint)
                                   .field("cabOffset", &DrivingCamera::cabOffset)
                                   .field("cabLookDown", &DrivingCamera::cabLookDown)
                                   .field("highDistance", &DrivingCamera::highDistance)
                                   .field("highHeight", &DrivingCamera::highHeight)
                                   .field("highLookAhead", &DrivingCamera::highLookAhead)
                                   .field("orbit", &DrivingCamera::orbit)
                                   .field("orbitHold", &DrivingCamera::orbitHold)
                                   .field("orbitReturn", &DrivingCamera::orbitReturn)
                                   .method("NextView", &DrivingCamera::NextView)
                                   .build();
  return info;
}

const TypeInfo& CameraDragArea::staticType() {
  static const TypeInfo info = TypeBuilder<CameraDragArea>("CameraDragArea")
                                   .field("degreesPerScreen", &CameraDragArea::degreesPerScreen)
                                   .build();
  return info;
}

}  // namespace hv::vehicle
