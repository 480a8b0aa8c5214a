/*
 * Starts the ad networks named in the configuration and routes each show call to one adapter.
 * Start-up runs from Initialize through InitOrvane to InitializeAds, which fills the four key
 * lists and then runs the completion that sets isInitialized_; until then show calls and LoadAds
 * stop early. A show call passes passesChecks, is recorded in requests_ and then looks its adapter
 * up in the registry. The banner and native adapters asked last are remembered so that the hide
 * calls can reach them. Settings are read from the one shared AdSequence.
 */
#include "game/ads/orvane_ads_mediation.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_rect.h"
#include "game/ads/base/main_loop.h"
#include "game/ads/base/network_initialization.h"
#include "game/ads/logs.h"

namespace harvona::Orvane {

using Base::BannerBase;
using Base::InterstitialBase;
using Base::NativeBase;
using Base::NetworkType;
using Base::RewardedBase;
using Logger::Logs;
using IT = OrvaneAdsData::InterstitialAdType;
using RT = OrvaneAdsData::RewardedAdType;
using BT = OrvaneAdsData::BannerAdType;
using NAT = OrvaneAdsData::NativeAdType;

// Set by the first controller's onCreate and cleared only by that same controller's onDestroy.
hv::Ref<OrvaneAdsMediation> OrvaneAdsMediation::instance_;

// ---------------------------------------------------------------- lifecycle

void OrvaneAdsMediation::onCreate() {
  // Bound ahead of the instance test because config() is read further down on both branches.
  SO::AdSequence::BindResources(world().resources);
  if (!Instance()) {
    // Only the controller that becomes the instance binds the main loop and the services;
    // onDestroy unbinds them under the same condition.
    instance_ = this;
    world().keepAcrossLoads(object());
    Base::MainLoop::bind(&world().dispatcher);
    SO::AdSequence::BindServices(&world().services);
  } else {
    world().destroy(object());
  }
  if (config().Init == NetworkType::InitializiationType::Auto) {
    // Consent has to be set before Initialize, because InitializeAds hands the stored value to
    // each adapter it starts. Automatic start replaces whatever consent the configuration held
    // with Default.
    DefaultConsent();
    Initialize();
  }
}

void OrvaneAdsMediation::onDestroy() {
  // Token 0 means no subscription was made, as when Initialize stopped early. The callback
  // captures this, so it must leave the world before the controller does.
  if (sceneLoadedToken_) world().removeSceneLoaded(sceneLoadedToken_);
  sceneLoadedToken_ = 0;
  // A duplicate controller being destroyed must not cut the live one off from its loop and
  // services.
  if (instance_.get() == this) {
    instance_.reset();
    // SDK events that arrive from now on have no loop to go to.
    Base::MainLoop::bind(nullptr);
    SO::AdSequence::BindServices(nullptr);
  }
}

// ---------------------------------------------------------------- start-up

void OrvaneAdsMediation::setConsent(NetworkType::Consent consent, const char* line) {
  // Stores the choice only; nothing here passes it on to adapters that InitializeAds has already
  // started.
  config().consent = consent;
  Logs::ShowLog(line, Logs::Severity::Info);
}

void OrvaneAdsMediation::GrantConsent() { setConsent(NetworkType::Consent::Granted, "Consent Granted"); }
void OrvaneAdsMediation::RevokeConsent() { setConsent(NetworkType::Consent::Revoked, "Consent Revoked"); }
void OrvaneAdsMediation::DefaultConsent() { setConsent(NetworkType::Consent::Default, "Consent Default"); }

void OrvaneAdsMediation::Initialize() {
  // Returning here leaves isInitialized_ false and the registry untouched, so a later Initialize
  // can still start the networks once hideAds is off.
  if (config().hideAds) {
    Logs::ShowLog("Hide Ads are true. So, not initialization Orvane.", Logs::Severity::Info);
    return;
  }
  // A second start is refused by the registry (an error line) and goes no further.
  if (!InitOrvane()) return;
  // Scene loads from now on run LoadAds. The token is kept so that onDestroy can remove the
  // callback.
  sceneLoadedToken_ = world().onSceneLoaded([this](hv::Scene&) { OnSceneLoaded(); });
}

bool OrvaneAdsMediation::InitOrvane() {
  // Two nested callbacks: the registry runs the outer one, which starts the adapters, and the
  // inner one runs when InitializeAds is done. The returned flag tells only whether the registry
  // accepted the start; readiness is isInitialized_. The rewarded events are static, so one
  // subscription covers all rewarded adapters.
  const bool registered = OrvaneAdsData::InitializeAdNetworks([this] {
    InitializeAds([this] {
      RewardedBase::OnAdLoaded.add(*this, [this] { OnAdLoaded(); });
      // The controller is the completion's only listener.
      RewardedBase::OnAdCompleted.clear();
      RewardedBase::OnAdCompleted.add(*this, [this] { OnAdCompleted(); });
      // Set last, when the key lists are filled and the listeners attached, so a show call cannot
      // pass its checks halfway through start-up.
      isInitialized_ = true;
    });
  });
  if (!registered) return false;
  Logs::ShowLog("Orvane Initialized", Logs::Severity::Info);
  return true;
}

void OrvaneAdsMediation::InitializeAds(const std::function<void()>& OnCompleteInitialization) {
  using NI = Base::NetworkInitialization;
  // Consent is read at every call: the configuration is the one place it lives.
  for (size_t i = 0; i < config().sequence.size(); ++i) {
    // The loops run over a copy of the entry, so a change to the configuration while an adapter
    // starts cannot invalidate them.
    const NetworkType::SceneSequence e = config().sequence[i];
    for (auto m : e.interstitial.sequence)
      NI::InitializeAd(m, initializedInterstitialAds_, NI::interstitialID, config().consent);
    // The fail-over is started like the members of the sequence, since showFirstLoaded turns to it
    // when none of them holds an ad.
    NI::InitializeAd(e.interstitial.failOver, initializedInterstitialAds_, NI::interstitialID, config().consent);
    for (auto m : e.rewarded.sequence) NI::InitializeAd(m, initializedRewardedAds_, NI::rewardedVideoID, config().consent);
    NI::InitializeAd(e.rewarded.failOver, initializedRewardedAds_, NI::rewardedVideoID, config().consent);
    for (auto m : e.banner.sequence) NI::InitializeAd(m, initializedBannerAds_, NI::bannerID, config().consent);
    NI::InitializeAd(e.banner.failOver, initializedBannerAds_, NI::bannerID, config().consent);
    // An entry with native ads off starts no native network; ShowNativeAd turns such an entry away
    // as well.
    if (e.nativeAd._enable)
      NI::InitializeAd(e.nativeAd.sequence, initializedNativeAds_, NI::nativeID, config().consent);
  }
  Logs::ShowLog("InitializeAds Initialized", Logs::Severity::Info);
  // Runs after every InitializeAd call has returned; an empty function is allowed.
  if (OnCompleteInitialization) OnCompleteInitialization();
}

void OrvaneAdsMediation::OnSceneLoaded() { LoadAds(); }

void OrvaneAdsMediation::LoadAds() {
  using NI = Base::NetworkInitialization;
  // Hidden ads end the call silently, ahead of the initialisation test, so a game with ads off
  // logs no error at each scene load.
  if (config().hideAds) return;
  if (!isInitialized_) {
    hv::logError(kNotInitialized);
    return;
  }
  // The lists hold plain keys, cast back to the enum for the lookup; a key without an adapter is
  // skipped. Banners and native ads are not loaded here, because their show calls do the loading.
  for (int key : initializedInterstitialAds_)
    if (auto* a = NI::GetAdNetwork<IT, InterstitialBase>(IT(key))) a->LoadAd();
  for (int key : initializedRewardedAds_)
    if (auto* a = NI::GetAdNetwork<RT, RewardedBase>(RT(key))) a->LoadAd();
}

// ---------------------------------------------------------------- show and hide

namespace {

// The first adapter of the walk that holds a loaded ad shows it; a key without
// an adapter counts as not loaded.
template <class Kind, class E>
void showFirstLoaded(const std::vector<E>& sequence, E failOver) {
  using NI = Base::NetworkInitialization;
  // With A lacking an adapter, B loaded and C as fail-over, B shows and C is never looked up.
  // Order in the sequence is therefore priority.
  for (E member : sequence) {
    Kind* a = NI::GetAdNetwork<E, Kind>(member);
    if (a && a->isAdLoaded()) {
      a->ShowAd();
      return;
    }
  }
  // Reached only when no member had an ad. If the fail-over has none either, nothing is shown and
  // nothing is logged.
  Kind* a = NI::GetAdNetwork<E, Kind>(failOver);
  if (a && a->isAdLoaded()) a->ShowAd();
}

}  // namespace

bool OrvaneAdsMediation::passesChecks(int sceneId) const {
  const SO::AdSequence& cfg = config();
  if (cfg.hideAds) return false;
  if (!isInitialized_) {
    hv::logError(kNotInitialized);  // whatever the log level
    return false;
  }
  // The negative test comes first so that the cast to size_t only sees values from 0 up. With 4
  // entries, ids 0 to 3 pass while -1 and 4 are refused; an empty sequence refuses every id.
  if (sceneId < 0 || static_cast<size_t>(sceneId) >= cfg.sequence.size()) {
    Logs::ShowLog(kSceneIdOutOfRange, Logs::Severity::Error);
    return false;
  }
  return true;
}

void OrvaneAdsMediation::ShowBanner(int sceneId) {
  if (!passesChecks(sceneId)) return;
  sceneId_ = sceneId;
  // Recorded before the adapter lookup, so the request is listed even if no adapter serves it.
  requests_.push_back({"ShowBanner", sceneId});
  const NetworkType::Banner banner = config().sequence[sceneId].banner;
  const bool failOver = banner.sequence.empty();
  BannerBase* a = Base::NetworkInitialization::GetAdNetwork<BT, BannerBase>(
      failOver ? banner.failOver : banner.sequence.front());
  // A null result is stored too; HideBanner then finds no adapter to call.
  bannerAdNetwork_ = a;
  if (!a) return;
  a->LoadAd(banner.BannerSize, banner.bannerPosition);
  if (failOver) isShowingBanner_ = true;
}

void OrvaneAdsMediation::HideBanner() {
  if (config().hideAds) return;
  // Also recorded when no banner was asked for. The reference is then empty and no adapter is
  // called.
  requests_.push_back({"HideBanner", -1});
  if (BannerBase* a = bannerAdNetwork_.get()) a->HideAd();
}

void OrvaneAdsMediation::ShowInterstitialAd(int sceneId) {
  if (!passesChecks(sceneId)) return;
  sceneId_ = sceneId;
  requests_.push_back({"ShowInterstitialAd", sceneId});
  // The request is already recorded, so an entry in requests_ does not prove that an ad appeared.
  const NetworkType::Interstitial& i = config().sequence[sceneId].interstitial;
  showFirstLoaded<InterstitialBase>(i.sequence, i.failOver);
}

void OrvaneAdsMediation::ShowRewardedAd(int sceneId) {
  if (!passesChecks(sceneId)) return;
  sceneId_ = sceneId;
  requests_.push_back({"ShowRewardedAd", sceneId});
  const NetworkType::Rewarded& r = config().sequence[sceneId].rewarded;
  // The outcome does not come back through this call; it arrives later by the rewarded events that
  // InitOrvane subscribed to.
  showFirstLoaded<RewardedBase>(r.sequence, r.failOver);
}

void OrvaneAdsMediation::ShowNativeAd(int sceneId, hv::SceneObject* registerObject, hv::Image* adIcon,
                                      hv::Image* adChoices, hv::Text* adHeadline, hv::Text* adCallToAction) {
  if (!passesChecks(sceneId)) return;
  const NetworkType::NativeAd native = config().sequence[sceneId].nativeAd;
  // Unlike the other show calls, this one can stop after the checks without a trace: sceneId_ and
  // requests_ stay as they were.
  if (!native._enable) return;
  sceneId_ = sceneId;
  requests_.push_back({"ShowNativeAd", sceneId});
  NativeBase* a = Base::NetworkInitialization::GetAdNetwork<NAT, NativeBase>(native.sequence);
  nativeAdNetwork_ = a;
  if (a) a->LoadAd(registerObject, adIcon, adChoices, adHeadline, adCallToAction);
}

void OrvaneAdsMediation::HideNativeAd() {
  // No entry goes into requests_ here, in contrast to HideBanner.
  if (config().hideAds) return;
  if (NativeBase* a = nativeAdNetwork_.get()) a->HideAd();
}

void OrvaneAdsMediation::ShowIconAd(hv::SceneObject* _icon, int sceneId) {
  if (!passesChecks(sceneId)) return;
  sceneId_ = sceneId;
  requests_.push_back({"ShowIconAd", sceneId});
  // A null icon still counts as an accepted request, because the recording comes first.
  if (!_icon) return;
  const SO::AdSequence& cfg = config();
  const NetworkType::IconAd& icon = cfg.sequence[sceneId].iconAd;
  // Either a disabled entry or a configuration without an icon sprite hides the widget, including
  // one that an earlier call had shown.
  if (!icon._enable || cfg._icon.empty()) {
    _icon->setActive(false);
    return;
  }
  _icon->setActive(true);
  // Components are reused when present and added when not, so repeated calls do not pile them up.
  // Sprite and size are written again each time and follow the current configuration.
  auto* image = _icon->getComponent<hv::Image>();
  if (!image) image = &_icon->addComponent<hv::Image>();
  image->sprite = cfg._icon;
  auto* rect = _icon->getComponent<hv::UiRect>();
  if (!rect) rect = &_icon->addComponent<hv::UiRect>();
  rect->sizeDelta = icon._size;
  // One button, one press action however often the icon is shown.
  auto* button = _icon->getComponent<hv::Button>();
  if (!button) button = &_icon->addComponent<hv::Button>();
  // A binding counts as ours only if target, component and method all match; other press actions
  // on the button are left in place.
  const std::string& me = staticType().name;
  for (const hv::Binding& b : button->onClick)
    if (b.target.get() == &object() && b.component == me && b.method == "OpenIconAdUrl") return;
  hv::Binding press;
  press.target = &object();
  press.component = me;
  // The press is bound by name, so this string must equal the one registered in staticType and the
  // one compared in the loop above.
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
  // Built on first use and shared afterwards. The strings are what name-based callers such as
  // button bindings refer to, so renaming one breaks them without a compile error.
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
