#include "game/register.h"

#include "engine/register.h"
#include "game/ads/orvane_ads_mediation.h"
#include "game/level/register.h"
#include "game/shell/shell.h"

namespace harvona {

void registerGameTypes() {
  hv::registerEngineTypes();
  registerShellTypes();
  Orvane::registerAdsTypes();
  registerLevelTypes();
}

}  // namespace harvona
