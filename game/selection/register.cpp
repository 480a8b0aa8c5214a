/*
 * Puts the garage, the mission selection and the levels scrollbar into the global type registry
 * and exposes the selection's static number by name.
 */
#include "game/selection/register.h"

#include "engine/core/reflect.h"
#include "game/selection/garage.h"
#include "game/selection/mission_selection.h"

namespace harvona {

void registerSelectionTypes() {
  auto& r = hv::Registry::global();
  // Garage
  r.add(Garrage::staticType());
  // Missions
  r.add(MissionSelection::staticType());
  r.add(LevelsScrollbar::staticType());
  hv::Statics::global().addInt("MissionSelection.num", &MissionSelection::num);
}

}  // namespace harvona
