/*
 * Runs the change from walking to driving as a chain of short steps. Triggers tagged kDoorTrigger
 * switch the get-in button on and off, and EnterVehicle starts the dimming and schedules Step1,
 * which takes the farmer away. Step2 is not scheduled here: BlackPanel calls it through
 * TractorEntry::instance(), so the dimming animation decides when driving begins. The index num,
 * read once from the saved selection, picks the entry in both personPoint and tractorArr.
 * movingControl stands apart and only passes animation names to a controller.
 */
#include "game/level/vehicle_entry.h"

#include "engine/anim/animation_controller.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/level/level_support.h"
#include "game/level/ui_script.h"

namespace harvona {

hv::Ref<TractorEntry> TractorEntry::instance_;

namespace {
// Serves both as the tag tested in the trigger callbacks and as the object name searched in Step2,
// so the door object in the scene must carry it in both places.
constexpr const char* kDoorTrigger = "DoorTrigger";
}

void TractorEntry::onCreate() {
  instance_ = this;
  // Replaces whatever value the scene content gave num, before it is used as an index below.
  num = selectedVehicle(world());
  // All points go off first, so that just the one of the selected tractor is left showing.
  hidePersonPoints();
  setActive(tractorElement(personPoint, num, "TractorEntry.personPoint"), true);
}

void TractorEntry::hidePersonPoints() {
  for (auto& p : personPoint)
    if (p) p->setActive(false);
}

void TractorEntry::onTriggerEnter(hv::Collider& other) {
  if (other.object().tag() == kDoorTrigger) setActive(doorBtn.get(), true);
}

void TractorEntry::onTriggerExit(hv::Collider& other) {
  if (other.object().tag() == kDoorTrigger) setActive(doorBtn.get(), false);
}

void TractorEntry::EnterVehicle() {
  setActive(doorBtn.get(), false);
  setActive(dimAnim.get(), true);
  hidePersonPoints();
  // The farmer vanishes a quarter of a second into the dimming. Nothing makes Step2 wait for this,
  // so the panel's animation event has to come later than 0.25 s, or both cameras are active for a
  // while.
  invoke("Step1", 0.25f);
}

void TractorEntry::Step1() {
  setActive(farmer.get(), false);
  setActive(farmerCam.get(), false);
  // Scaled to nothing instead of deactivated, so the canvas object itself stays active.
  if (farmerCanvas) farmerCanvas->transform().setLocalScale(glm::vec3(0.0f));
}

void TractorEntry::Step2() {
  setActive(dimAnim.get(), false);
  setActive(driveCam.get(), true);
  setActive(driveCanvas.get(), true);
  hv::SceneObject* tractor = tractorElement(tractorArr, num, "TractorEntry.tractorArr");
  if (tractor) setActive(tractor->child(0), true);
  setBodyKinematic(tractor, false);
  seated_ = true;
  // With the door trigger gone, driving past it cannot bring the get-in button back.
  if (hv::SceneObject* door = world().find(kDoorTrigger))
    door->setActive(false);
  else
    logContentFault("no active object named DoorTrigger");
  if (UIScript* ui = UIScript::instance()) ui->ShowObjective();
}

const hv::TypeInfo& TractorEntry::staticType() {
  // Built once, on the first call. Step1 is started by its name through invoke, so the name
  // registered here and the one in EnterVehicle must change together.
  static const hv::TypeInfo info = hv::TypeBuilder<TractorEntry>("TractorEntry")
                                       .field("doorBtn", &TractorEntry::doorBtn)
                                       .field("dimAnim", &TractorEntry::dimAnim)
                                       .field("farmer", &TractorEntry::farmer)
                                       .field("farmerCam", &TractorEntry::farmerCam)
                                       .field("farmerCanvas", &TractorEntry::farmerCanvas)
                                       .field("driveCam", &TractorEntry::driveCam)
                                       .field("driveCanvas", &TractorEntry::driveCanvas)
                                       .field("tractorArr", &TractorEntry::tractorArr)
                                       .field("personPoint", &TractorEntry::personPoint)
                                       .field("num", &TractorEntry::num)
                                       .method("EnterVehicle", &TractorEntry::EnterVehicle)
                                       .method("Step1", &TractorEntry::Step1)
                                       .method("Step2", &TractorEntry::Step2)
                                       .build();
  return info;
}

// ---------------------------------------------------------------- BlackPanel

void BlackPanel::CallEnterFunction() {
  if (TractorEntry* entry = TractorEntry::instance())
    entry->Step2();
  else
    hv::logWarning("BlackPanel: no TractorEntry in this scene");
}

const hv::TypeInfo& BlackPanel::staticType() {
  static const hv::TypeInfo info =
      hv::TypeBuilder<BlackPanel>("BlackPanel").method("CallEnterFunction", &BlackPanel::CallEnterFunction).build();
  return info;
}

// ---------------------------------------------------------------- movingControl

void movingControl::set(const char* parameter) {
  // Looked up on each call, so a controller added later is found; without one the call does
  // nothing.
  if (auto* a = object().getComponent<hv::AnimationController>()) a->setBool(parameter, true);
}
void movingControl::idle() { set("idle"); }
void movingControl::walk() { set("walk"); }
void movingControl::run() { set("run"); }

const hv::TypeInfo& movingControl::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<movingControl>("movingControl")
                                       .method("idle", &movingControl::idle)
                                       .method("walk", &movingControl::walk)
                                       .method("run", &movingControl::run)
                                       .build();
  return info;
}

}  // namespace harvona
