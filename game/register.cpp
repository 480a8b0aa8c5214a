/*
 * Calls the registration functions of the engine, the packages and the game's own modules in that
 * order, so that one call covers them together; a new module with its own registration function
 * has to be added to this list.
 */
#include "game/register.h"

#include "engine/register.h"
#include "game/ads/register.h"
#include "game/level/register.h"
#include "game/selection/register.h"
#include "game/shell/register.h"
#include "packages/character/register.h"
#include "packages/splines/register.h"
#include "packages/tween/register.h"
#include "packages/vehicle/register.h"
#include "sdks/register.h"

namespace harvona {

void registerGameTypes() {
  // Engine and packages
  hv::registerEngineTypes();
  hv::character::registerCharacterTypes();
  hv::splines::registerSplinesTypes();
  hv::tween::registerTweenTypes();
  hv::vehicle::registerVehicleTypes();
  hv::sdks::registerSdksTypes();
  // Game
  Orvane::registerAdsTypes();
  registerLevelTypes();
  registerSelectionTypes();
  registerShellTypes();
}

}  // namespace harvona
