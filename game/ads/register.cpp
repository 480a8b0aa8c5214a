#include "game/ads/register.h"

#include "game/ads/orvane_ads_mediation.h"

namespace harvona::Orvane {

void registerAdsTypes() {
  auto& r = hv::Registry::global();
  r.add(OrvaneAdsMediation::staticType());
}

}  // namespace harvona::Orvane
