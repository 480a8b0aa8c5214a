/*
 * Connects AdMob banner, interstitial, rewarded and native ads to the mediation's adapter
 * interface. Initialize must come first: it stores the consent and unit id or builds the SDK
 * object, LoadAd then sends a request carrying the consent, and ads come back as SDK events. Those
 * events pass through toMainLoop, so the Handle methods run on the main loop and are dropped once
 * the adapter is gone. The interstitial and rewarded adapters keep _isAdLoaded up to date from
 * these events, while the banner shows itself as soon as it loads.
 */
#include "game/ads/adapters/admob/admob_adapters.h"

#include "engine/core/scene_object.h"
#include "game/ads/adapters/adapter_support.h"
#include "game/ads/logs.h"

namespace harvona::Orvane::Adpater::Admob {

using Logger::Logs;

namespace {

// Each adapter calls this from its own Initialize. The completion callback is empty: nothing here
// waits for the SDK to be ready.
void initializeSdk() {
  sdk::MobileAds::Initialize([](const sdk::InitializationStatus&) {});
}

}  // namespace

// Only Revoked adds the "npa" extra, which asks AdMob for non-personalised ads. Any other consent
// value sends a plain request.
sdk::AdRequest SetConsent(NetworkType::Consent consent) {
  sdk::AdRequest request;
  if (consent == NetworkType::Consent::Revoked) request.addExtra("npa", "1");
  return request;
}

// ---------------------------------------------------------------- banner

void AdmobBanner::Initialize(std::string id, std::string, NetworkType::Consent consent) {
  // No view is made yet. LoadAd builds one, because size and position are only known there.
  Adconsent = consent;
  initializeSdk();
  ID = std::move(id);
}

// Every size other than SmartBanner falls back to the standard banner. Both branches must hold an
// sdk::AdSize, the type LoadAd asks for through GetAdSize.
std::any AdmobBanner::adSize(NetworkType::BannerSize bannerSize) {
  return bannerSize == NetworkType::BannerSize::SmartBanner ? sdk::AdSize::SmartBanner() : sdk::AdSize::Banner();
}

// Must hold an sdk::AdPosition, the type LoadAd asks for. A value outside the list lands at the
// top, like Top_Center.
std::any AdmobBanner::adPosition(NetworkType::BannerPosition bannerPosition) {
  using P = NetworkType::BannerPosition;
  switch (bannerPosition) {
    case P::Top_Right: return sdk::AdPosition::TopRight;
    case P::Top_Left: return sdk::AdPosition::TopLeft;
    case P::Bottom_Center: return sdk::AdPosition::Bottom;
    case P::Bottom_Right: return sdk::AdPosition::BottomRight;
    case P::Bottom_Left: return sdk::AdPosition::BottomLeft;
    case P::Top_Center:
    default: return sdk::AdPosition::Top;
  }
}

void AdmobBanner::LoadAd(NetworkType::BannerSize bannerSize, NetworkType::BannerPosition bannerPosition) {
  const auto size = GetAdSize<sdk::AdSize>(bannerSize);
  const auto position = GetAdPosition<sdk::AdPosition>(bannerPosition);
  // The old view goes first, since emplace would otherwise replace it without Destroy and leave
  // tokens_ pointing at handlers of a view that no longer exists.
  dropView();
  bannerView.emplace(ID, size, position);
  // An event of an earlier view still on its way to the main loop is not this view's.
  const uint64_t view = ++view_;
  // Handlers are attached before the request at the end, so no event is missed. The index of each
  // token must match the one dropView removes.
  tokens_[0] = bannerView->OnAdLoaded().add(toMainLoop(life_, [this, view] {
    if (view == view_) HandleOnAdLoaded();
  }));
  tokens_[1] = bannerView->OnAdFailedToLoad().add(toMainLoop(life_, [this, view](const sdk::AdError& e) {
    if (view == view_) HandleOnAdFailedToLoad(e);
  }));
  tokens_[2] = bannerView->OnAdOpening().add(toMainLoop(life_, [this, view] {
    if (view == view_) HandleOnAdOpened();
  }));
  tokens_[3] = bannerView->OnAdClosed().add(toMainLoop(life_, [this, view] {
    if (view == view_) HandleOnAdClosed();
  }));
  tokens_[4] = bannerView->OnAdLeavingApplication().add(toMainLoop(life_, [this, view] {
    if (view == view_) HandleOnAdLeavingApplication();
  }));
  bannerView->LoadAd(SetConsent(Adconsent));
}

void AdmobBanner::HideAd() {
  if (!bannerView) return;
  bannerView->Hide();
  dropView();
  // Retires the number the hidden view's handlers captured. If the view was 3, a loaded event
  // already queued compares 3 with 4 and is ignored, so it does not log a banner as showing.
  ++view_;
}

// Destroys the view, detaches its five handlers and empties the optional, which is what marks "no
// banner" for HideAd and HandleOnAdLoaded. Calling it without a view does nothing.
void AdmobBanner::dropView() {
  if (!bannerView) return;
  bannerView->Destroy();
  bannerView->OnAdLoaded().remove(tokens_[0]);
  bannerView->OnAdFailedToLoad().remove(tokens_[1]);
  bannerView->OnAdOpening().remove(tokens_[2]);
  bannerView->OnAdClosed().remove(tokens_[3]);
  bannerView->OnAdLeavingApplication().remove(tokens_[4]);
  bannerView.reset();
}

void AdmobBanner::HandleOnAdLoaded() {
  // Nothing else shows the banner; loading it is the request to display it.
  if (bannerView) bannerView->Show();
  log(*this, "Admob Banner Loaded and showing Banner");
}
void AdmobBanner::HandleOnAdFailedToLoad(const sdk::AdError& error) {
  // Only recorded: the view stays in place until the next LoadAd or HideAd, and no retry starts
  // here.
  logFailure(*this, "Admob Banner failed to load with error: " + error.message);
}
void AdmobBanner::HandleOnAdOpened() { log(*this, "Admob Banner Opened"); }
void AdmobBanner::HandleOnAdClosed() { log(*this, "Admob Banner Closed"); }
void AdmobBanner::HandleOnAdLeavingApplication() { log(*this, "Admob Banner leaving application"); }

// ---------------------------------------------------------------- interstitial

void AdmobInterstitial::Initialize(std::string id, std::string, NetworkType::Consent consent) {
  initializeSdk();
  // Kept as a member because create() needs it again after each closed ad.
  unit_ = std::move(id);
  Adconsent = consent;
  create();
}

// Builds a fresh SDK object and attaches its handlers. It does not load anything: LoadAd has to be
// called before there is an ad to show.
void AdmobInterstitial::create() {
  interstitial.emplace(unit_);
  interstitial->OnAdLoaded().add(toMainLoop(life_, [this] { HandleOnAdLoaded(); }));
  interstitial->OnAdFailedToLoad().add(toMainLoop(life_, [this](const sdk::AdError& e) { HandleOnAdFailedToLoad(e); }));
  interstitial->OnAdOpening().add(toMainLoop(life_, [this] { HandleOnAdOpened(); }));
  interstitial->OnAdClosed().add(toMainLoop(life_, [this] { HandleOnAdClosed(); }));
  interstitial->OnAdLeavingApplication().add(toMainLoop(life_, [this] { HandleOnAdLeavingApplication(); }));
}

void AdmobInterstitial::LoadAd() {
  if (interstitial) interstitial->LoadAd(SetConsent(Adconsent));
}

void AdmobInterstitial::ShowAd() {
  // A call before an ad has loaded is ignored, not queued, so nothing pops up later.
  if (isAdLoaded() && interstitial) interstitial->Show();
}

void AdmobInterstitial::HandleOnAdLoaded() {
  _isAdLoaded = true;
  log(*this, "Admob Interstitial Ad Loaded");
}
void AdmobInterstitial::HandleOnAdFailedToLoad(const sdk::AdError&) { logFailure(*this, "Admob Interstitial Ad fail to load"); }
void AdmobInterstitial::HandleOnAdOpened() {
  // The loaded ad is used up once it opens, so another ShowAd needs a new load first.
  _isAdLoaded = false;
  log(*this, "Admob Interstitial Ad Shown");
}
// Replaces the used object with a new one from the same unit id. Destroy and the clearing come
// before create(), which overwrites the optional and would lose access to the old object. The new
// one starts unloaded.
void AdmobInterstitial::HandleOnAdClosed() {
  if (interstitial) {
    interstitial->Destroy();
    // The old object's events can no longer reach this adapter.
    interstitial->OnAdLoaded().clear();
    interstitial->OnAdFailedToLoad().clear();
    interstitial->OnAdOpening().clear();
    interstitial->OnAdClosed().clear();
    interstitial->OnAdLeavingApplication().clear();
  }
  create();
  log(*this, "Admob Interstitial Ad Closed");
}
void AdmobInterstitial::HandleOnAdLeavingApplication() { log(*this, "User leaving application"); }

// ---------------------------------------------------------------- rewarded

void AdmobRewarded::Initialize(std::string id, std::string, NetworkType::Consent consent) {
  initializeSdk();
  // The object made here serves all later LoadAd and ShowAd calls; unlike the interstitial,
  // closing an ad does not rebuild it.
  rewardedAd.emplace(std::move(id));
  Adconsent = consent;
  rewardedAd->OnAdLoaded().add(toMainLoop(life_, [this] { HandleRewardedAdLoaded(); }));
  rewardedAd->OnAdFailedToLoad().add(
      toMainLoop(life_, [this](const sdk::AdError& e) { HandleRewardedAdFailedToLoad(e); }));
  rewardedAd->OnAdOpening().add(toMainLoop(life_, [this] { HandleRewardedAdOpening(); }));
  rewardedAd->OnAdFailedToShow().add(
      toMainLoop(life_, [this](const sdk::AdError& e) { HandleRewardedAdFailedToShow(e); }));
  rewardedAd->OnUserEarnedReward().add(toMainLoop(life_, [this](const sdk::Reward& r) { HandleUserEarnedReward(r); }));
  rewardedAd->OnAdClosed().add(toMainLoop(life_, [this] { HandleRewardedAdClosed(); }));
}

void AdmobRewarded::LoadAd() {
  // Without Initialize there is no object, and the call does nothing.
  if (rewardedAd) rewardedAd->LoadAd(SetConsent(Adconsent));
}

void AdmobRewarded::ShowAd() {
  if (isAdLoaded() && rewardedAd) rewardedAd->Show();
}

void AdmobRewarded::HandleRewardedAdLoaded() {
  // Set before OnAdLoaded is raised, so a listener that reacts at once finds the flag already
  // true.
  _isAdLoaded = true;
  OnAdLoaded.raise();
  log(*this, "Admob Rewarded Video Loaded");
}
void AdmobRewarded::HandleRewardedAdFailedToLoad(const sdk::AdError&) { logFailure(*this, "Admob Rewarded Video fail to load"); }
void AdmobRewarded::HandleRewardedAdOpening() {
  // Cleared on opening, so the ad on screen no longer counts as available.
  _isAdLoaded = false;
  log(*this, "Admob Rewarded Video opened");
}
void AdmobRewarded::HandleRewardedAdFailedToShow(const sdk::AdError&) { logFailure(*this, "Admob Rewarded Video fail to show"); }
void AdmobRewarded::HandleUserEarnedReward(const sdk::Reward&) {
  _isAdLoaded = false;
  // Completion comes from the earned reward, not from closing: a user who leaves the video early
  // raises no OnAdCompleted.
  OnAdCompleted.raise();
  log(*this, "Admob Rewarded Video giving reward");
}
void AdmobRewarded::HandleRewardedAdClosed() { log(*this, "Admob Rewarded Video Closed"); }

// ---------------------------------------------------------------- native

void AdmobNativeAd::Initialize(std::string id, std::string, NetworkType::Consent consent) {
  initializeSdk();
  Adconsent = consent;
  // The loader is built once with the unit id and reused by each LoadAd. Its handlers are attached
  // here, so they are in place before the first request.
  adLoader.emplace(sdk::AdLoader::Builder(std::move(id)).ForUnifiedNativeAd().Build());
  adLoader->OnUnifiedNativeAdLoaded().add(
      toMainLoop(life_, [this](const std::shared_ptr<sdk::NativeAd>& ad) { AdmobNativeAdLoaded(ad); }));
  adLoader->OnAdFailedToLoad().add(toMainLoop(life_, [this](const sdk::AdError& e) { AdmobNativeAdFailed(e); }));
  adLoader->OnNativeAdClicked().add(toMainLoop(life_, [this] { AdmobNativeAdClicked(); }));
  adLoader->OnNativeAdImpression().add(toMainLoop(life_, [this] { AdmobNativeAdImpression(); }));
}

void AdmobNativeAd::LoadAd(hv::SceneObject* registerObject_, hv::Image* adIcon_, hv::Image* adChoices_,
                           hv::Text* adHeadline_, hv::Text* adCallToAction_) {
  // Stored before the request because the ad arrives later and is written to whatever these
  // members refer to then. A second LoadAd with other widgets therefore redirects an ad still on
  // its way.
  registerObject = registerObject_;
  adIcon = adIcon_;
  adChoices = adChoices_;
  adHeadline = adHeadline_;
  adCallToAction = adCallToAction_;
  if (adLoader) adLoader->LoadAd(SetConsent(Adconsent));
  log(*this, "Loading Admob Native Ad");
}

void AdmobNativeAd::HideAd() {
  // Only the panel is deactivated; nativeAd keeps the ad.
  if (auto* o = registerObject.get()) o->setActive(false);
  log(*this, "Hiding Admob Native Ad");
}

// Copies the ad's texts and textures into the widgets, registers each widget's object with the SDK
// so it knows which object shows which asset, and activates the panel last, once its content is in
// place.
void AdmobNativeAd::AdmobNativeAdLoaded(const std::shared_ptr<sdk::NativeAd>& ad) {
  log(*this, "Admob Native Ad Loaded");
  // Holding the shared pointer keeps the ad alive while its widgets are on screen. A null ad
  // releases the previous one and leaves the widgets as they were.
  nativeAd = ad;
  if (!ad) return;
  const std::string icon = ad->GetIconTexture();
  const std::string choices = ad->GetAdChoicesLogoTexture();
  const std::string headline = ad->GetHeadlineText();
  const std::string callToAction = ad->GetCallToActionText();
  // A widget gone with its scene is skipped; the others still get the ad.
  if (auto* w = adIcon.get()) {
    w->sprite = icon;
    ad->RegisterIconImageGameObject(w->object());
  }
  if (auto* w = adChoices.get()) {
    w->sprite = choices;
    ad->RegisterAdChoicesLogoGameObject(w->object());
  }
  if (auto* w = adHeadline.get()) {
    w->text = headline;
    ad->RegisterHeadlineTextGameObject(w->object());
  }
  if (auto* w = adCallToAction.get()) {
    w->text = callToAction;
    ad->RegisterCallToActionGameObject(w->object());
  }
  if (auto* o = registerObject.get()) o->setActive(true);
  log(*this, "Showing Admob Native Ad");
}

// The panel keeps its current state and content; the failure only reaches the log and the
// adapter's status.
void AdmobNativeAd::AdmobNativeAdFailed(const sdk::AdError&) { logFailure(*this, "Admob Native Ad Failed to Load"); }
void AdmobNativeAd::AdmobNativeAdClicked() { log(*this, "Admob Native Ad clicked"); }
void AdmobNativeAd::AdmobNativeAdImpression() { log(*this, "Admob Native Ad Impression"); }

}  // namespace harvona::Orvane::Adpater::Admob
