/*
 * Turns player input into swept movement, facing and animation flags. Touch, gamepad and keyboard
 * are each brought to a vector no longer than 1, so onFixedUpdate() can compare them by length and
 * follow the longest. That vector becomes a world direction and a speed, which go to turnTowards()
 * and move(), and setGait() passes the result to the animator. move() does its own Bullet sweeps,
 * filtered by BlockingSweep, because the solver does not stop a kinematic body at walls.
 */
#include "packages/character/third_person_character.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_access.h"
#include "engine/ui/ui_rect.h"

namespace hv::character {

namespace {

// Pushes shorter than this count as standing still.
constexpr float kDeadZone = 0.1f;
// One sweep for the move itself and two for slides, enough to meet a second wall in a corner.
// Whatever is left after the last round is dropped.
constexpr int kSlideRounds = 3;
// Hits whose surface faces away from the move (or lies along it) do not block:
// the capsule may leave what it touches, and walk along the ground it stands on.
constexpr float kFacingSlack = 0.01f;

// Needed ahead of the clamp below, which would not reliably remove a NaN.
float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }

// Clamps each component first and the length after, so (0.3, 0.4) stays as it is, while (1, 1) and
// (3, 4) both come out as about (0.71, 0.71).
glm::vec2 withinReach(glm::vec2 v) {
  v = glm::clamp(glm::vec2(finiteOr0(v.x), finiteOr0(v.y)), glm::vec2(-1.0f), glm::vec2(1.0f));
  const float len = glm::length(v);
  return len > 1.0f ? v / len : v;
}

// Unit heading on the ground plane. A vector pointing straight up or down has none and gives zero,
// so callers test the length before they use it.
glm::vec3 flat(glm::vec3 v) {
  v.y = 0.0f;
  const float len = glm::length(v);
  return len > 1e-6f ? v / len : glm::vec3(0.0f);
}

// The capsule as the physics layer builds it: radius over the widest cross
// axis, the length along its own.
std::unique_ptr<btConvexShape> capsuleShape(const CapsuleCollider& c) {
  const ColliderShape s = c.shape();
  const glm::vec3 scale = glm::abs(c.transform().lossyScale());
  // A direction outside 0..2 is taken as the y axis.
  const int axis = s.direction >= 0 && s.direction <= 2 ? s.direction : 1;
  float across = 0.0f;
  for (int i = 0; i < 3; ++i)
    if (i != axis) across = std::max(across, scale[i]);
  const float r = std::max(std::abs(s.radius) * across, 1e-4f);
  // Bullet wants the length of the middle part without the round caps: at scale 1, height 1.8 and
  // radius 0.3 give 1.2. A capsule shorter than its own diameter gives 0, which is a sphere.
  const float cylinder = std::max(std::abs(s.height) * scale[axis] - 2.0f * r, 0.0f);
  if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
  if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
  return std::make_unique<btCapsuleShape>(r, cylinder);
}

// Keeps the nearest hit that really stands in the way. Start and end must differ, or `dir` cannot
// be normalized; move() makes sure of that by stopping at tiny lengths.
struct BlockingSweep : btCollisionWorld::ClosestConvexResultCallback {
  BlockingSweep(const btVector3& from, const btVector3& to, const btCollisionObject* self)
      : ClosestConvexResultCallback(from, to), self(self), dir((to - from).normalized()) {
    m_collisionFilterGroup = kKinematicGroup;
    m_collisionFilterMask = kSolidMask;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!(proxy->m_collisionFilterGroup & m_collisionFilterMask)) return false;
    // Passes over the character's own body, which the sweep starts inside, and objects without
    // contact response.
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return o != self && o->hasContactResponse();
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    const btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Returning the fraction unchanged leaves the sweep as if this hit had not happened. A floor's
    // normal is at right angles to a level move, so the dot product is 0 and it is ignored; a wall
    // met head-on gives -1 and is kept.
    if (n.dot(dir) > -kFacingSlack) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
  }
  const btCollisionObject* self;
  btVector3 dir;
};

}  // namespace

// ---------------------------------------------------------------- stick

void TouchStick::SetX(float x) { set({x, value.y}); }
void TouchStick::SetY(float y) { set({value.x, y}); }
void TouchStick::set(glm::vec2 v) { value = withinReach(v); }

void TouchStick::Release() {
  value = glm::vec2(0.0f);
  grabbedBy_ = -1;
}

void TouchStick::pointerDown(const PointerEvent& e) {
  if (grabbedBy_ >= 0) return;  // a second finger does not take it over
  grabbedBy_ = e.pointerId;
  // The press itself is the centre, so the stick reads 0 until the pointer is dragged.
  value = glm::vec2(0.0f);
}

