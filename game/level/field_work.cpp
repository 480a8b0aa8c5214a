/*
 * Turns an implement's contact with a patch into progress on the level. PatchTrigger reads the
 * collider's tag, switches the patch to its worked look and calls Manager::countPatch, which fills
 * the bar and asks for the last-patch markers to be brought up to date. Manager::onUpdate does
 * that marking and reports success once, so neither happens inside a trigger event.
 * FieldAreaProgress shows and hides the panel around the same bar, and BtnsController switches the
 * implement's effects and tells the tractor that it is lowered. The parts find the manager through
 * Manager::instance(), so it must be created before patches are worked.
 */
#include "game/level/field_work.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/anim/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/level/level_support.h"
#include "game/level/ui_script.h"
#include "game/level/vehicle_entry.h"
#include "game/shell/shell.h"
#include "packages/vehicle/car_controller.h"

namespace harvona {

namespace {

// One crop area and the levels that grow its crop, both ends included; the name must equal the
// area object's name exactly.
struct CropArea {
  const char* name;
  int firstLevel, lastLevel;
};
// The fifth level of each group of five has no crop area.
constexpr std::array<CropArea, 5> kCropAreas{{
    {"WheatAREA", 0, 3},
    {"SunflowerAREA", 5, 8},
    {"CornAREA", 10, 13},
    {"RiceAREA", 15, 18},
    {"CottonAREA", 20, 23},
}};
// Must be kept in step with the gaps between the ranges above.
constexpr std::array<int, 5> kLevelsWithoutCropAreas{4, 9, 14, 19, 24};

// Children of a patch whose scale animation plays when sprayed or harvested.
constexpr int kAnimatedPatchChildren = 4;
// Effect objects an implement switches with its buttons.
constexpr int kPloughHarvesterEffects = 3;
constexpr int kSprayerEffects = 8;

enum class Work { None, Plough, Seed, GrowOrCut };

// Sprayer and harvester share one kind because a patch reacts to both in the same way. An unknown
// tag gives None, which the patch ignores.
Work workOf(const std::string& tag) {
  if (tag == kPlougherTag) return Work::Plough;
  if (tag == kSeederTag) return Work::Seed;
  if (tag == kSprayerTag || tag == kHarvesterTag) return Work::GrowOrCut;
  return Work::None;
}

// Gives null after logging the parent's path and the index, so a caller can skip the one child and
// carry on with the rest.
hv::SceneObject* childOf(hv::SceneObject& parent, int index, const char* what) {
  if (hv::SceneObject* c = parent.child(index)) return c;
  logContentFault(std::string(what) + " '" + parent.path() + "' has no child " + std::to_string(index));
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- Manager

hv::Ref<Manager> Manager::instance_;

// The counts are rebuilt from the object's children, whatever values the registered fields held
// before. Children added later are not counted.
void Manager::onCreate() {
  instance_ = this;
  patchesDone = 0.0f;
  patches.clear();
  for (int i = 0; i < object().childCount(); ++i) patches.emplace_back(object().child(i));
  totalPatches = static_cast<float>(patches.size());
  marksDue_ = true;  // a small field starts with its last patches
}

void Manager::onUpdate() {
  // Comes before the flag check, so markers are still removed from patches worked after the win
  // has been reported.
  if (marksDue_) markLastPatches();
  if (flag) return;
  // Single precision, in this order: 100 patches need 99, 50 need 50, 200 need 198.
  if (patchesDone >= totalPatches / 100.0f * 99.0f) {
    // Set before the call, so success is reported only once, even if there is no controller to
    // receive it.
    flag = true;
    if (UIScript* ui = UIScript::instance())
      ui->SuccessFunction();
    else
      logContentFault("the field is done but there is no level controller to tell");
  }
}

void Manager::countPatch() {
  patchesDone += 1.0f;
  if (pBar) pBar->setFillAmount(patchesDone / totalPatches);
  const double now = world().time.unscaledTime;
  // The gap is tested first, so no sound is tried within it. The time is stored only when
  // playIfHeard reports success, so an unheard try does not delay the next sound.
  if (now - lastWorkSound_ >= workSoundGap && playIfHeard(object().getComponent<hv::AudioSource>()))
    lastWorkSound_ = now;
  // Next frame, outside the trigger event that counted it.
  marksDue_ = true;
}

namespace {
// A patch is open until worked: its trigger box goes off then.
bool patchOpen(const hv::SceneObject& patch) {
  // A patch without a box counts as worked here, so it gets no marker.
  auto* box = patch.getComponent<hv::BoxCollider>();
  return box && box->enabled();
}
}  // namespace

void Manager::markLastPatches() {
  marksDue_ = false;
  // The limit itself is still too many: with 100 patches and the default 5, marking starts at 96
  // done, when 4 are left.
  if (totalPatches - patchesDone >= static_cast<float>(markFewerThan)) return;
  // Clears out before adding: a mark goes when its patch is worked or no longer exists, and its
  // marker is destroyed with it.
  std::erase_if(marked_, [this](const Marked& m) {
    if (m.patch && patchOpen(*m.patch)) return false;
    if (m.marker) world().destroy(*m.marker);
    return true;
  });
  if (!patchMarker) return;  // a field without a marker marks nothing
  for (const auto& patch : patches) {
    // Skipping patches that already have a marker lets this run after every count without stacking
    // copies.
    if (!patch || !patchOpen(*patch) || markerOn(*patch)) continue;
    hv::SceneObject& marker = world().instantiate(*patchMarker, patch.get());
    // The copy is switched on explicitly, so the template can stay hidden in the scene.
    marker.setActive(true);
    marked_.push_back({patch, &marker});
  }
}

hv::SceneObject* Manager::markerOn(const hv::SceneObject& patch) const {
  for (const Marked& m : marked_)
    if (m.patch.get() == &patch) return m.marker.get();
  return nullptr;
}

// The panel is found as the parent of the bar's object, so moving the bar in the hierarchy changes
// what the crop areas show and hide.
hv::SceneObject* Manager::progressPanel() const {
  hv::SceneObject* panel = pBar ? pBar->object().parent() : nullptr;
  if (!panel) logContentFault("the field manager's pBar has no progress panel above it");
  return panel;
}

const hv::TypeInfo& Manager::staticType() {
  // Built once, on the first call. The marker list and the sound timer are not registered, being
  // running state only.
  static const hv::TypeInfo info = hv::TypeBuilder<Manager>("Manager")
                                       .field("SeederMat", &Manager::SeederMat)
                                       .field("totalPatches", &Manager::totalPatches)
                                       .field("patchesDone", &Manager::patchesDone)
                                       .field("patches", &Manager::patches)
                                       .field("pBar", &Manager::pBar)
                                       .field("flag", &Manager::flag)
                                       .field("patchMarker", &Manager::patchMarker)
                                       .field("markFewerThan", &Manager::markFewerThan)
                                       .field("workSoundGap", &Manager::workSoundGap)
                                       .build();
  return info;
}

// ---------------------------------------------------------------- PatchTrigger

void PatchTrigger::onTriggerEnter(hv::Collider& other) {
  const Work work = workOf(other.object().tag());
  if (work == Work::None) return;
  // The box's enabled flag is the patch's state: off means worked and counted.
  auto* box = object().getComponent<hv::BoxCollider>();
  if (!box) return logContentFault("patch '" + object().path() + "' has no BoxCollider");
  // An implement touching the patch again, or a second one following it, stops here, so a patch is
  // counted once.
  if (!box->enabled()) return;

  Manager* manager = Manager::instance();
  // Closed before anything else happens, so the patch counts as worked even if its look or the
  // manager turns out to be missing.
  box->setEnabled(false);
  auto* look = object().getComponent<hv::MeshRenderer>();
  if (look)
    look->setEnabled(true);
  else
    logContentFault("patch '" + object().path() + "' has no MeshRenderer");

  if (work == Work::Seed) {
    // Sets the rotation outright instead of adding to it, so the patch loses any rotation it had.
    transform().setRotation(hv::quatFromEuler({0.0f, 90.0f, 0.0f}));
    // Without a manager there is no seeded material to take, and the patch shows the one it
    // already has.
    if (look && manager) look->material = manager->SeederMat;
  } else if (work == Work::GrowOrCut) {
    // A missing child or Animation is logged and passed over; the other children still play and
    // the patch still counts.
    for (int i = 0; i < kAnimatedPatchChildren; ++i) {
      hv::SceneObject* c = childOf(object(), i, "patch");
      if (!c) continue;
      if (auto* anim = c->getComponent<hv::Animation>())
        anim->setEnabled(true);
      else
        logContentFault("patch child '" + c->path() + "' has no Animation");
    }
  }

  if (manager)
    manager->countPatch();
  else
    logContentFault("patch '" + object().path() + "' was worked but there is no field manager");
}

const hv::TypeInfo& PatchTrigger::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<PatchTrigger>("PatchTrigger").build();
  return info;
}

// ---------------------------------------------------------------- FieldAreaProgress

bool cropAreaShowsBar(int level, const std::string& areaName) {
  // Level and name must match together: in level 6 only SunflowerAREA passes, as its range is 5 to
  // 8.
  return std::any_of(kCropAreas.begin(), kCropAreas.end(), [&](const CropArea& a) {
    return level >= a.firstLevel && level <= a.lastLevel && areaName == a.name;
  });
}

bool levelIgnoresCropAreas(int level) {
  return std::find(kLevelsWithoutCropAreas.begin(), kLevelsWithoutCropAreas.end(), level) !=
         kLevelsWithoutCropAreas.end();
}

namespace {
// Logs the missing manager itself; a missing panel is logged by progressPanel, so either way the
// cause is on record.
hv::SceneObject* fieldProgressPanel() {
  Manager* manager = Manager::instance();
  if (!manager) {
    logContentFault("a crop area fired but there is no field manager");
    return nullptr;
  }
  return manager->progressPanel();
}
}  // namespace

void FieldAreaProgress::onTriggerEnter(hv::Collider&) {
  hv::logInfo("Area : " + object().name());
  // Entering another crop's area leaves the bar as it is. The panel is looked up only on a match,
  // so such an area logs no fault.
  if (cropAreaShowsBar(General::CurrentLevel, object().name())) setActive(fieldProgressPanel(), true);
}

void FieldAreaProgress::onTriggerExit(hv::Collider&) {
  // Any collider leaving hides the bar, also one of a crop this level does not grow.
  if (levelIgnoresCropAreas(General::CurrentLevel)) return;
  setActive(fieldProgressPanel(), false);
}

const hv::TypeInfo& FieldAreaProgress::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<FieldAreaProgress>("FieldAreaProgress").build();
  return info;
}

// ---------------------------------------------------------------- BtnsController

bool BtnsController::working() const {
  if (!onlyWhileWorking) return true;
  const TractorEntry* entry = TractorEntry::instance();
  const Manager* field = Manager::instance();
  // Needs the farmer seated and a field manager whose object is active in the scene.
  return entry && entry->seated() && field && field->object().activeInHierarchy();
}

// Shows at most one button, the one that leads to the other position, and records what was placed
// for onUpdate to compare with.
void BtnsController::showButtons() {
  const bool show = working();
  setActive(btnDown.get(), show && !machineDownStatus);
  setActive(btnUp.get(), show && machineDownStatus);
  shown_ = show;
  placed_ = true;
}

// placed_ forces the first placement: shown_ starts false, so on foot the comparison alone would
// find no change and leave the buttons as the scene has them.
void BtnsController::onUpdate() {
  // Only on a change: between changes the buttons are MachineUpDown's.
  if (onlyWhileWorking && (!placed_ || working() != shown_)) showButtons();
}

// The status flips first because the buttons, the effects and the tractor's flag are all set from
// it. It flips even when the selected vehicle has no implement.
void BtnsController::MachineUpDown() {
  machineDownStatus = !machineDownStatus;
  showButtons();
  if (machineDownStatus)
    EnableParticles();
  else
    DisableParticles();
  // A lowered implement works the ground, and the tractor feels it.
  hv::SceneObject* machine = tractorElement(machines, selectedVehicle(world()), "BtnsController.machines");
  if (auto* car = machine ? machine->getComponentInParent<hv::vehicle::CarController>() : nullptr)
    car->implementLowered = machineDownStatus;
}

void BtnsController::EnableParticles() { switchParticles(true); }

void BtnsController::DisableParticles() { switchParticles(false); }

void BtnsController::switchParticles(bool on) {
  // Looked up at each switch, so the effects are those of the vehicle selected at that moment.
  hv::SceneObject* machine = tractorElement(machines, selectedVehicle(world()), "BtnsController.machines");
  if (!machine) return;
  const std::string& tag = machine->tag();
  const int effects = (tag == kPlougherTag || tag == kHarvesterTag) ? kPloughHarvesterEffects
                      : tag == kSprayerTag                         ? kSprayerEffects
                                                                   : 0;  // a seeder has none
  // Effects are taken by position, children 0 to 2 or 0 to 7, so they must come first under the
  // implement.
  for (int i = 0; i < effects; ++i) setActive(childOf(*machine, i, "implement"), on);
}

const hv::TypeInfo& BtnsController::staticType() {
  // shown_ and placed_ are not registered; showButtons sets both whenever it places the buttons.
  static const hv::TypeInfo info = hv::TypeBuilder<BtnsController>("BtnsController")
                                       .field("btnUp", &BtnsController::btnUp)
                                       .field("btnDown", &BtnsController::btnDown)
                                       .field("machineDownStatus", &BtnsController::machineDownStatus)
                                       .field("machines", &BtnsController::machines)
                                       .field("onlyWhileWorking", &BtnsController::onlyWhileWorking)
                                       .method("MachineUpDown", &BtnsController::MachineUpDown)
                                       .method("EnableParticles", &BtnsController::EnableParticles)
                                       .method("DisableParticles", &BtnsController::DisableParticles)
                                       .build();
  return info;
}

}  // namespace harvona
