/*
 * Runs banner, interstitial and rewarded video ads through the Audience Network SDK. The two
 * full-screen adapters build one SDK object in Initialize and use it for later loads, while the
 * banner builds a fresh view in each LoadAd. A banner puts itself on screen once its loaded event
 * is handled. A full-screen ad only sets _isAdLoaded then, and waits for ShowAd, which checks that
 * flag; the close event clears it. Initialize has to come first, as it supplies the banner's ID
 * and the full-screen ad objects.
 */
#include "game/ads/adapters/audience_network/audience_network_adapters.h"

#include "game/ads/adapters/adapter_support.h"
#include "engine/core/world.h"
#include "game/ads/logs.h"
#include "game/ads/orvane_ads_mediation.h"

namespace harvona::Orvane::Adpater::AudienceNetwork {

using Logger::Logs;

namespace {

// The Initialize of each adapter here calls this. Once the SDK reports itself initialised, further
// calls do nothing, so the adapters may start in any order.
void initializeSdk() {
  if (!sdk::AudienceNetworkAds::IsInitialized()) sdk::AudienceNetworkAds::Initialize();
}

// The scene object that carries the controller; null before there is one.
hv::SceneObject* mediationObject() {
  OrvaneAdsMediation* m = OrvaneAdsMediation::Instance();
  return m ? &m->object() : nullptr;
}

// Without a controller the registration is skipped and not made up later for that ad object. The
// controller should therefore exist before a full-screen adapter is initialised or a banner is
// loaded.
template <class Ad>
void registerWithMediation(Ad& ad) {
  if (hv::SceneObject* o = mediationObject()) ad.Register(*o);
}

int screenWidthPixels() {
  OrvaneAdsMediation* m = OrvaneAdsMediation::Instance();
  return m ? m->world().services.screenWidth() : 0;
}

}  // namespace

// ---------------------------------------------------------------- banner

void AudienceNetworkBanner::Initialize(std::string id, std::string, NetworkType::Consent) {
  initializeSdk();
  ID = std::move(id);
}

double AudienceNetworkBanner::GetAdSize(NetworkType::BannerSize size) {
  switch (size) {
    case NetworkType::BannerSize::Banner: return 320.0;
    case NetworkType::BannerSize::SmartBanner: return sdk::AdUtility::Width();
  }
  return 0.0;
}

AudienceNetworkBanner::AdValue AudienceNetworkBanner::GetAdPosition(NetworkType::BannerPosition position) {
  using P = NetworkType::BannerPosition;
  AdValue v;
  // Takes the stored size, so LoadAd has to set bannerSize before the loaded event leads here.
  v.width = GetAdSize(bannerSize);
  const int half = screenWidthPixels() / 2;
  // The exact comparison of doubles holds because GetAdSize returns the literal 320.0 for Banner.
  const bool banner = v.width == 320.0;
  switch (position) {
    case P::Top_Center:
    case P::Bottom_Center:
      // On a screen 1080 pixels wide, half is 540, so x is 540 - 320 - 160 = 60 when centred and
      // 220 on the right. The integer halving drops a remainder: 1081 also gives 540.
      v.xposition = banner ? static_cast<double>(half - 320) - 160.0 : 0.0;
      break;
    case P::Top_Right:
    case P::Bottom_Right:
      v.xposition = banner ? static_cast<double>(half - 320) : 0.0;
      break;
    // Left positions keep the default x of 0 for either size.
    case P::Top_Left:
    case P::Bottom_Left:
      break;
    default:
      // Returns a new value, so the width set above is dropped too: CUSTOM, width 0, x 0.
      return AdValue{};
  }
  const bool top = position == P::Top_Center || position == P::Top_Right || position == P::Top_Left;
  v.pos = top ? sdk::AdPosition::TOP : sdk::AdPosition::BOTTOM;
  return v;
}

void AudienceNetworkBanner::LoadAd(NetworkType::BannerSize size, NetworkType::BannerPosition position) {
  bannerSize = size;
  bannerPosition = position;
  // Left alone, the view of an earlier load would stay on screen with no call left to take it off.
  HideAd();
  // Destroys the earlier view object, so HideAd must already have detached and disposed it. The
  // height is the same for both banner sizes; they differ only in the width given to Show.
  adView.emplace(ID, sdk::AdSize::BANNER_HEIGHT_50);
  registerWithMediation(*adView);
  // An event of an earlier view still on its way to the main loop is not this view's.
  const uint64_t view = ++view_;
  // Handlers are attached before LoadAd so that no answer is missed. Each keeps the number of its
  // view: on a second load HideAd raises view_ from 1 to 2 and this load makes it 3, so a queued
  // event holding 1 is dropped.
  tokens_[0] = adView->AdViewDidLoad().add(toMainLoop(life_, [this, view] {
    if (view == view_) BannerLoaded();
  }));
  tokens_[1] = adView->AdViewDidFailWithError().add(toMainLoop(life_, [this, view](const std::string& e) {
    if (view == view_) BannerFailedToLoad(e);
  }));
  tokens_[2] = adView->AdViewWillLogImpression().add(toMainLoop(life_, [this, view] {
    if (view == view_) BannerImpressionLog();
  }));
  tokens_[3] = adView->AdViewDidClick().add(toMainLoop(life_, [this, view] {
    if (view == view_) BannerClicked();
  }));
  adView->LoadAd();
}

void AudienceNetworkBanner::Show(AdValue adValue) {
  if (adView) adView->Show(adValue.pos, adValue.width, adValue.xposition);
}

void AudienceNetworkBanner::HideAd() {
  if (!adView) return;
  // The tokens belong to the events of this view, so they are removed before it is disposed.
  detach();
  adView->Dispose();
  // Detaching cannot recall events already queued for the main loop; changing the count makes them
  // stale.
  ++view_;
}

// Dereferences adView unchecked, so the caller must make sure there is a view. The token order is
// the one LoadAd fills: loaded, failed, impression, click.
void AudienceNetworkBanner::detach() {
  adView->AdViewDidLoad().remove(tokens_[0]);
  adView->AdViewDidFailWithError().remove(tokens_[1]);
  adView->AdViewWillLogImpression().remove(tokens_[2]);
  adView->AdViewDidClick().remove(tokens_[3]);
}

void AudienceNetworkBanner::BannerLoaded() {
  log(*this, "Audience Network Banner Loaded");
  // The position is worked out now and not in LoadAd, so it uses the screen width at the moment
  // the ad arrives.
  Show(GetAdPosition(bannerPosition));
}
void AudienceNetworkBanner::BannerFailedToLoad(const std::string& error) {
  logFailure(*this, "Audience Network Banner failed to Load with error: " + error);
}
void AudienceNetworkBanner::BannerImpressionLog() { log(*this, "Audience Network Banner Impression Logged"); }
void AudienceNetworkBanner::BannerClicked() { log(*this, "Audience Network Banner Clicked"); }

// ---------------------------------------------------------------- interstitial

void AudienceNetworkInterstitial::Initialize(std::string id, std::string, NetworkType::Consent) {
  initializeSdk();
  // Because this object serves later loads too, its handlers are added once, and no tokens are
  // kept for removing them.
  interstitialAd.emplace(std::move(id));
  registerWithMediation(*interstitialAd);
  interstitialAd->InterstitialAdDidLoad().add(toMainLoop(life_, [this] { InterstitialLoaded(); }));
  interstitialAd->InterstitialAdDidFailWithError().add(
      toMainLoop(life_, [this](const std::string& e) { InterstitialFailed(e); }));
  interstitialAd->InterstitialAdWillLogImpression().add(toMainLoop(life_, [this] { InterstitialImpression(); }));
  interstitialAd->InterstitialAdDidClick().add(toMainLoop(life_, [this] { InterstitialClicked(); }));
  interstitialAd->InterstitialAdDidClose().add(toMainLoop(life_, [this] { InterstitialClosed(); }));
}

void AudienceNetworkInterstitial::LoadAd() {
  if (interstitialAd) interstitialAd->LoadAd();
}

void AudienceNetworkInterstitial::ShowAd() {
  // Does nothing until a loaded event has been handled. The flag is left alone here and falls when
  // the close event is handled.
  if (isAdLoaded() && interstitialAd) interstitialAd->Show();
}

void AudienceNetworkInterstitial::InterstitialLoaded() {
  log(*this, "Interstitial ad loaded.");
  _isAdLoaded = true;
}
void AudienceNetworkInterstitial::InterstitialFailed(const std::string& error) {
  logFailure(*this, "Interstitial ad failed to load with error:" + error);
}
void AudienceNetworkInterstitial::InterstitialImpression() { log(*this, "Interstitial ad logged impression."); }
void AudienceNetworkInterstitial::InterstitialClicked() { log(*this, "Interstitial ad clicked."); }
void AudienceNetworkInterstitial::InterstitialClosed() {
  log(*this, "Interstitial ad did close.");
  _isAdLoaded = false;
}

// ---------------------------------------------------------------- rewarded video

void AudienceNetworkRewarded::Initialize(std::string id, std::string, NetworkType::Consent) {
  initializeSdk();
  rewardedVideoAd.emplace(std::move(id));
  registerWithMediation(*rewardedVideoAd);
  auto& ad = *rewardedVideoAd;
  ad.RewardedVideoAdDidLoad().add(toMainLoop(life_, [this] { RewardedLoaded(); }));
  ad.RewardedVideoAdDidFailWithError().add(toMainLoop(life_, [this](const std::string& e) { RewardedFailed(e); }));
  ad.RewardedVideoAdWillLogImpression().add(toMainLoop(life_, [this] { RewardedImpression(); }));
  ad.RewardedVideoAdDidClick().add(toMainLoop(life_, [this] { RewardedClicked(); }));
  ad.RewardedVideoAdDidSucceed().add(toMainLoop(life_, [this] { RewardedSucceeded(); }));
  ad.RewardedVideoAdDidFail().add(toMainLoop(life_, [this] { RewardedCheckFailed(); }));
  ad.RewardedVideoAdDidClose().add(toMainLoop(life_, [this] { RewardedClosed(); }));
}

void AudienceNetworkRewarded::LoadAd() {
  if (rewardedVideoAd) rewardedVideoAd->LoadAd();
}

void AudienceNetworkRewarded::ShowAd() {
  if (isAdLoaded() && rewardedVideoAd) rewardedVideoAd->Show();
}

void AudienceNetworkRewarded::RewardedLoaded() {
  // Set before the event is raised, so a listener that calls ShowAd at once finds the video
  // loaded.
  _isAdLoaded = true;
  OnAdLoaded.raise();
  log(*this, "Audience Network Rewarded Video Loaded");
}
void AudienceNetworkRewarded::RewardedFailed(const std::string& error) {
  logFailure(*this, "Audience Network Rewarded Video fail to load with error: " + error);
}
void AudienceNetworkRewarded::RewardedImpression() { log(*this, "Audience Network Rewarded Video log impression"); }
void AudienceNetworkRewarded::RewardedClicked() { log(*this, "Audience Network Rewarded Video ad clicked"); }
void AudienceNetworkRewarded::RewardedSucceeded() { log(*this, "Audience Network Rewarded Video Succeed S2S"); }
void AudienceNetworkRewarded::RewardedCheckFailed() { logFailure(*this, "Audience Network Rewarded Video ad failed to finish S2S"); }
void AudienceNetworkRewarded::RewardedClosed() {
  // Cleared before OnAdCompleted is raised, so a listener asking isAdLoaded does not count the
  // closed video as ready. No new load is requested here.
  _isAdLoaded = false;
  OnAdCompleted.raise();
  log(*this, "Audience Network Rewarded Video Closed");
}

}  // namespace harvona::Orvane::Adpater::AudienceNetwork
