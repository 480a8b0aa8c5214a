/*
 * Passes the menu's banner, interstitial and rewarded requests on to the mediation singleton;
 * without an instance they do nothing, so callers need no check.
 */
#include "game/selection/selection_support.h"

#include "game/ads/orvane_ads_mediation.h"

namespace harvona::selection {

using Orvane::OrvaneAdsMediation;

void adShowBanner() {
  if (auto* ads = OrvaneAdsMediation::Instance()) ads->ShowBanner(kMenuAdScene);
}
void adHideBanner() {
  if (auto* ads = OrvaneAdsMediation::Instance()) ads->HideBanner();
}
void adShowInterstitial() {
  if (auto* ads = OrvaneAdsMediation::Instance()) ads->ShowInterstitialAd(kMenuAdScene);
}
void adShowRewarded() {
  if (auto* ads = OrvaneAdsMediation::Instance()) ads->ShowRewardedAd(kMenuAdScene);
}

}  // namespace harvona::selection
