#include "game/level/checkpoints.h"

#include <cmath>
#include <cstdio>

#include "engine/anim/animation.h"
#include "engine/anim/animation_controller.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "game/level/direction_arrow.h"
#include "game/level/level_support.h"
#include "game/level/ui_script.h"

namespace harvona {

namespace {

constexpr const char* kCheckPointTag = "CheckPoint";
constexpr const char* kRespawnTag = "respawn";
constexpr const char* kMarkerTag = "yellowicon";
constexpr const char* kPlayerTag = "Player";

// Lives and heart slots shown per selected tractor 0..3.
constexpr int kLivesByVehicle[] = {2, 3, 4, 5};

void setActiveAt(const std::vector<hv::Ref<hv::SceneObject>>& array, int index, bool on, const char* what) {
  setActive(element(array, index, what), on);
}

}  // namespace

std::string vectorText(glm::vec3 v) {
  // Rounds to two decimals; a value that rounds to zero prints without its sign.
  auto part = [](float f) {
    if (std::fabs(f) < 0.005f) f = 0.0f;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(f));
    return std::string(buf);
  };
  return "(" + part(v.x) + ", " + part(v.y) + ", " + part(v.z) + ")";
}

// ---------------------------------------------------------------- forReSpawn

hv::Ref<forReSpawn> forReSpawn::instance_;

void forReSpawn::onCreate() {
  instance_ = this;
  count = 0;
  arrowCount = 0;
  const int vehicle = selectedVehicle(world());
  if (vehicle < 0 || vehicle >= static_cast<int>(std::size(kLivesByVehicle))) return;
  numberOfHearts = kLivesByVehicle[vehicle];
  for (int i = 0; i < numberOfHearts; ++i) setActiveAt(hearts, i, true, "forReSpawn.hearts");
}

void forReSpawn::onTriggerEnter(hv::Collider& other) {
  const std::string& tag = other.object().tag();
  // A vehicle made of several colliders enters a volume once per collider in the
  // same physics step; a checkpoint still counts once and a fall costs one life.
  if (tag == kCheckPointTag && other.enabled()) passCheckpoint(other);
  if (tag == kRespawnTag && !respawnedThisStep()) respawn();
  if (tag == kMarkerTag) {
    hv::logInfo("i am destroying");
    world().destroy(other.object(), 0.5f);
  }
}

void forReSpawn::passCheckpoint(hv::Collider& volume) {
  setActive(resetButton.get(), true);
  if (UIScript* ui = UIScript::instance(); ui && ui->fade_image) {
    if (auto* anim = ui->fade_image->getComponent<hv::AnimationController>()) anim->rewind();
    ui->fade_image->setActive(true);
  }
  if (empty) {
    hv::logInfo(vectorText(empty->transform().position()) + "before Pos empty ");
    // The vehicle's pose at the moment of contact, not the checkpoint's.
    empty->transform().setPositionAndRotation(transform().position(), transform().rotation());
  } else {
    logContentFault("forReSpawn has no respawn anchor (empty)");
  }
  volume.setEnabled(false);  // each checkpoint counts once
  if (empty) hv::logInfo(vectorText(empty->transform().position()) + "After Pos empty ");
  ++arrowCount;
  // A level without an arrow still keeps its chain.
  if (DirectionArrow* arrow = DirectionArrow::instance()) arrow->once = false;
}

bool forReSpawn::respawnedThisStep() const {
  const hv::Time& t = world().time;
  return t.inFixedStep && t.fixedTime == lastRespawnStep_;
}

void forReSpawn::respawn() {
  if (world().time.inFixedStep) lastRespawnStep_ = world().time.fixedTime;
  putVehicleAtAnchor();
  invoke("forPlayerStop", 0.2f);
  invoke("forPlayerPlay", 0.4f);
  --numberOfHearts;
  if (hv::SceneObject* red = element(redHearts, numberOfHearts, "forReSpawn.redHearts"))
    if (auto* anim = red->getComponent<hv::Animation>()) anim->setEnabled(true);
  invoke("destroyRedHeart", 1.0f);
  hv::logInfo(std::to_string(count) + "    Counter ");
  if (numberOfHearts == count) {
    // The delayed hiding waits on game time, which stops here: the last heart goes now.
    setActiveAt(redHearts, numberOfHearts, false, "forReSpawn.redHearts");
    setActive(lvlFail.get(), true);
    world().time.timeScale = 0.0f;
  }
}

void forReSpawn::putVehicleAtAnchor() {
  if (!empty) return logContentFault("forReSpawn has no respawn anchor (empty)");
  transform().setPositionAndRotation(empty->transform().position(), empty->transform().rotation());
}

void forReSpawn::forPlayerStop() { setBodyKinematic(world().findWithTag(kPlayerTag), true); }

void forReSpawn::forPlayerPlay() { setBodyKinematic(world().findWithTag(kPlayerTag), false); }

void forReSpawn::destroyRedHeart() {
  // The count as it is now: two losses within a second hide the same heart twice.
  setActiveAt(redHearts, numberOfHearts, false, "forReSpawn.redHearts");
}

void forReSpawn::resetPos() { putVehicleAtAnchor(); }

const hv::TypeInfo& forReSpawn::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<forReSpawn>("forReSpawn")
                                       .field("resetButton", &forReSpawn::resetButton)
                                       .field("empty", &forReSpawn::empty)
                                       .field("count", &forReSpawn::count)
                                       .field("arrowCount", &forReSpawn::arrowCount)
                                       .field("lvlFail", &forReSpawn::lvlFail)
                                       .field("hearts", &forReSpawn::hearts)
                                       .field("redHearts", &forReSpawn::redHearts)
                                       .field("numberOfHearts", &forReSpawn::numberOfHearts)
                                       .method("forPlayerStop", &forReSpawn::forPlayerStop)
                                       .method("forPlayerPlay", &forReSpawn::forPlayerPlay)
                                       .method("destroyRedHeart", &forReSpawn::destroyRedHeart)
                                       .method("resetPos", &forReSpawn::resetPos)
                                       .build();
  return info;
}

// ---------------------------------------------------------------- forRemoveArrow

void forRemoveArrow::onTriggerEnter(hv::Collider& other) {
  // The vehicle's colliders may sit on children of its tagged body.
  const hv::Body* body = other.attachedBody();
  if (other.object().tag() == kPlayerTag || (body && body->object().tag() == kPlayerTag)) world().destroy(object());
}

const hv::TypeInfo& forRemoveArrow::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<forRemoveArrow>("forRemoveArrow").build();
  return info;
}

// ---------------------------------------------------------------- checkpointsForArror

const hv::TypeInfo& checkpointsForArror::staticType() {
  static const hv::TypeInfo info =
      hv::TypeBuilder<checkpointsForArror>("checkpointsForArror").field("checks", &checkpointsForArror::checks).build();
  return info;
}

}  // namespace harvona
