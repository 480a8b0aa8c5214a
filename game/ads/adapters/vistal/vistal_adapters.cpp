/*
 * Runs banner, interstitial and rewarded ads through the Vistal SDK, whose calls are static and
 * tell ads apart by placement id. Initialize must come before any load, since it fills in that id.
 * A banner goes from LoadAd through its load callback straight to Show. The interstitial keeps no
 * state and asks the SDK whether it is ready, while the rewarded adapter keeps a flag driven by
 * listener events. Those events reach it through a forwarder that posts them to the main loop.
 */
#include "game/ads/adapters/vistal/vistal_adapters.h"

#include "game/ads/adapters/adapter_support.h"
#include "game/ads/config/ad_sequence.h"
#include "game/ads/logs.h"

namespace harvona::Orvane::Adpater::VistalAds {

using Logger::Logs;

namespace {

// Refers into the configuration singleton. Each Initialize copies out the one id it needs, so a
// later change there does not reach an adapter already started.
const OrvaneAdsData::VistalAdsIDs& ids() { return SO::AdSequence::Instance().adIds.vistalAdsIds; }

// Hands the consent over once per network: the first adapter to start does it.
template <class Adapter>
void start(Adapter& adapter, const std::string& gameId, NetworkType::Consent consent) {
  if (sdk::Advertisement::IsInitialized()) return;
  sdk::Advertisement::Initialize(gameId);
  adapter.SetConsent(consent);
}

void setConsent(NetworkType::Consent consent) {
  // With Default nothing is sent, so the SDK is told neither yes nor no. Of the other values, only
  // Granted becomes "true".
  if (consent == NetworkType::Consent::Default) return;
  sdk::MetaData gdpr("gdpr");
  gdpr.Set("consent", consent == NetworkType::Consent::Granted ? "true" : "false");
  sdk::Advertisement::SetMetaData(gdpr);
}

}  // namespace

// ---------------------------------------------------------------- banner

void VistalBanner::SetConsent(NetworkType::Consent consent) { setConsent(consent); }

void VistalBanner::Initialize(std::string, std::string appId, NetworkType::Consent consent) {
  start(*this, appId, consent);
  // The id argument of Initialize is ignored; only the app id and the consent are used from the
  // call.
  placementID = ids().BannerPlacementID;
}

// Wrapped as std::string, so GetAdSize must be asked for exactly that type: std::any_cast throws
// on any other.
std::any VistalBanner::adSize(NetworkType::BannerSize) { return std::string("BANNER"); }

std::any VistalBanner::adPosition(NetworkType::BannerPosition position) {
  using P = NetworkType::BannerPosition;
  switch (position) {
    case P::Top_Right: return sdk::BannerPosition::TOP_RIGHT;
    case P::Top_Left: return sdk::BannerPosition::TOP_LEFT;
    case P::Bottom_Center: return sdk::BannerPosition::BOTTOM_CENTER;
    case P::Bottom_Right: return sdk::BannerPosition::BOTTOM_RIGHT;
    case P::Bottom_Left: return sdk::BannerPosition::BOTTOM_LEFT;
    // Shares the default, so a value outside the enum lands at the top centre.
    case P::Top_Center:
    default: return sdk::BannerPosition::TOP_CENTER;
  }
}

void VistalBanner::LoadAd(NetworkType::BannerSize size, NetworkType::BannerPosition position) {
  bannerSize = size;
  bannerPosition = position;
  bannerLoadOptions = std::make_shared<sdk::BannerLoadOptions>();
  errorToken_ = bannerLoadOptions->errorCallback.add(
      toMainLoop(life_, [this](const std::string& message) { BannerLoadErrorCallBack(message); }));
  // An answer to an earlier load is not this one's.
  std::weak_ptr<sdk::BannerLoadOptions> options = bannerLoadOptions;
  // The options are held weakly because this callback is stored in them, and a shared pointer
  // would make them keep themselves alive. For an earlier load lock() yields the old options or
  // null, and neither equals the current ones.
  bannerLoadOptions->loadCallback = toMainLoop(life_, [this, options] {
    if (options.lock() == bannerLoadOptions) loaded();
  });
  // The position is set before the load because loaded() shows the banner without setting one.
  sdk::Banner::SetPosition(GetAdPosition<sdk::BannerPosition>(position));
  sdk::Banner::Load(placementID, bannerLoadOptions);
}

// Shows the banner as soon as it has loaded. The options are new each time and the tokens are
// overwritten, so HideAd can detach only from the latest ones.
void VistalBanner::loaded() {
  log(*this, "Vistal Ads Banner load successful");
  bannerOptions = std::make_shared<sdk::BannerOptions>();
  showTokens_[0] = bannerOptions->showCallback.add(toMainLoop(life_, [this] { BannerShowCallBack(); }));
  showTokens_[1] = bannerOptions->hideCallback.add(toMainLoop(life_, [this] { BannerHideCallBack(); }));
  showTokens_[2] = bannerOptions->clickCallback.add(toMainLoop(life_, [this] { BannerClickCallBack(); }));
  sdk::Banner::Show(placementID, bannerOptions);
}

void VistalBanner::HideAd() {
  // Handlers come off before Hide is called, so a hide event raised in answer does not reach
  // BannerHideCallBack. Either set of options may be null if nothing was loaded or shown yet.
  if (bannerLoadOptions) bannerLoadOptions->errorCallback.remove(errorToken_);
  if (bannerOptions) {
    bannerOptions->showCallback.remove(showTokens_[0]);
    bannerOptions->hideCallback.remove(showTokens_[1]);
    bannerOptions->clickCallback.remove(showTokens_[2]);
  }
  sdk::Banner::Hide(true);
}

void VistalBanner::BannerShowCallBack() { log(*this, "Showing Vistal Ads Banner"); }
void VistalBanner::BannerHideCallBack() { log(*this, "Hiding Vistal Ads Banner"); }
void VistalBanner::BannerClickCallBack() { log(*this, "Vistal Ads Banner Clicked"); }
void VistalBanner::BannerLoadErrorCallBack(const std::string& message) {
  logFailure(*this, "Vistal Ads Banner Failed to load with error:" + message);
}

// ---------------------------------------------------------------- interstitial

void VistalInterstitial::SetConsent(NetworkType::Consent consent) { setConsent(consent); }

void VistalInterstitial::Initialize(std::string, std::string appId, NetworkType::Consent consent) {
  start(*this, appId, consent);
  placementID = ids().InterstitialPlacementID;
}

void VistalInterstitial::LoadAd() { sdk::Advertisement::Load(placementID); }

bool VistalInterstitial::isAdLoaded() {
  // A query, not an event: the debugger asks it too, so it leaves the last event alone.
  Logs::ShowLog(sdk::Advertisement::IsReady(placementID) ? "Vistal Ads Interstitial Loaded"
                                                         : "Vistal Ads Interstitial not Loaded",
                Logs::Severity::Info);
  return sdk::Advertisement::IsReady(placementID);
}

void VistalInterstitial::ShowAd() {
  // Goes through the logging query, so each call writes a line even when nothing is shown.
  if (isAdLoaded()) sdk::Advertisement::Show(placementID);
}

// ---------------------------------------------------------------- rewarded

VistalRewarded::~VistalRewarded() {
  // The forwarder is a member and dies with the adapter, so it must not stay registered with the
  // SDK.
  if (listening_) sdk::Advertisement::RemoveListener(forwarder_);
}

void VistalRewarded::SetConsent(NetworkType::Consent consent) { setConsent(consent); }

void VistalRewarded::Initialize(std::string, std::string appId, NetworkType::Consent consent) {
  // Set before registration, since the forwarder uses its owner unchecked. Registering ahead of
  // start() means events raised during initialisation already find a listener, and listening_
  // prevents a second registration.
  forwarder_.owner = this;
  if (!listening_) sdk::Advertisement::AddListener(forwarder_);
  listening_ = true;
  start(*this, appId, consent);
  placementID = ids().RewardedPlacementID;
}

void VistalRewarded::LoadAd() { sdk::Advertisement::Load(placementID); }

void VistalRewarded::ShowAd() {
  if (isAdLoaded()) sdk::Advertisement::Show(placementID);
}

void VistalRewarded::OnVistalAdsReady(const std::string& placementId) {
  if (placementId != placementID) return;
  // Set before the event is raised, so a listener may call ShowAd straight away.
  _isAdLoaded = true;
  OnAdLoaded.raise();
  log(*this, "VistalAds Rewarded Ad Available");
}

// The message names no placement, so errors of other placements are logged here too, and the
// loaded flag is left alone.
void VistalRewarded::OnVistalAdsDidError(const std::string& message) { logFailure(*this, "VistalAds Rewarded Ad Error: " + message); }

void VistalRewarded::OnVistalAdsDidStart(const std::string&) {}

void VistalRewarded::OnVistalAdsDidFinish(const std::string& placementId, sdk::ShowResult showResult) {
  // Failed and Skipped are logged for any placement but clear the flag only for this one. A
  // Finished from elsewhere, such as an interstitial watched to its end, returns without a reward
  // or a log line.
  const bool own = placementId == placementID;
  switch (showResult) {
    case sdk::ShowResult::Failed:
      if (own) _isAdLoaded = false;
      logFailure(*this, "VistalAds Rewarded Ad Failed to Complete");
      break;
    case sdk::ShowResult::Skipped:
      if (own) _isAdLoaded = false;
      log(*this, "VistalAds Rewarded Ad Skipped");
      break;
    case sdk::ShowResult::Finished:
      if (!own) return;
      // Cleared before listeners run, so they do not take the used video for a ready one. The next
      // load is requested before the reward is announced; the skipped and failed cases request
      // none.
      _isAdLoaded = false;
      LoadAd();
      OnAdCompleted.raise();
      log(*this, "VistalAds Rewarded Ad Completed");
      break;
  }
}

void VistalRewarded::Forwarder::OnVistalAdsReady(const std::string& placementId) {
  // A local copy of the pointer lets the closure work without the forwarder itself. The string is
  // captured by value because the reference may no longer be valid when the main loop runs the
  // closure.
  VistalRewarded* o = owner;
  Base::MainLoop::post(o->life_, [o, placementId] { o->OnVistalAdsReady(placementId); });
}
void VistalRewarded::Forwarder::OnVistalAdsDidError(const std::string& message) {
  VistalRewarded* o = owner;
  Base::MainLoop::post(o->life_, [o, message] { o->OnVistalAdsDidError(message); });
}
void VistalRewarded::Forwarder::OnVistalAdsDidStart(const std::string& placementId) {
  VistalRewarded* o = owner;
  Base::MainLoop::post(o->life_, [o, placementId] { o->OnVistalAdsDidStart(placementId); });
}
void VistalRewarded::Forwarder::OnVistalAdsDidFinish(const std::string& placementId, sdk::ShowResult showResult) {
  VistalRewarded* o = owner;
  Base::MainLoop::post(o->life_, [o, placementId, showResult] { o->OnVistalAdsDidFinish(placementId, showResult); });
}

}  // namespace harvona::Orvane::Adpater::VistalAds
