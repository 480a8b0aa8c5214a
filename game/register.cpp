#include "game/register.h"

#include "engine/register.h"
#include "game/ads/orvane_ads_mediation.h"
#include "game/level/checkpoints.h"
#include "game/level/field_work.h"
#include "game/level/parking.h"
#include "game/level/register.h"
#include "game/level/scenery.h"
#include "game/level/traffic.h"
#include "game/selection/register.h"
#include "game/shell/shell.h"
#include "packages/character/register.h"
#include "packages/splines/register.h"
#include "packages/tween/position_tween.h"
#include "packages/vehicle/register.h"

namespace harvona {

void registerGameTypes() {
  hv::registerEngineTypes();
  hv::vehicle::registerVehicleTypes();
  hv::character::registerCharacterTypes();
  hv::tween::registerTweenTypes();
  hv::splines::registerSplinesTypes();
  registerShellTypes();
  registerSelectionTypes();
  Orvane::registerAdsTypes();
  registerLevelTypes();
  registerLevelRouteTypes();
  registerParkingTypes();
  registerFieldWorkTypes();
  registerSceneryTypes();
  registerTrafficTypes();
}

}  // namespace harvona
