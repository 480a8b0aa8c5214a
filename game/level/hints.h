#pragma once
// First-time hints: one short line at the moment a new player needs it (on foot,
// at the door, driving, at the field, by the trolley, near the bay). Each shows
// once ever: its preference is written the moment it appears.
#include <string>
#include <vector>

#include "engine/core/type.h"
#include "engine/ui/graphic.h"

namespace harvona {

class BtnsController;
class Parking;

// In the order they are offered when several are due at once: a haul's trolley
// comes before the arrow, as it stands behind the tractor at the start.
enum class Hint { Walk, GetIn, Couple, Field, Park, Arrow };
inline constexpr int kHintCount = 6;

// The preference that says the hint has shown.
const char* hintKey(Hint hint);

// On an object of the level's canvas; `panel` is the card, hidden while no hint shows.
class Hints : public hv::Component {
  HV_TYPE(Hints, hv::Component)
public:
  hv::Ref<hv::SceneObject> panel;
  hv::Ref<hv::Text> label;
  std::vector<std::string> texts;       // by Hint, in its order
  hv::Ref<hv::SceneObject> objective;   // no hint over it
  hv::Ref<hv::SceneObject> notice;      // a note in the card's place (a life lost): the hint waits under it
  hv::Ref<hv::SceneObject> fieldPanel;  // the field's progress panel
  hv::Ref<BtnsController> implement;
  float showFor = 7.0f;       // seconds of game time a hint stays when not done
  float nearTrolley = 14.0f;  // metres from the tractor
  float nearBay = 30.0f;
  std::string showing;        // the key of the hint on the card; empty when none

  // What the hints read of the level in one frame.
  struct Situation;

  void onStart() override;
  void onUpdate() override;

private:
  Situation situation() const;
  bool blocked() const;
  void show(Hint hint);
  void end();
  hv::SceneObject* tractor() const;

  int current_ = -1;  // the Hint on the card, -1 when none
  float shownFor_ = 0.0f;
  hv::Ref<hv::SceneObject> waitingTrolley_;  // its attach trigger, as the level was built
  hv::Ref<Parking> bay_;
};

}  // namespace harvona