void TouchStick::pointerDrag(const PointerEvent& e) {
  if (e.pointerId != grabbedBy_) return;
  const UiRect* rect = object().getComponent<UiRect>();
  if (!rect) return;
  const Rect r = rect->screenRect(e.screen);
  const float radius = 0.5f * std::min(r.w, r.h);
  // Written as a negation so that a NaN radius is refused along with 0. On a 200 by 160 rectangle
  // the radius is 80, and a drag of 40 to the right reads as x = 0.5.
  if (!(radius > 0.0f)) return;
  set((e.position - e.pressPosition) / radius);
}

void TouchStick::pointerUp(const PointerEvent& e) {
  if (e.pointerId == grabbedBy_) Release();
}

glm::vec2 gamepadStick(const Input& input) { return withinReach({input.axis(Axis::MoveX), input.axis(Axis::MoveY)}); }

glm::vec2 keyboardStick(const Input& input) {
  auto held = [&](Key a, Key b) { return input.getKey(a) || input.getKey(b); };
  // Opposite keys cancel out. Up and right together give (1, 1), which is scaled back below so
  // that diagonals are no faster.
  glm::vec2 v{(held(Key::Right, Key::D) ? 1.0f : 0.0f) - (held(Key::Left, Key::A) ? 1.0f : 0.0f),
              (held(Key::Up, Key::W) ? 1.0f : 0.0f) - (held(Key::Down, Key::S) ? 1.0f : 0.0f)};
  const float len = glm::length(v);
  return len > 1.0f ? v / len : v;
}

// ---------------------------------------------------------------- character

void ThirdPersonCharacter::onCreate() {
  // A dynamic body would fall and be pushed about; this one is placed by moves only.
  if (Body* body = object().getComponent<Body>()) body->setKinematic(true);
  else logWarning("ThirdPersonCharacter on '" + object().path() + "' has no Body: triggers will not see it");
  if (!object().getComponent<CapsuleCollider>())
    logWarning("ThirdPersonCharacter on '" + object().path() + "' has no CapsuleCollider: it walks through walls");
}

float ThirdPersonCharacter::move(glm::vec3 delta) {
  delta.y = 0.0f;
  // One bad component would otherwise end up in the position for good.
  if (!std::isfinite(delta.x) || !std::isfinite(delta.z)) return 0.0f;
  const glm::vec3 start = transform().position();
  CapsuleCollider* capsule = object().getComponent<CapsuleCollider>();
  // Without an enabled, solid capsule there is nothing to sweep, so the move is made in full.
  if (!capsule || !capsule->isActiveAndEnabled() || capsule->isTrigger()) {
    transform().setPosition(start + delta);
    return glm::length(delta);
  }
  PhysicsSystem& physics = PhysicsSystem::of(world());
  // Has to come before the sweeps, which test against the positions held by the physics world.
  physics.syncTransforms();
  const Body* body = capsule->attachedBody();
  const btCollisionObject* self = body ? body->rigidBody() : nullptr;
  const std::unique_ptr<btConvexShape> shape = capsuleShape(*capsule);
  const btQuaternion turn = toBullet(transform().rotation());
  glm::vec3 centre = transform().transformPoint(capsule->center());
  // The sweeps move the capsule's centre. The rotation is fixed during a move, so this one offset
  // leads back to the object's origin at the end.
  const glm::vec3 offset = start - centre;

  glm::vec3 remaining = delta;
  for (int round = 0; round < kSlideRounds; ++round) {
    const float len = glm::length(remaining);
    if (len < 1e-6f) break;
    const btVector3 from = toBullet(centre), to = toBullet(centre + remaining);
    BlockingSweep sweep(from, to, self);
    physics.dynamicsWorld()->convexSweepTest(shape.get(), btTransform(turn, from), btTransform(turn, to), sweep);
    if (!sweep.hasHit()) {
      centre += remaining;
      break;
    }
    // Stops short of the surface by the skin width: a move of 0.09 m hitting at half way travels
    // 0.045 - 0.02 = 0.025 m. If the surface is nearer than the skin, the result is 0 and never a
    // step back.
    const float travel = std::max(0.0f, sweep.m_closestHitFraction * len - skinWidth);
    centre += remaining * (travel / len);
    // What is left slides along the surface met.
    const glm::vec3 left = remaining * (1.0f - travel / len);
    // The normal is flattened so that a leaning surface acts as an upright wall. With (0.05, 0,
    // 0.05) left and a normal of (-1, 0, 0), the part into the wall goes and (0, 0, 0.05) remains.
    const glm::vec3 n = flat(fromBullet(sweep.m_hitNormalWorld));
    remaining = left - n * glm::dot(left, n);
    remaining.y = 0.0f;
  }
  transform().setPosition(centre + offset);
  // Measured straight from start to end, so a slide round a corner reports less than the path
  // covered.
  return glm::length(transform().position() - start);
}

