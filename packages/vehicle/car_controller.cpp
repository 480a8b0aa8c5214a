/*
 * Drives a car by feeding Bullet's raycast vehicle engine force, brake and steering per wheel.
 * Creation finds the Body, copies the chassis collider and builds the vehicle from the wheel
 * mounts; enabling and disabling join it to and take it from the physics world. Each fixed step
 * merges the inputs, measures the forward speed, and lets drive() turn both into wheel values for
 * Bullet to use. The late update then places the wheel models from the vehicle's wheel poses. Code
 * that touches the vehicle has to allow for its absence, as a car without a Body or mounts has
 * none.
 */
#include "packages/vehicle/car_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_access.h"
#include "packages/vehicle/driving_camera.h"
#include "packages/vehicle/driving_controls.h"
#include "packages/vehicle/guarded_vehicle.h"

namespace hv::vehicle {

namespace {

constexpr float kKmh = 3.6f;
// Below this a throttle against the motion reverses instead of braking.
constexpr float kStoppedKmh = 1.0f;
// The engine fades out over the last tenth of the speed limit.
constexpr float kTaperShare = 0.1f;
constexpr float kGravity = 9.81f;
// A wheel may carry this many times the car's weight before its spring gives up.
constexpr float kSpringHeadroom = 4.0f;
constexpr float kWattsPerHp = 745.7f;
// Of the engine's power, what reaches the ground through gearbox and tyres.
constexpr float kDrivetrain = 0.85f;
// Below this speed the pull is the grip-limited motorForce whatever the power.
constexpr float kPowerFloorMs = 1.0f;

// Needed ahead of std::clamp, which hands a NaN straight through because its comparisons are all
// false.
float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }

// A step that is zero, negative or not finite means no rate limit: the value jumps to its target.
// A steerSpeed of 0 therefore steers at once.
float moveTowards(float from, float to, float maxStep) {
  if (maxStep <= 0.0f || !std::isfinite(maxStep)) return to;
  return from + std::clamp(to - from, -maxStep, maxStep);
}

float pickStronger(float a, float b) { return std::abs(b) > std::abs(a) ? b : a; }

// Strictly below: the walk starts at the parent, so an object does not count as below itself.
bool isBelow(const SceneObject& o, const SceneObject& ancestor) {
  for (const SceneObject* p = o.parent(); p; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}

}  // namespace

DrivingInput DrivingInput::clamped() const {
  DrivingInput out;
  out.throttle = std::clamp(finiteOr0(throttle), -1.0f, 1.0f);
  out.brake = std::clamp(finiteOr0(brake), 0.0f, 1.0f);
  out.steer = std::clamp(finiteOr0(steer), -1.0f, 1.0f);
  out.handbrake = handbrake;
  return out;
}

DrivingInput strongest(const DrivingInput& a, const DrivingInput& b) {
  DrivingInput out;
  out.throttle = pickStronger(a.throttle, b.throttle);
  out.brake = pickStronger(a.brake, b.brake);
  out.steer = pickStronger(a.steer, b.steer);
  out.handbrake = a.handbrake || b.handbrake;
  return out;
}

DrivingInput keyboardDrivingInput(const Input& input) {
  auto held = [&](Key a, Key b) { return input.getKey(a) || input.getKey(b); };
  DrivingInput in;
  // Opposite keys held together cancel to 0.
  in.throttle = (held(Key::Up, Key::W) ? 1.0f : 0.0f) - (held(Key::Down, Key::S) ? 1.0f : 0.0f);
  in.steer = (held(Key::Right, Key::D) ? 1.0f : 0.0f) - (held(Key::Left, Key::A) ? 1.0f : 0.0f);
  in.handbrake = input.getKey(Key::Space);
  return in;
}

DrivingInput gamepadDrivingInput(const Input& input) {
  DrivingInput in;
  // The brake trigger becomes negative throttle and leaves `brake` at 0, so drive() decides from
  // the speed whether it brakes or reverses. Both triggers pressed equally cancel out.
  in.throttle = input.axis(Axis::Throttle) - input.axis(Axis::Brake);
  in.steer = input.axis(Axis::SteerX);
  in.handbrake = input.axis(Axis::Handbrake) > 0.5f;
  return in.clamped();
}

struct CarController::Guarded : GuardedVehicle {
  using GuardedVehicle::GuardedVehicle;
  // Indexed like Bullet's wheels, so it must grow in step with addWheel().
  std::vector<char> rear;  // per wheel: takes the handbrake
};

// Constructor and destructor are defined here, where Guarded is complete; the header only declares
// it, and the unique_ptr needs the full type to delete it.
CarController::CarController() = default;

CarController::~CarController() { removeFromWorld(); }

CarController* CarController::driven(World& world) {
  DrivingCamera* cam = DrivingCamera::active(world);
  SceneObject* target = cam ? cam->target.get() : nullptr;
  if (!target) return nullptr;
  // The camera may follow a child of the car, so the search goes up through the parents. A
  // disabled car counts as none and gets no player input.
  CarController* car = target->getComponentInParent<CarController>();
  return car && car->isActiveAndEnabled() ? car : nullptr;
}

int CarController::wheelCount() const { return vehicle_ ? vehicle_->getNumWheels() : 0; }

bool CarController::wheelOnGround(int wheel) const {
  // wheelCount() is 0 without a vehicle, so the range check also keeps vehicle_ from being
  // dereferenced when null.
  return wheel >= 0 && wheel < wheelCount() && vehicle_->getWheelInfo(wheel).m_raycastInfo.m_isInContact;
}

bool CarController::isFrontWheel(int wheel) const {
  return wheel >= 0 && wheel < wheelCount() && vehicle_->getWheelInfo(wheel).m_bIsFrontWheel;
}

glm::vec3 CarController::wheelPosition(int wheel) const {
  if (wheel < 0 || wheel >= wheelCount() || !body_) return glm::vec3(0.0f);
  // Recomputes the wheel from the chassis as it stands now; false tells Bullet not to use the
  // interpolated pose of the motion state.
  vehicle_->updateWheelTransform(wheel, false);
  return fromBullet(vehicle_->getWheelTransformWS(wheel).getOrigin());
}

glm::quat CarController::wheelRotation(int wheel) const {
  if (wheel < 0 || wheel >= wheelCount() || !body_) return glm::quat(1, 0, 0, 0);
  vehicle_->updateWheelTransform(wheel, false);
  return fromBullet(vehicle_->getWheelTransformWS(wheel).getRotation());
}

// ---------------------------------------------------------------- lifecycle

void CarController::onCreate() {
  body_ = object().getComponent<Body>();
  if (!body_) logError("CarController on '" + object().path() + "' needs a Body on the same object");
  makeBodyClone();
  if (body_) buildVehicle();
}

void CarController::onEnable() { addToWorld(); }

void CarController::onDisable() {
  removeFromWorld();
  // Makes input() read neutral while the car is off. The automation fields keep their values and
  // count again once it is enabled.
  input_ = {};
}

void CarController::onDestroy() { removeFromWorld(); }

// One chassis collider: the copy takes part, the template stays as authored but off.
void CarController::makeBodyClone() {
  for (int i = 0; i < object().childCount(); ++i)
    if (SceneObject* c = object().child(i); c->name() == kBodyCloneName) {
      bodyClone_ = c;  // made by an earlier controller of a copied car
      // A controller whose template is the clone itself must not switch it off, as that would
      // leave the car without its chassis collider.
      if (bodyTemplate && bodyTemplate.get() != c) bodyTemplate->setActive(false);
      return;
    }
  if (!bodyTemplate) {
    logWarning("CarController on '" + object().path() + "' has no bodyTemplate: no " + kBodyCloneName);
    return;
  }
  SceneObject& original = *bodyTemplate;
  if (!isBelow(original, object())) {
    logError("CarController on '" + object().path() + "': bodyTemplate must be below the car");
    return;
  }
  SceneObject& copy = world().instantiate(original, &object());
  copy.setName(kBodyCloneName);
  // The copy hangs directly under the car. A template nested deeper has its local pose relative to
  // another parent, so its world pose and scale are carried over: world scale 2 under a car of
  // scale 2 becomes local scale 1.
  if (original.parent() != &object()) {
    const glm::vec3 carScale = object().transform().lossyScale();
    copy.transform().setPositionAndRotation(original.transform().position(), original.transform().rotation());
    copy.transform().setLocalScale(original.transform().lossyScale() / carScale);
  }
  // A template may have been authored inactive, and the copy has to take part regardless.
  copy.setActive(true);
  original.setActive(false);
  bodyClone_ = copy;
}

void CarController::buildVehicle() {
  const Transform& car = transform();
  // Rotation only, so that mounts keep world metres even if the car object is scaled.
  const glm::quat toCar = glm::inverse(car.rotation());
  std::vector<glm::vec3> mounts;
  for (size_t i = 0; i < wheels.size(); ++i) {
    if (!wheels[i]) {
      logError("CarController on '" + object().path() + "': wheels[" + std::to_string(i) + "] is empty");
      continue;
    }
    // Chassis space is unscaled: Bullet works in metres.
    mounts.push_back(toCar * (wheels[i]->transform().position() - car.position()));
  }
  if (mounts.empty()) {
    logError("CarController on '" + object().path() + "' has no wheels");
    return;
  }
  float meanZ = 0.0f;
  // The mean divides the axles: mounts at z 1.4, 1.4, -1.2 and -1.2 give 0.1, so the first two are
  // front wheels.
  for (glm::vec3 m : mounts) meanZ += m.z / static_cast<float>(mounts.size());

  PhysicsSystem& physics = PhysicsSystem::of(world());
  // The vehicle keeps a plain pointer to the raycaster. raycaster_ is declared before vehicle_ in
  // the class, so it is destroyed after it; keep that order.
  raycaster_ = std::make_unique<SolidOnlyVehicleRaycaster>(physics.dynamicsWorld(), body_->rigidBody());
  btRaycastVehicle::btVehicleTuning tuning;
  vehicle_ = std::make_unique<Guarded>(tuning, body_->rigidBody(), raycaster_.get(), body_);
  vehicle_->setCoordinateSystem(0, 1, 2);  // x right, y up, z forward
  for (glm::vec3 m : mounts) {
    // The margin absorbs rounding in the mean. If all mounts share one z, none is front: nothing
    // steers and every wheel takes the handbrake.
    const bool front = m.z > meanZ + 1e-4f;
    // This axle makes Bullet's forward +z; positive steering then turns towards +x.
    vehicle_->addWheel(toBullet(m), btVector3(0, -1, 0), btVector3(-1, 0, 0), suspensionRestLength, wheelRadius,
                       tuning, front);
    vehicle_->rear.push_back(!front);
  }
}

void CarController::addToWorld() {
  if (vehicle_) vehicle_->joinWorld(world());
}

void CarController::removeFromWorld() {
  if (vehicle_) vehicle_->leaveWorld();
}

// ---------------------------------------------------------------- driving

bool CarController::frozen() const { return !body_ || body_->isKinematic() || !body_->inSimulation(); }

// The physics writes a dynamic body's pose into its transform after each step, so
// a transform that differs from the chassis now was set by a script.
bool CarController::teleported() const {
  const btTransform& pose = body_->rigidBody()->getWorldTransform();
  const glm::vec3 moved = transform().position() - fromBullet(pose.getOrigin());
  // The absolute value is needed because q and -q are the same rotation.
  const float turn = std::abs(glm::dot(transform().rotation(), fromBullet(pose.getRotation())));
  // The limits are about 1 mm of movement and 0.16 degrees of turn, enough to ignore rounding
  // between the two poses.
  return glm::dot(moved, moved) > 1e-6f || turn < 1.0f - 1e-6f;
}

// Bullet keeps wheel forces until they are set again, so old ones have to be cleared whenever
// drive() is not going to replace them.
void CarController::stillWheels() {
  for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
    btWheelInfo& w = vehicle_->getWheelInfo(i);
    w.m_engineForce = 0.0f;
    w.m_brake = 0.0f;
    w.m_deltaRotation = 0.0f;
  }
}

