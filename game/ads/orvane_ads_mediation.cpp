#include "game/ads/orvane_ads_mediation.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_rect.h"
#include "game/ads/logs.h"

namespace harvona::Orvane {

using Base::NetworkType;
using Logger::Logs;

hv::Ref<OrvaneAdsMediation> OrvaneAdsMediation::instance_;

// ---------------------------------------------------------------- lifecycle

void OrvaneAdsMediation::onCreate() {
  SO::AdSequence::BindResources(world().resources);
  if (!Instance()) {
    instance_ = this;
    world().keepAcrossLoads(object());
  } else {
    world().destroy(object());
  }
  if (config().Init == NetworkType::InitializiationType::Auto) {
    DefaultConsent();
    Initialize();
  }
}

void OrvaneAdsMediation::onDestroy() {
  if (sceneLoadedToken_) world().removeSceneLoaded(sceneLoadedToken_);
  sceneLoadedToken_ = 0;
  if (instance_.get() == this) instance_.reset();
}

// ---------------------------------------------------------------- start-up

void OrvaneAdsMediation::setConsent(NetworkType::Consent consent, const char* line) {
  config().consent = consent;
  Logs::ShowLog(line, Logs::Severity::Info);
}

void OrvaneAdsMediation::GrantConsent() { setConsent(NetworkType::Consent::Granted, "Consent Granted"); }
void OrvaneAdsMediation::RevokeConsent() { setConsent(NetworkType::Consent::Revoked, "Consent Revoked"); }
void OrvaneAdsMediation::DefaultConsent() { setConsent(NetworkType::Consent::Default, "Consent Default"); }

void OrvaneAdsMediation::Initialize() {
  if (config().hideAds) {
    Logs::ShowLog("Hide Ads are true. So, not initialization Orvane.", Logs::Severity::Info);
    return;
  }
  // Networks start once; a second start must not subscribe to scene loads again.
  if (isInitialized_) return;
  InitOrvane();
  sceneLoadedToken_ = world().onSceneLoaded([this](hv::Scene&) { OnSceneLoaded(); });
}

void OrvaneAdsMediation::InitOrvane() {
  isInitialized_ = true;
  Logs::ShowLog("Orvane Initialized", Logs::Severity::Info);
}

void OrvaneAdsMediation::OnSceneLoaded() { LoadAds(); }

void OrvaneAdsMediation::LoadAds() {
  if (config().hideAds) return;
  if (!isInitialized_) {
    hv::logError(kNotInitialized);
    return;
  }
  // Preloading happens in the interstitial and rewarded networks; none is linked in.
}

// ---------------------------------------------------------------- show and hide

bool OrvaneAdsMediation::passesChecks(int sceneId) const {
  const SO::AdSequence& cfg = config();
  if (cfg.hideAds) return false;
  if (!isInitialized_) {
    hv::logError(kNotInitialized);  // whatever the log level
    return false;
  }
  if (sceneId < 0 || static_cast<size_t>(sceneId) >= cfg.sequence.size()) {
    Logs::ShowLog(kSceneIdOutOfRange, Logs::Severity::Error);
    return false;
  }
  return true;
}

void OrvaneAdsMediation::ShowBanner(int sceneId) {
  if (!passesChecks(sceneId)) return;
  sceneId_ = sceneId;
  requests_.push_back({"ShowBanner", sceneId});
  // The entry's first banner network, or its fail-over when the sequence is
  // empty, would be asked here; with no network, no banner is requested and
  // ShowingBanner keeps its value.
}

void OrvaneAdsMediation::HideBanner() {
  if (config().hideAds) return;
  requests_.push_back({"HideBanner", -1});
  // Nothing to hide: no banner network has been chosen.
}

void OrvaneAdsMediation::ShowInterstitialAd(int sceneId) {
  if (!passesChecks(sceneId)) return;
  sceneId_ = sceneId;
  requests_.push_back({"ShowInterstitialAd", sceneId});
  // No network holds a loaded interstitial: nothing is shown.
}

void OrvaneAdsMediation::ShowRewardedAd(int sceneId) {
  if (!passesChecks(sceneId)) return;
  sceneId_ = sceneId;
  requests_.push_back({"ShowRewardedAd", sceneId});
  // No network holds a loaded video: nothing is shown and no event is raised.
}

void OrvaneAdsMediation::ShowNativeAd(int sceneId, hv::SceneObject* registerObject, hv::Image* adIcon,
                                      hv::Image* adChoices, hv::Text* adHeadline, hv::Text* adCallToAction) {
  if (!passesChecks(sceneId)) return;
  if (!config().sequence[sceneId].nativeAd._enable) return;
  sceneId_ = sceneId;
  requests_.push_back({"ShowNativeAd", sceneId});
  // No native network: the panel stays as the caller left it.
}

void OrvaneAdsMediation::HideNativeAd() {
  if (config().hideAds) return;
  // Nothing to hide: no native request reached a network.
}

void OrvaneAdsMediation::ShowIconAd(hv::SceneObject* _icon, int sceneId) {
  if (!passesChecks(sceneId)) return;
  sceneId_ = sceneId;
  requests_.push_back({"ShowIconAd", sceneId});
  if (!_icon) return;
  const SO::AdSequence& cfg = config();
  const NetworkType::IconAd& icon = cfg.sequence[sceneId].iconAd;
  if (!icon._enable || cfg._icon.empty()) {
    _icon->setActive(false);
    return;
  }
  _icon->setActive(true);
  auto* image = _icon->getComponent<hv::Image>();
  if (!image) image = &_icon->addComponent<hv::Image>();
  image->sprite = cfg._icon;
  auto* rect = _icon->getComponent<hv::UiRect>();
  if (!rect) rect = &_icon->addComponent<hv::UiRect>();
  rect->sizeDelta = icon._size;
  // One button, one press action however often the icon is shown.
  auto* button = _icon->getComponent<hv::Button>();
  if (!button) button = &_icon->addComponent<hv::Button>();
  const std::string& me = staticType().name;
  for (const hv::Binding& b : button->onClick)
    if (b.target.get() == &object() && b.component == me && b.method == "OpenIconAdUrl") return;
  hv::Binding press;
  press.target = &object();
  press.component = me;
  press.method = "OpenIconAdUrl";
  button->onClick.push_back(std::move(press));
}

void OrvaneAdsMediation::HideIconAd(hv::SceneObject* _icon) {
  if (config().hideAds || !_icon) return;
  _icon->setActive(false);
}

void OrvaneAdsMediation::OpenIconAdUrl() { world().services.openUrl(config()._url); }

// ---------------------------------------------------------------- registration

const hv::TypeInfo& OrvaneAdsMediation::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<OrvaneAdsMediation>("Orvane.OrvaneAdsMediation")
                                       .method("ShowBanner", &OrvaneAdsMediation::ShowBanner)
                                       .method("HideBanner", &OrvaneAdsMediation::HideBanner)
                                       .method("ShowInterstitialAd", &OrvaneAdsMediation::ShowInterstitialAd)
                                       .method("ShowRewardedAd", &OrvaneAdsMediation::ShowRewardedAd)
                                       .method("HideNativeAd", &OrvaneAdsMediation::HideNativeAd)
                                       .method("HideIconAd", &OrvaneAdsMediation::HideIconAd)
                                       .method("GrantConsent", &OrvaneAdsMediation::GrantConsent)
                                       .method("RevokeConsent", &OrvaneAdsMediation::RevokeConsent)
                                       .method("DefaultConsent", &OrvaneAdsMediation::DefaultConsent)
                                       .method("Initialize", &OrvaneAdsMediation::Initialize)
                                       .method("LoadAds", &OrvaneAdsMediation::LoadAds)
                                       // What a network calls with its result; by name so tools can stand in for one.
                                       .method("OnAdLoaded", &OrvaneAdsMediation::OnAdLoaded)
                                       .method("OnAdCompleted", &OrvaneAdsMediation::OnAdCompleted)
                                       .method("OpenIconAdUrl", &OrvaneAdsMediation::OpenIconAdUrl)
                                       .build();
  return info;
}

}  // namespace harvona::Orvane