void ThirdPersonCharacter::turnTowards(glm::vec3 dir, float dt) {
  const glm::vec3 f = flat(transform().forward());
  // With x before z, an angle of 0 faces +z and grows towards +x, which matches a rotation about
  // +y below.
  const float current = glm::length(f) > 0.0f ? std::atan2(f.x, f.z) : 0.0f;
  const float wanted = std::atan2(dir.x, dir.z);
  // Takes the shorter way round: from 170 to -170 degrees the plain difference is -340, and this
  // gives +20.
  float diff = std::remainder(wanted - current, 2.0f * glm::pi<float>());
  // At 720 degrees per second, a step of 0.02 s allows 14.4 degrees. A negative speed is raised to
  // 0, because std::clamp needs its lower bound no higher than its upper one.
  const float most = glm::radians(std::max(turnSpeed, 0.0f)) * dt;
  diff = std::clamp(diff, -most, most);
  transform().setRotation(glm::angleAxis(current + diff, glm::vec3(0.0f, 1.0f, 0.0f)));
}

void ThirdPersonCharacter::onFixedUpdate() {
  const Input& input = world().input;
  const glm::vec2 keys = keyboardStick(input);
  // `value` is a public field that can be written without going through set(), so it is limited
  // again here.
  const glm::vec2 touch = stick && stick->isActiveAndEnabled() ? withinReach(stick->value) : glm::vec2(0.0f);
  const glm::vec2 pad = gamepadStick(input);
  // Either stick is analog: its reach sets the pace.
  const glm::vec2 analog = glm::length(pad) > glm::length(touch) ? pad : touch;
  // On a tie the keyboard wins, and then shift decides about running.
  const bool fromStick = glm::length(analog) > glm::length(keys);
  const glm::vec2 push = fromStick ? analog : keys;
  const float amount = glm::length(push);

  if (amount < kDeadZone) {
    setGait(Gait::Idle);
    return;
  }
  // With the default values, a stick at 0.45 walks at half of walkSpeed, 0.8 m/s; at 0.9 it
  // reaches the threshold and runs at 4.5 m/s.
  const bool run = fromStick ? amount >= runThreshold : (input.getKey(Key::LeftShift) || input.getKey(Key::RightShift));
  glm::vec3 forward(0.0f, 0.0f, 1.0f), right(1.0f, 0.0f, 0.0f);
  if (camera) {
    // A camera looking straight down has no heading, and the world axes stay in use.
    if (glm::vec3 f = flat(camera->transform().forward()); glm::length(f) > 0.0f) {
      forward = f;
      right = glm::vec3(f.z, 0.0f, -f.x);  // +z turned a quarter towards +x
    }
  }
  // Cannot divide by zero: the axes are unit length and at right angles, and the push is at least
  // kDeadZone long.
  const glm::vec3 dir = glm::normalize(right * push.x + forward * push.y);
  const float dt = world().time.fixedDeltaTime;
  // The keyboard is all or nothing; the stick's reach sets the pace up to a walk.
  const float speed = run ? runSpeed : walkSpeed * (fromStick ? std::min(amount / runThreshold, 1.0f) : 1.0f);
  turnTowards(dir, dt);
  // Moves along the wanted direction and not the facing, so he sets off at full pace while still
  // turning.
  move(dir * speed * dt);
  setGait(run ? Gait::Run : Gait::Walk);
}

void ThirdPersonCharacter::setGait(Gait g) {
  // gaitShown_ stays false until an animator has first received the flags, so one assigned late
  // still gets the current gait on the next fixed step.
  if (g == gait_ && gaitShown_) return;
  gait_ = g;
  AnimationController* anim = animator.get();
  if (!anim) return;
  gaitShown_ = true;
  anim->setBool("idle", g == Gait::Idle);
  anim->setBool("walk", g == Gait::Walk);
  anim->setBool("run", g == Gait::Run);
}

// Release is registered a second time as "pointer_up"; called by either name, it lets go whichever
// pointer holds the stick.
const TypeInfo& TouchStick::staticType() {
  static const TypeInfo info = TypeBuilder<TouchStick>("TouchStick")
                                   .field("value", &TouchStick::value)
                                   .method("SetX", &TouchStick::SetX)
                                   .method("SetY", &TouchStick::SetY)
                                   .method("Release", &TouchStick::Release)
                                   .method("pointer_up", &TouchStick::Release)
                                   .build();
  return info;
}

const TypeInfo& ThirdPersonCharacter::staticType() {
  static const TypeInfo info = TypeBuilder<ThirdPersonCharacter>("ThirdPersonCharacter")
                                   .field("walkSpeed", &ThirdPersonCharacter::walkSpeed)
                                   .field("runSpeed", &ThirdPersonCharacter::runSpeed)
                                   .field("runThreshold", &ThirdPersonCharacter::runThreshold)
                                   .field("turnSpeed", &ThirdPersonCharacter::turnSpeed)
                                   .field("skinWidth", &ThirdPersonCharacter::skinWidth)
                                   .field("camera", &ThirdPersonCharacter::camera)
                                   .field("stick", &ThirdPersonCharacter::stick)
                                   .field("animator", &ThirdPersonCharacter::animator)
                                   .build();
  return info;
}

}  // namespace hv::character