void CarController::onFixedUpdate() {
  if (!vehicle_ || !body_) return;
  // Clamped before merging, so that an oversized automation value cannot outweigh the player by
  // more than its range allows.
  DrivingInput in = DrivingInput{throttle, brake, steer, handbrake}.clamped();
  if (driven(world()) == this) {
    DrivingInput player = strongest(touchDrivingInput(world()).clamped(), keyboardDrivingInput(world().input));
    player = strongest(player, gamepadDrivingInput(world().input));
    // Reverse gear flips only the player's throttle, before automation is merged in; a script's
    // throttle keeps its sign.
    if (GearIndicator::current(world()) == GearIndicator::Reverse) player.throttle = -player.throttle;
    in = strongest(in, player);
  }
  input_ = in;
  const btVector3 velocity = body_->rigidBody()->getLinearVelocity();
  // Only the part along the car's nose counts: 5 m/s forward reads 18 km/h, pure sideways sliding
  // 0, and reversing is negative. drive() relies on that sign.
  currentSpeed = kKmh * velocity.dot(toBullet(transform().forward()));
  // Checked after input and speed are stored, so both read-outs stay current on a frozen car.
  if (frozen()) {
    stillWheels();
    return;
  }
  // A parked car may sleep, and its wheels push it only once it is awake.
  if (in.throttle != 0.0f || in.steer != appliedSteer_) body_->rigidBody()->activate();
  // Bullet recomputes contacts from the new pose; only the spin would carry over.
  if (teleported()) stillWheels();
  drive(in, world().time.fixedDeltaTime);
}

