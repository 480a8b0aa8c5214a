#include "game/selection/register.h"

#include "engine/core/reflect.h"
#include "game/selection/garage.h"
#include "game/selection/mission_selection.h"

namespace harvona {

void registerSelectionTypes() {
  auto& r = hv::Registry::global();
  for (const hv::TypeInfo* t : {&Garrage::staticType(), &MissionSelection::staticType(), &LevelsScrollbar::staticType()}) r.add(*t);
  hv::Statics::global().addInt("MissionSelection.num", &MissionSelection::num);
}

}  // namespace harvona
