#pragma once
// Field work: the field manager counts worked patches and reports the win; each
// patch turns into its worked look when an implement touches it; crop areas show
// and hide the progress bar; the HUD buttons lower and raise the implement.
#include <vector>

#include "engine/core/type.h"
#include "engine/render/material.h"
#include "engine/ui/graphic.h"

namespace harvona {

// Implement kinds, named by the tags of the implement's collider and of the
// BtnsController.machines entries.
inline constexpr const char* kPlougherTag = "Plougher";
inline constexpr const char* kSeederTag = "Seeder";
inline constexpr const char* kSprayerTag = "Sprayer";
inline constexpr const char* kHarvesterTag = "Harvester";

// On the parent of the field's patches (its direct children).
class Manager : public hv::Component {
  HV_TYPE(Manager, hv::Component)
public:
  // The live field manager; empty once it is gone.
  static Manager* instance() { return instance_.get(); }

  hv::Material SeederMat;  // the look of a seeded patch
  float totalPatches = 0.0f;
  float patchesDone = 0.0f;
  std::vector<hv::Ref<hv::SceneObject>> patches;  // the direct children, collected at creation
  hv::Ref<hv::Image> pBar;  // fill 0..1; its parent is the progress panel
  bool flag = false;        // success reported
  // The last few patches are hard to find: once fewer than markFewerThan are
  // left, each gets a copy of `patchMarker` as its child (from the frame after
  // the count) until it is worked. Without a marker nothing is marked.
  hv::Ref<hv::SceneObject> patchMarker;
  int markFewerThan = 5;
  // The object's own audio source sounds a worked patch; an implement works
  // several in a frame, so at most one sound starts per `workSoundGap` seconds.
  float workSoundGap = 0.15f;

  void onCreate() override;
  void onUpdate() override;

  // Counts one worked patch and fills the bar.
  void countPatch();
  // The marker on `patch`, or null.
  hv::SceneObject* markerOn(const hv::SceneObject& patch) const;
  // The object the crop areas show and hide, or null (logged).
  hv::SceneObject* progressPanel() const;

private:
  void markLastPatches();
  struct Marked {
    hv::Ref<hv::SceneObject> patch, marker;
  };
  std::vector<Marked> marked_;
  bool marksDue_ = false;
  double lastWorkSound_ = -1e9;  // real time
  static hv::Ref<Manager> instance_;
};

// On every patch: its box trigger, a disabled MeshRenderer with the worked look,
// and for sprayer and harvester work children 0..3 with a disabled Animation.
class PatchTrigger : public hv::Component {
  HV_TYPE(PatchTrigger, hv::Component)
public:
  void onTriggerEnter(hv::Collider& other) override;
};

// On a crop area's trigger volume; the object's name says the crop.
class FieldAreaProgress : public hv::Component {
  HV_TYPE(FieldAreaProgress, hv::Component)
public:
  void onTriggerEnter(hv::Collider& other) override;
  void onTriggerExit(hv::Collider& other) override;
};

// Whether the crop area `areaName` shows the progress bar in `level`.
bool cropAreaShowsBar(int level, const std::string& areaName);
// Levels 4, 9, 14, 19 and 24: no crop-area behaviour at all.
bool levelIgnoresCropAreas(int level);

// On the HUD: the implement up/down buttons and the implements' effect objects.
class BtnsController : public hv::Component {
  HV_TYPE(BtnsController, hv::Component)
public:
  hv::Ref<hv::SceneObject> btnUp;    // raises the implement; shown while it is down
  hv::Ref<hv::SceneObject> btnDown;  // lowers it; shown while it is up
  bool machineDownStatus = false;
  std::vector<hv::Ref<hv::SceneObject>> machines;  // by vehicle index; tag = implement kind
  // Neither button shows unless the farmer sits in the tractor of a level with
  // a field: on foot and on a haul there is nothing to lower.
  bool onlyWhileWorking = false;

  void onUpdate() override;

  void MachineUpDown();
  void EnableParticles();
  void DisableParticles();

  // The buttons may show now (always, unless onlyWhileWorking).
  bool working() const;

private:
  void showButtons();
  void switchParticles(bool on);
  bool shown_ = false;
  bool placed_ = false;
};

}  // namespace harvona