float CarController::steerLockAt(float kmh) const {
  // With a 30 degree lock, steerFade 0.5 and maxSpeed 35, at 17.5 km/h half of the fade applies:
  // 30 * (1 - 0.25) = 22.5 degrees. Beyond maxSpeed the lock shrinks no further.
  const float share = maxSpeed > 0.0f ? std::min(std::abs(kmh) / maxSpeed, 1.0f) : 0.0f;
  return maxSteerAngle * (1.0f - std::clamp(steerFade, 0.0f, 1.0f) * share);
}

float CarController::pullAt(float kmh) const {
  const float grip = std::max(motorForce, 0.0f);
  if (power <= 0.0f) return grip;
  // Force is power over speed, and the floor avoids dividing by zero at rest. At 50 hp about
  // 31,700 W reach the ground: 3,260 N at 35 km/h, while below roughly 14 km/h a motorForce of
  // 8000 is the limit.
  const float ms = std::max(std::abs(kmh) / kKmh, kPowerFloorMs);
  return std::min(grip, power * kWattsPerHp * kDrivetrain / ms);
}

// What holds the car back besides its brakes, in N.
float CarController::resistance(bool coasting) const {
  float r = std::max(rollingResistance, 0.0f);
  if (coasting) r += std::max(engineBraking, 0.0f);
  if (implementLowered) r += std::max(implementDrag, 0.0f);
  if (turnScrub > 0.0f) {
    // The front tyres' turning force, m·v·yaw rate on half the car, leans back by the steer angle.
    const float v = std::abs(currentSpeed) / kKmh;
    const float yawRate = std::abs(body_->rigidBody()->getAngularVelocity().getY());
    const float angle = std::abs(appliedSteer_) * glm::radians(steerLockAt(currentSpeed));
    // For 1000 kg at 5 m/s, turning at 0.4 rad/s with the wheels at 30 degrees and turnScrub 1,
    // this adds 0.5 * 1000 * 5 * 0.4 * 0.5 = 500 N.
    r += std::min(turnScrub, 1.0f) * 0.5f * body_->mass() * v * yawRate * std::sin(angle);
  }
  return r;
}

