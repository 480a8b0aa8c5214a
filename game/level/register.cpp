/*
 * Puts the component types of a level into the one global registry, from the route and the field
 * work to the traffic and the level controller. Each type supplies its own table through
 * staticType(); UIScript, Traffic and the scenery types build theirs in a function-local static on
 * the first call and return the same object afterwards. A type can be found by name in the
 * registry only after this has run, so it has to come before such a lookup.
 */
#include "game/level/register.h"

#include "engine/core/reflect.h"
#include "game/level/checkpoints.h"
#include "game/level/direction_arrow.h"
#include "game/level/driving_controls.h"
#include "game/level/driving_hud.h"
#include "game/level/feedback_sounds.h"
#include "game/level/field_work.h"
#include "game/level/hints.h"
#include "game/level/minimap/minimap.h"
#include "game/level/parking.h"
#include "game/level/scenery.h"
#include "game/level/traffic.h"
#include "game/level/ui_script.h"
#include "game/level/vehicle_entry.h"

namespace harvona {

void registerLevelTypes() {
  auto& r = hv::Registry::global();
  // Route
  r.add(forReSpawn::staticType());
  r.add(forRemoveArrow::staticType());
  r.add(checkpointsForArror::staticType());
  r.add(DirectionArrow::staticType());
  r.add(DrawGimzo::staticType());
  // Driving controls
  r.add(ChangeControls::staticType());
  r.add(GearSlider::staticType());
  r.add(HANDBREAK::staticType());
  r.add(DrivingHud::staticType());
  // A static belongs to no instance, so it goes to a separate registry under its qualified name.
  // It is handed over by address, which ties the entry to the variable itself.
  hv::Statics::global().addInt("ChangeControls.controlType", &ChangeControls::controlType);
  // Sounds of the outcome and of the work
  r.add(CoinCountUp::staticType());
  r.add(SoundOnShow::staticType());
  // Field work
  r.add(Manager::staticType());
  r.add(PatchTrigger::staticType());
  r.add(FieldAreaProgress::staticType());
  r.add(BtnsController::staticType());
  // First-time hints
  r.add(Hints::staticType());
  // Minimap
  r.add(MapCanvasController::staticType());
  r.add(InnerMap::staticType());
  r.add(MarkerGroup::staticType());
  r.add(MapArrow::staticType());
  r.add(MapMarker::staticType());
  // Parking and failure
  r.add(Parking::staticType());
  r.add(TrailerAttachScr::staticType());
  r.add(LevelFail::staticType());
  r.add(destroy_me::staticType());
  // Scenery
  r.add(Water::staticType());
  r.add(rotating::staticType());
  r.add(auto_disable::staticType());
  // Traffic
  r.add(Traffic::staticType());
  r.add(TransportManager::staticType());
  // Level controller and vehicle entry
  r.add(UIScript::staticType());
  r.add(TractorEntry::staticType());
  r.add(BlackPanel::staticType());
  r.add(movingControl::staticType());
}

}  // namespace harvona
