#include "game/register.h"

#include "engine/register.h"
#include "game/ads/orvane_ads_mediation.h"
#include "game/level/checkpoints.h"
#include "game/level/field_work.h"
#include "game/level/register.h"
#include "game/shell/shell.h"
#include "packages/character/register.h"
#include "packages/vehicle/register.h"

namespace harvona {

void registerGameTypes() {
  hv::registerEngineTypes();
  hv::vehicle::registerVehicleTypes();
  hv::character::registerCharacterTypes();
  registerShellTypes();
  Orvane::registerAdsTypes();
  registerLevelTypes();
  registerLevelRouteTypes();
  registerFieldWorkTypes();
}

}  // namespace harvona