void CarController::drive(const DrivingInput& in, float dt) {
  const int n = vehicle_->getNumWheels();
  const int rearCount = static_cast<int>(std::count(vehicle_->rear.begin(), vehicle_->rear.end(), 1));
  const float mass = body_->mass();

  // At steerSpeed 5 and a step of 0.02 s the value moves by 0.1, so centre to full lock takes ten
  // steps.
  appliedSteer_ = moveTowards(appliedSteer_, in.steer, steerSpeed * dt);
  const float steerAngle = appliedSteer_ * glm::radians(steerLockAt(currentSpeed));

  float drive = in.throttle;
  float brakeN = in.brake * brakeForce;
  // A throttle against the motion brakes first and reverses once stopped.
  if (drive * currentSpeed < 0.0f && std::abs(currentSpeed) > kStoppedKmh) {
    // The stronger of pedal and opposing throttle applies; they do not add up.
    brakeN = std::max(brakeN, std::abs(drive) * brakeForce);
    drive = 0.0f;
  }
  if (in.brake > 0.0f) drive = 0.0f;
  // With maxSpeed 35 the fade spans 3.5 km/h: at 33.25 the gap is 1.75 and half the drive remains,
  // at 35 or more none. The lower bound of 0.1 avoids dividing by zero when a limit is 0.
  auto taper = [](float gap, float limit) { return std::clamp(gap / std::max(kTaperShare * limit, 0.1f), 0.0f, 1.0f); };
  if (drive > 0.0f) drive *= taper(maxSpeed - currentSpeed, maxSpeed);
  // currentSpeed is negative in reverse, so the sum is the gap left to the limit.
  if (drive < 0.0f) drive *= taper(maxReverseSpeed + currentSpeed, maxReverseSpeed);
  // Judged by the input, not by `drive`, which the taper may have brought to 0 while the throttle
  // is still held.
  const bool coasting = in.throttle == 0.0f && brakeN == 0.0f;
  // Resistance eats into the pull first; what is left over acts as a brake, which never reverses the car.
  const float held = resistance(coasting);
  // With 8000 N of pull and 600 N held, full throttle leaves 7400 N for the engine. At 0.05
  // throttle the 400 N fall short, and the missing 200 N go to the brakes.
  float pull = std::abs(drive) * pullAt(currentSpeed) - held;
  if (pull < 0.0f) {
    brakeN = std::max(brakeN, 0.0f) - pull;
    pull = 0.0f;
  } else {
    brakeN = std::max(brakeN, 0.0f) + (drive == 0.0f ? held : 0.0f);
  }
  const float engineTotal = drive < 0.0f ? -pull : pull;

  for (int i = 0; i < n; ++i) {
    btWheelInfo& w = vehicle_->getWheelInfo(i);
    // The settings are written to the wheels every step, so changes to the fields take effect
    // while driving.
    w.m_wheelsRadius = wheelRadius;
    w.m_suspensionRestLength1 = suspensionRestLength;
    // Bullet wants centimetres here: a rest length of 0.35 m allows 35 cm of travel.
    w.m_maxSuspensionTravelCm = suspensionRestLength * 100.0f;
    w.m_suspensionStiffness = suspensionStiffness;
    w.m_wheelsDampingRelaxation = suspensionDamping;
    w.m_wheelsDampingCompression = suspensionCompression;
    w.m_frictionSlip = wheelFriction;
    w.m_rollInfluence = rollInfluence;
    w.m_maxSuspensionForce = kSpringHeadroom * mass * kGravity;

    float engine = engineTotal / static_cast<float>(n);
    // Bullet takes the brake as the largest impulse per step.
    float brakeImpulse = brakeN * dt / static_cast<float>(n);
    if (in.handbrake && vehicle_->rear[i]) {
      // The rear wheels' engine share is dropped, not passed to the front ones.
      engine = 0.0f;
      // Shared among the rear wheels alone: 12000 N over 0.02 s and two wheels adds 120 N·s to
      // each.
      brakeImpulse += std::max(handbrakeForce, 0.0f) * dt / static_cast<float>(std::max(rearCount, 1));
    }
    vehicle_->setSteeringValue(w.m_bIsFrontWheel ? steerAngle : 0.0f, i);
    vehicle_->applyEngineForce(engine, i);
    vehicle_->setBrake(brakeImpulse, i);
  }
}

