#include "game/level/hints.h"

#include <glm/glm.hpp>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "game/level/checkpoints.h"
#include "game/level/field_work.h"
#include "game/level/level_support.h"
#include "game/level/parking.h"
#include "game/level/vehicle_entry.h"
#include "game/shell/pref_keys.h"

namespace harvona {

struct Hints::Situation {
  bool onFoot = false;            // the farmer walks; no entry under way
  bool atDoor = false;            // the get-in button shows
  bool entering = false;          // the entry has begun or ended
  bool driving = false;           // seated, the objective confirmed, the clock running
  bool trolleyNear = false;       // a waiting trolley within reach
  bool coupled = false;           // no trolley waits any more
  bool onField = false;           // the field's progress bar shows
  bool implementDown = false;     // the implement is lowered
  bool bayNear = false;           // the parking bay within reach
  bool parked = false;            // the bay has reported the win
  bool checkpointPassed = false;  // the route index has moved on
};

namespace {

constexpr const char* kAttachTag = "AttachTrigger";

bool shows(const hv::SceneObject* o) { return o && o->activeInHierarchy(); }

bool within(const hv::SceneObject* a, const hv::SceneObject* b, float metres) {
  if (!a || !b) return false;
  const glm::vec3 d = a->transform().position() - b->transform().position();
  return glm::dot(d, d) <= metres * metres;
}

// Its moment has come / the player has done what it says.
bool hintDue(Hint hint, const Hints::Situation& s) {
  switch (hint) {
    case Hint::Walk: return s.onFoot && !s.atDoor;
    case Hint::GetIn: return s.atDoor && !s.entering;
    case Hint::Couple: return s.driving && s.trolleyNear;
    case Hint::Field: return s.driving && s.onField;
    case Hint::Park: return s.driving && s.bayNear;
    case Hint::Arrow: return s.driving && !s.checkpointPassed;
  }
  return false;
}

bool hintDone(Hint hint, const Hints::Situation& s) {
  switch (hint) {
    case Hint::Walk: return s.atDoor || s.entering;
    case Hint::GetIn: return s.entering;
    case Hint::Couple: return s.coupled;
    // Not a worked patch: a tractor rolling into the field works one at once, before the line is read.
    case Hint::Field: return s.implementDown;
    case Hint::Park: return s.parked;
    case Hint::Arrow: return s.checkpointPassed;
  }
  return true;
}

}  // namespace

const char* hintKey(Hint hint) {
  switch (hint) {
    case Hint::Walk: return keys::kHintWalk;
    case Hint::GetIn: return keys::kHintGetIn;
    case Hint::Couple: return keys::kHintCouple;
    case Hint::Field: return keys::kHintField;
    case Hint::Park: return keys::kHintPark;
    case Hint::Arrow: return keys::kHintArrow;
  }
  return keys::kHintWalk;
}

void Hints::onStart() {
  // The level is built by now: what this level offers to couple and to park in.
  for (hv::SceneObject* t : world().findAllWithTag(kAttachTag)) {
    waitingTrolley_ = t;
    break;
  }
  bay_ = world().findFirst<Parking>();
  setActive(panel.get(), false);
}

hv::SceneObject* Hints::tractor() const {
  const TractorEntry* entry = TractorEntry::instance();
  return entry ? tractorElement(entry->tractorArr, entry->num, "TractorEntry.tractorArr") : nullptr;
}

Hints::Situation Hints::situation() const {
  Situation s;
  const TractorEntry* entry = TractorEntry::instance();
  if (!entry) return s;
  s.entering = entry->seated() || shows(entry->dimAnim.get()) || !shows(entry->farmer.get());
  s.onFoot = !s.entering;
  s.atDoor = shows(entry->doorBtn.get());
  s.driving = entry->seated() && !shows(objective.get()) && world().time.timeScale > 0.0f;
  if (!s.driving) return s;
  hv::SceneObject* vehicle = tractor();
  // The coupling hides the waiting trolley, trigger and all.
  s.coupled = !shows(waitingTrolley_.get());
  s.trolleyNear = !s.coupled && within(vehicle, waitingTrolley_.get(), nearTrolley);
  s.onField = shows(fieldPanel.get());
  s.implementDown = implement && implement->machineDownStatus;
  s.bayNear = bay_ && bay_->object().activeInHierarchy() && within(vehicle, &bay_->object(), nearBay);
  s.parked = bay_ && bay_->lvlCompleteFlag;
  const forReSpawn* route = forReSpawn::instance();
  s.checkpointPassed = route && route->arrowCount > 0;
  return s;
}

// Never over a dialog, the objective, the level's own note, the dimmed entry or a full-screen ad.
bool Hints::blocked() const {
  return world().time.timeScale == 0.0f || shows(objective.get()) || shows(notice.get()) || world().input.covered() ||
         (TractorEntry::instance() && shows(TractorEntry::instance()->dimAnim.get()));
}

void Hints::show(Hint hint) {
  current_ = static_cast<int>(hint);
  shownFor_ = 0.0f;
  showing = hintKey(hint);
  // At once: a crash or a quit a second later must not bring it back.
  world().prefs().setInt(showing, 1);
  if (const std::string* line = element(texts, current_, "Hints.texts"); line && label) label->text = *line;
  setActive(panel.get(), true);
}

void Hints::end() {
  current_ = -1;
  showing.clear();
  setActive(panel.get(), false);
}

void Hints::onUpdate() {
  const Hints::Situation s = situation();
  const bool hidden = blocked();
  if (current_ >= 0) {
    // Slow to the bay, then the bar's time: near it the park hint waits for the win.
    const bool parking = current_ == static_cast<int>(Hint::Park) && s.bayNear;
    if (!hidden && !parking) shownFor_ += world().time.deltaTime;
    if (hintDone(static_cast<Hint>(current_), s) || shownFor_ >= showFor) end();
  }
  if (current_ < 0 && !hidden) {
    for (int h = 0; h < kHintCount; ++h) {
      const Hint hint = static_cast<Hint>(h);
      // The store is asked last: most frames no hint is due.
      if (hintDue(hint, s) && !hintDone(hint, s) && world().prefs().getInt(hintKey(hint)) == 0) {
        show(hint);
        break;
      }
    }
  }
  if (current_ >= 0 && panel) setActive(panel.get(), !hidden);
}

const hv::TypeInfo& Hints::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<Hints>("Hints")
                                       .field("panel", &Hints::panel)
                                       .field("label", &Hints::label)
                                       .field("texts", &Hints::texts)
                                       .field("objective", &Hints::objective)
                                       .field("notice", &Hints::notice)
                                       .field("fieldPanel", &Hints::fieldPanel)
                                       .field("implement", &Hints::implement)
                                       .field("showFor", &Hints::showFor)
                                       .field("nearTrolley", &Hints::nearTrolley)
                                       .field("nearBay", &Hints::nearBay)
                                       .field("showing", &Hints::showing)
                                       .build();
  return info;
}

}  // namespace harvona
