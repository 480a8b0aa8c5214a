/*
 * Forwards the game's ad requests to the mediation controller. The instance is looked up again on
 * each call and never stored, so one created later is picked up.
 */
#include "game/ads/ad_calls.h"

#include "game/ads/orvane_ads_mediation.h"

namespace harvona::ads {

using Orvane::OrvaneAdsMediation;

void showBanner(int adSceneId) {
  if (auto* a = OrvaneAdsMediation::Instance()) a->ShowBanner(adSceneId);
}
void hideBanner() {
  if (auto* a = OrvaneAdsMediation::Instance()) a->HideBanner();
}
void showInterstitial(int adSceneId) {
  if (auto* a = OrvaneAdsMediation::Instance()) a->ShowInterstitialAd(adSceneId);
}
void showRewarded(int adSceneId) {
  if (auto* a = OrvaneAdsMediation::Instance()) a->ShowRewardedAd(adSceneId);
}

}  // namespace harvona::ads