void CarController::onLateUpdate() {
  if (!vehicle_ || !body_) return;
  // Measured again, since onFixedUpdate took its value before the forces it set could act.
  currentSpeed = kKmh * body_->rigidBody()->getLinearVelocity().dot(toBullet(transform().forward()));
  // Either list may be the shorter one; wheels without a model are skipped.
  const int n = std::min(wheelCount(), static_cast<int>(wheelModels.size()));
  for (int i = 0; i < n; ++i)
    if (SceneObject* model = wheelModels[i].get())
      model->transform().setPositionAndRotation(wheelPosition(i), wheelRotation(i));
}

const TypeInfo& CarController::staticType() {
  // Built once, on the first call; later calls return the same object.
  static const TypeInfo info = TypeBuilder<CarController>("CarController")
                                   .field("wheels", &CarController::wheels)
                                   .field("wheelModels", &CarController::wheelModels)
                                   .field("bodyTemplate", &CarController::bodyTemplate)
                                   .field("wheelRadius", &CarController::wheelRadius)
                                   .field("suspensionRestLength", &CarController::suspensionRestLength)
                                   .field("suspensionStiffness", &CarController::suspensionStiffness)
                                   .field("suspensionDamping", &CarController::suspensionDamping)
                                   .field("suspensionCompression", &CarController::suspensionCompression)
                                   .field("wheelFriction", &CarController::wheelFriction)
                                   .field("rollInfluence", &CarController::rollInfluence)
                                   .field("motorForce", &CarController::motorForce)
                                   .field("power", &CarController::power)
                                   .field("brakeForce", &CarController::brakeForce)
                                   .field("handbrakeForce", &CarController::handbrakeForce)
                                   .field("rollingResistance", &CarController::rollingResistance)
                                   .field("engineBraking", &CarController::engineBraking)
                                   .field("implementDrag", &CarController::implementDrag)
                                   .field("turnScrub", &CarController::turnScrub)
                                   .field("maxSteerAngle", &CarController::maxSteerAngle)
                                   .field("steerFade", &CarController::steerFade)
                                   .field("steerSpeed", &CarController::steerSpeed)
                                   .field("maxSpeed", &CarController::maxSpeed)
                                   .field("maxReverseSpeed", &CarController::maxReverseSpeed)
                                   .field("throttle", &CarController::throttle)
                                   .field("brake", &CarController::brake)
                                   .field("steer", &CarController::steer)
                                   .field("handbrake", &CarController::handbrake)
                                   .field("implementLowered", &CarController::implementLowered)
                                   .field("currentSpeed", &CarController::currentSpeed)
                                   .build();
  return info;
}

}  // namespace hv::vehicle
