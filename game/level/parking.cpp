#include "game/level/parking.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/ui/graphic.h"
#include "game/level/level_support.h"
#include "game/level/ui_script.h"
#include "game/level/vehicle_entry.h"

namespace harvona {

namespace {

constexpr const char* kVehicleClone = "Body(Clone)";
constexpr const char* kPlayerTag = "Player";
constexpr const char* kAttachTag = "AttachTrigger";
constexpr const char* kItemTag = "TransportItem";
constexpr const char* kSurfaceTags[] = {"ground", "road", "offroad_area", "mountains"};
constexpr int kContactsToFail = 8;
constexpr float kCouplingHold = 0.5f;

// The tractor's children the coupling shows: coupler, trolley, load holder.
constexpr int kCouplerChild = 4;
constexpr int kTrolleyChild = 5;
constexpr int kLoadChild = 6;

// The other side of a contact carries `tag` on its collider's object or on the
// object of the body it belongs to (a vehicle's colliders sit on children).
bool carriesTag(const hv::Collision& c, const char* tag) {
  if (c.object && c.object->tag() == tag) return true;
  return c.body && c.body->object().tag() == tag;
}

bool isSurfaceTag(const std::string& tag) {
  for (const char* t : kSurfaceTags)
    if (tag == t) return true;
  return false;
}

// "SelectedVehicle" read anew each time, as the entry script's list is indexed.
hv::SceneObject* selectedTractor(hv::World& world) {
  TractorEntry* entry = TractorEntry::instance();
  if (!entry) {
    logContentFault("no TractorEntry for the coupling");
    return nullptr;
  }
  return tractorElement(entry->tractorArr, selectedVehicle(world), "TractorEntry.tractorArr");
}

hv::SceneObject* childAt(hv::SceneObject& tractor, int index) {
  hv::SceneObject* c = tractor.child(index);
  if (!c) logContentFault("'" + tractor.path() + "' has no child " + std::to_string(index));
  return c;
}

UIScript* controller() {
  UIScript* ui = UIScript::instance();
  if (!ui) logContentFault("no level controller (UIScript) to report to");
  return ui;
}

}  // namespace

// ---------------------------------------------------------------- Parking

bool Parking::isVehicle(const hv::Collider& c) {
  return c.object().name() == kVehicleClone || c.object().tag() == kPlayerTag;
}

void Parking::onCreate() { time = 0.0f; }

void Parking::showPanel(bool on) {
  if (!parkingBar) return logContentFault("Parking has no parkingBar");
  setActive(parkingBar->parent(), on);
}

void Parking::onUpdate() {
  if (!parkFlag) return;
  time += world().time.deltaTime;
  if (!parkingBar) return;
  if (auto* bar = parkingBar->getComponent<hv::Image>())
    bar->setFillAmount(parkTime > 0.0f ? time / parkTime : 1.0f);  // no time needed: full at once
}

void Parking::onTriggerEnter(hv::Collider& other) {
  hv::logInfo(other.object().name());
  hv::logInfo(other.object().tag());
  if (!isVehicle(other)) return;
  parkFlag = true;
  showPanel(true);
}

void Parking::onTriggerStay(hv::Collider& other) {
  if (!isVehicle(other)) return;
  // A second collider of the vehicle still inside keeps the time running.
  parkFlag = true;
  if (time >= parkTime && !lvlCompleteFlag) {
    lvlCompleteFlag = true;
    if (UIScript* ui = controller()) ui->SuccessFunction();
  }
}

void Parking::onTriggerExit(hv::Collider& other) {
  if (!isVehicle(other)) return;
  parkFlag = false;  // `time` keeps its value: a return goes on from there
  showPanel(false);
}

const hv::TypeInfo& Parking::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<Parking>("Parking")
                                       .field("parkingBar", &Parking::parkingBar)
                                       .field("time", &Parking::time)
                                       .field("parkTime", &Parking::parkTime)
                                       .field("parkFlag", &Parking::parkFlag)
                                       .field("lvlCompleteFlag", &Parking::lvlCompleteFlag)
                                       .build();
  return info;
}

// ---------------------------------------------------------------- TrailerAttachScr

void TrailerAttachScr::onTriggerEnter(hv::Collider& other) {
  if (other.object().tag() != kAttachTag) return;
  hv::SceneObject* tractor = selectedTractor(world());
  if (!tractor) return;
  setActive(childAt(*tractor, kCouplerChild), true);
  hv::SceneObject* trolley = childAt(*tractor, kTrolleyChild);
  setActive(trolley, true);
  setBodyKinematic(trolley, false);
  setBodyKinematic(tractor, true);  // held still until Func
  setActive(childAt(*tractor, kLoadChild), true);
  if (hv::SceneObject* waiting = other.object().parent())
    waiting->setActive(false);
  else
    logContentFault("attach trigger '" + other.object().path() + "' has no trolley above it");
  invoke("Func", kCouplingHold);
}

void TrailerAttachScr::Func() {
  object().setActive(false);  // the hitch: no second coupling
  setBodyKinematic(selectedTractor(world()), false);
}

const hv::TypeInfo& TrailerAttachScr::staticType() {
  static const hv::TypeInfo info =
      hv::TypeBuilder<TrailerAttachScr>("TrailerAttachScr").method("Func", &TrailerAttachScr::Func).build();
  return info;
}

// ---------------------------------------------------------------- LevelFail

void LevelFail::onCreate() { count = 0; }

void LevelFail::onCollisionEnter(hv::Collision& collision) {
  if (!isSurfaceTag(object().tag()) || !carriesTag(collision, kItemTag)) return;
  hv::logInfo("Item");
  // Contacts, not items: the same box bouncing counts again.
  if (++count < kContactsToFail) return;
  count = 0;
  if (UIScript* ui = controller()) ui->FailFunction();
}

const hv::TypeInfo& LevelFail::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<LevelFail>("LevelFail").field("count", &LevelFail::count).build();
  return info;
}

// ---------------------------------------------------------------- destroy_me

void destroy_me::onCollisionEnter(hv::Collision& collision) {
  if (!carriesTag(collision, kPlayerTag)) return;
  // Every hit reports again; the dialog stops time soon after.
  if (UIScript* ui = controller()) ui->FailFunction();
}

const hv::TypeInfo& destroy_me::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<destroy_me>("destroy_me").build();
  return info;
}

}  // namespace harvona
