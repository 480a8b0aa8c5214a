/*
 * Makes the ad classes reachable by name. Component types go to the engine's global registry
 * through their staticType(), and adapters go to Validator as a dotted name paired with a factory.
 * Nothing is built in the lambdas until one is called, and each call then hands the caller a new
 * adapter that it owns.
 */
#include "game/ads/register.h"

#include <memory>

#include "game/ads/adapters/admob/admob_adapters.h"
#include "game/ads/adapters/audience_network/audience_network_adapters.h"
#include "game/ads/adapters/vistal/vistal_adapters.h"
#include "game/ads/base/validator.h"
#include "game/ads/debugger/mediation_debugger.h"
#include "game/ads/orvane_ads_mediation.h"
#include "game/ads/placements/ad_widgets.h"

namespace harvona::Orvane {

void registerAdsTypes() {
  auto& r = hv::Registry::global();
  // staticType() returns a function-local static, built on its first call and alive until the
  // program ends, so the reference passed on does not dangle.
  r.add(OrvaneAdsMediation::staticType());
  r.add(OrvaneAds::staticType());
  r.add(IconAd::staticType());
  r.add(NativeAd::staticType());
  r.add(IconPromotions::staticType());
  r.add(Debugger::MediationDebugger::staticType());
  // Adapter classes, found by their dotted names when the networks start.
  using Base::Validator;
  namespace admob = Adpater::Admob;
  // The compiler does not check the string against the class, so a renamed class needs its key
  // kept in step with whoever asks for it. The spelling "Adpater" is part of the key.
  Validator::Register("Orvane.Adpater.Admob.AdmobInterstitial", [] { return std::make_unique<admob::AdmobInterstitial>(); });
  Validator::Register("Orvane.Adpater.Admob.AdmobRewarded", [] { return std::make_unique<admob::AdmobRewarded>(); });
  Validator::Register("Orvane.Adpater.Admob.AdmobBanner", [] { return std::make_unique<admob::AdmobBanner>(); });
  Validator::Register("Orvane.Adpater.Admob.AdmobNativeAd", [] { return std::make_unique<admob::AdmobNativeAd>(); });
  namespace an = Adpater::AudienceNetwork;
  Validator::Register("Orvane.Adpater.AudienceNetwork.AudienceNetworkInterstitial",
                      [] { return std::make_unique<an::AudienceNetworkInterstitial>(); });
  Validator::Register("Orvane.Adpater.AudienceNetwork.AudienceNetworkRewarded",
                      [] { return std::make_unique<an::AudienceNetworkRewarded>(); });
  Validator::Register("Orvane.Adpater.AudienceNetwork.AudienceNetworkBanner",
                      [] { return std::make_unique<an::AudienceNetworkBanner>(); });
  namespace vistal = Adpater::VistalAds;
  Validator::Register("Orvane.Adpater.VistalAds.VistalInterstitial", [] { return std::make_unique<vistal::VistalInterstitial>(); });
  Validator::Register("Orvane.Adpater.VistalAds.VistalRewarded", [] { return std::make_unique<vistal::VistalRewarded>(); });
  Validator::Register("Orvane.Adpater.VistalAds.VistalBanner", [] { return std::make_unique<vistal::VistalBanner>(); });
}

}  // namespace harvona::Orvane
