/*
 * Answers the Audience Network calls from the sandbox. Every placement is a handle over a State
 * built on Placement, which logs the request, draws the load's outcome at once and delivers it
 * after the latency on the network's thread. Interstitials and rewarded videos use up their fill
 * when shown and go through Placement::present, while a banner keeps its fill and builds its own
 * screen entry. Hooks and queued tasks hold the State, so events can still be raised after the
 * handle is dropped. A mutex guards the loaded and disposed flags; the screen id is for the main
 * loop alone.
 */
#include "sdks/audience_network/audience_network.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "sdks/sandbox/sandbox.h"

namespace hv::sdks::audience_network {

namespace {

constexpr double kPhonePointsShortSide = 360.0;  // as the presenter draws them

std::shared_ptr<Network> net() { return Sandbox::instance().network(kNetwork); }

// Covers calls described by format and placement alone. Banner shows, registrations and
// initialising fill their records by hand because their fields differ.
void record(AdFormat format, std::string op, const std::string& placementId) {
  AdRequestRecord r;
  r.network = kNetwork;
  r.format = formatName(format);
  r.op = std::move(op);
  r.adUnitId = placementId;
  Sandbox::instance().requests().add(std::move(r));
}

void onSdkThread(Network& n, double delay, std::function<void()> fn) { n.thread.schedule(delay, std::move(fn)); }

// What every placement shares: a load that may fill, used up by a show.
struct Placement {
  std::shared_ptr<Network> network = net();
  std::string placementId;
  AdFormat format = AdFormat::Interstitial;
  // Guards loaded and disposed; mutable so that the const isLoaded can lock it.
  mutable std::mutex mutex;
  bool loaded = false;
  bool disposed = false;
  uint64_t screenId = 0;  // main loop only
  SdkEvent<> loadedEvent, impression, clicked;
  SdkEvent<const std::string&> failed;

  bool isLoaded() const {
    std::lock_guard lock(mutex);
    return loaded && !disposed;
  }
  bool takeLoaded() {
    // Test and clear under one lock let one fill serve one show: after a single fill the first
    // call returns true, the next false.
    std::lock_guard lock(mutex);
    if (!loaded || disposed) return false;
    loaded = false;
    return true;
  }
  template <class S>
  static void load(const std::shared_ptr<S>& s) {
    record(s->format, "load", s->placementId);
    // Drawn at the call and carried by value, so settings changed during the latency do not affect
    // this load.
    const LoadAnswer a = Sandbox::instance().answerLoad(kNetwork, s->format);
    onSdkThread(*s->network, a.latency, [s, a] {
      {
        std::lock_guard lock(s->mutex);
        // A placement disposed by now stays silent: neither the loaded nor the failed event is
        // raised.
        if (s->disposed) return;
        // A failure does not clear the flag, so an ad that filled earlier can still be shown.
        if (a.filled) s->loaded = true;
      }
      if (a.filled)
        s->loadedEvent.raise(s->network->route);
      else
        s->failed.raise(s->network->route, a.error);
    });
  }
  // Only logs the object's name with the placement; no reference to the object is kept.
  template <class S>
  static void registerWith(const std::shared_ptr<S>& s, SceneObject& object) {
    AdRequestRecord r;
    r.network = kNetwork;
    r.format = formatName(s->format);
    r.op = "register";
    r.adUnitId = s->placementId;
    r.extras["object"] = object.name();
    Sandbox::instance().requests().add(std::move(r));
  }
  // Puts the full-screen test ad up, with the hooks a network's ad has.
  template <class S>
  static void present(const std::shared_ptr<S>& s, ScreenAdHooks hooks) {
    ScreenAd ad = Sandbox::instance().fullScreenAd(kNetwork, s->format, s->placementId);
    // Set here for every full-screen ad, replacing a clicked hook the caller may have filled in.
    // Callers supply only the closed and rewarded hooks.
    hooks.clicked = [s] {
      record(s->format, "click", s->placementId);
      onSdkThread(*s->network, 0.0, [s] { s->clicked.raise(s->network->route); });
    };
    s->screenId = Sandbox::instance().screen().present(std::move(ad), std::move(hooks));
    // The impression is counted as soon as the ad is handed to the screen, without waiting for an
    // impression hook.
    record(s->format, "impression", s->placementId);
    onSdkThread(*s->network, 0.0, [s] { s->impression.raise(s->network->route); });
  }
};

}  // namespace

// ---------------------------------------------------------------- the SDK

bool AudienceNetworkAds::IsInitialized() { return net()->initialized.load(); }

// Takes effect before it returns and has no completion to wait for. Calling it again adds another
// log entry and leaves the flag set.
void AudienceNetworkAds::Initialize() {
  AdRequestRecord r;
  r.network = kNetwork;
  r.op = "initialize";
  Sandbox::instance().requests().add(std::move(r));
  net()->initialized = true;
}

const char* positionName(AdPosition position) {
  switch (position) {
    case AdPosition::CUSTOM: return "Custom";
    case AdPosition::TOP: return "Top";
    case AdPosition::BOTTOM: return "Bottom";
  }
  return "?";
}

// Width of the screen in points, scaled so that the shorter side is 360. At 1920 by 1080 the short
// side is 1080 and the result is 1920 * 360 / 1080 = 640; at 1080 by 1920 it is 360.
double AdUtility::Width() {
  World* host = Sandbox::instance().host();
  // Without a host world there is no screen to measure, so a portrait phone's width is assumed.
  if (!host) return kPhonePointsShortSide;
  const int w = host->services.screenWidth(), h = host->services.screenHeight();
  const int shortSide = std::min(w, h);
  // The constant is a double and is multiplied first, so the division is not an integer one. A
  // screen with a zero side, as before it has a size, falls back to 360 and avoids dividing by
  // zero.
  return shortSide > 0 ? w * kPhonePointsShortSide / shortSide : kPhonePointsShortSide;
}

// ---------------------------------------------------------------- AdView

struct AdView::State : Placement {};

// The size argument is not used: the height is always kBannerHeight and the width comes with each
// Show.
AdView::AdView(std::string placementId, AdSize) : state_(std::make_shared<State>()) {
  state_->placementId = std::move(placementId);
  state_->format = AdFormat::Banner;
}

void AdView::Register(SceneObject& object) { Placement::registerWith(state_, object); }
void AdView::LoadAd() { Placement::load(state_); }

bool AdView::Show(AdPosition position, double width, double x) {
  auto s = state_;
  AdRequestRecord r;
  r.network = kNetwork;
  r.format = formatName(AdFormat::Banner);
  r.op = "show";
  r.adUnitId = s->placementId;
  // Rounded to the nearest whole point, so 359.6 is logged as 360. The screen entry below rounds
  // the same way, which keeps log and screen in step.
  r.width = static_cast<int>(std::lround(width));
  r.height = kBannerHeight;
  r.position = positionName(position);
  // std::to_string writes six decimals, so 12.5 is logged as "12.500000"; comparisons with the log
  // must expect that form.
  r.extras["x"] = std::to_string(x);
  Sandbox::instance().requests().add(std::move(r));
  // The request is logged even when refused. The fill is only tested, not taken, which is what
  // lets a loaded banner be shown again elsewhere.
  if (!s->isLoaded()) return false;
  Screen& screen = Sandbox::instance().screen();
  // A second show of the same view moves it: it is drawn afresh where it is asked.
  if (s->screenId) screen.remove(s->screenId);
  ScreenAd ad;
  ad.network = kNetwork;
  ad.format = AdFormat::Banner;
  ad.adUnitId = s->placementId;
  ad.fullScreen = false;
  ad.width = static_cast<int>(std::lround(width));
  ad.height = kBannerHeight;
  ad.position = positionName(position);
  ad.placedAtX = true;
  ad.x = x;
  ScreenAdHooks hooks;
  hooks.clicked = [s] {
    record(AdFormat::Banner, "click", s->placementId);
    onSdkThread(*s->network, 0.0, [s] { s->clicked.raise(s->network->route); });
  };
  s->screenId = screen.present(std::move(ad), std::move(hooks));
  // Counted on each successful Show, so moving a banner by showing it twice logs two impressions.
  record(AdFormat::Banner, "impression", s->placementId);
  onSdkThread(*s->network, 0.0, [s] { s->impression.raise(s->network->route); });
  return true;
}

void AdView::Dispose() {
  auto s = state_;
  {
    std::lock_guard lock(s->mutex);
    // A second Dispose ends here, before the log and the screen.
    if (s->disposed) return;
    // Marked before the screen entry is removed, so a load answer arriving meanwhile is dropped
    // and cannot set loaded again.
    s->disposed = true;
    s->loaded = false;
  }
  record(AdFormat::Banner, "destroy", s->placementId);
  if (s->screenId) Sandbox::instance().screen().remove(s->screenId);
  s->screenId = 0;
}

SdkEvent<>& AdView::AdViewDidLoad() { return state_->loadedEvent; }
SdkEvent<const std::string&>& AdView::AdViewDidFailWithError() { return state_->failed; }
SdkEvent<>& AdView::AdViewWillLogImpression() { return state_->impression; }
SdkEvent<>& AdView::AdViewDidClick() { return state_->clicked; }

// ---------------------------------------------------------------- InterstitialAd

struct InterstitialAd::State : Placement {
  SdkEvent<> closed;
};

InterstitialAd::InterstitialAd(std::string placementId) : state_(std::make_shared<State>()) {
  state_->placementId = std::move(placementId);
  state_->format = AdFormat::Interstitial;
}

void InterstitialAd::Register(SceneObject& object) { Placement::registerWith(state_, object); }
void InterstitialAd::LoadAd() { Placement::load(state_); }
bool InterstitialAd::IsValid() const { return state_->isLoaded(); }

bool InterstitialAd::Show() {
  auto s = state_;
  record(AdFormat::Interstitial, "show", s->placementId);
  // The caller learns of a missing ad from the return value alone; no event follows.
  if (!s->takeLoaded()) return false;
  ScreenAdHooks hooks;
  hooks.closed = [s] {
    // The entry is finished with, so its id is forgotten before the closed event is queued.
    s->screenId = 0;
    onSdkThread(*s->network, 0.0, [s] { s->closed.raise(s->network->route); });
  };
  Placement::present(s, std::move(hooks));
  return true;
}

SdkEvent<>& InterstitialAd::InterstitialAdDidLoad() { return state_->loadedEvent; }
SdkEvent<const std::string&>& InterstitialAd::InterstitialAdDidFailWithError() { return state_->failed; }
SdkEvent<>& InterstitialAd::InterstitialAdWillLogImpression() { return state_->impression; }
SdkEvent<>& InterstitialAd::InterstitialAdDidClick() { return state_->clicked; }
SdkEvent<>& InterstitialAd::InterstitialAdDidClose() { return state_->closed; }

// ---------------------------------------------------------------- RewardedVideoAd

struct RewardedVideoAd::State : Placement {
  // A video watched to its end raises either succeeded or failedCheck, never both; closed is
  // raised separately from its own hook.
  SdkEvent<> succeeded, failedCheck, closed;
};

RewardedVideoAd::RewardedVideoAd(std::string placementId) : state_(std::make_shared<State>()) {
  state_->placementId = std::move(placementId);
  state_->format = AdFormat::Rewarded;
}

void RewardedVideoAd::Register(SceneObject& object) { Placement::registerWith(state_, object); }
void RewardedVideoAd::LoadAd() { Placement::load(state_); }
bool RewardedVideoAd::IsValid() const { return state_->isLoaded(); }

bool RewardedVideoAd::Show() {
  auto s = state_;
  record(AdFormat::Rewarded, "show", s->placementId);
  if (!s->takeLoaded()) return false;
  ScreenAdHooks hooks;
  // The server's verdict on a video watched to its end.
  hooks.rewarded = [s] {
    // Read when the reward falls due, not at load or show, so the setting can still be changed
    // while the video runs. The verdict is then carried by value, so the log and the event agree.
    const bool passed = Sandbox::instance().behaviour(kNetwork, AdFormat::Rewarded).rewardCheck;
    record(AdFormat::Rewarded, passed ? "reward" : "reward refused", s->placementId);
    // Both branches are lvalues of one type, so the conditional picks the event itself and not a
    // copy, and its own handlers are reached.
    onSdkThread(*s->network, 0.0, [s, passed] { (passed ? s->succeeded : s->failedCheck).raise(s->network->route); });
  };
  hooks.closed = [s] {
    s->screenId = 0;
    onSdkThread(*s->network, 0.0, [s] { s->closed.raise(s->network->route); });
  };
  Placement::present(s, std::move(hooks));
  return true;
}

// These return references into the shared State, so handlers added through one copy of the handle
// serve the others too.
SdkEvent<>& RewardedVideoAd::RewardedVideoAdDidLoad() { return state_->loadedEvent; }
SdkEvent<const std::string&>& RewardedVideoAd::RewardedVideoAdDidFailWithError() { return state_->failed; }
SdkEvent<>& RewardedVideoAd::RewardedVideoAdWillLogImpression() { return state_->impression; }
SdkEvent<>& RewardedVideoAd::RewardedVideoAdDidClick() { return state_->clicked; }
SdkEvent<>& RewardedVideoAd::RewardedVideoAdDidSucceed() { return state_->succeeded; }
SdkEvent<>& RewardedVideoAd::RewardedVideoAdDidFail() { return state_->failedCheck; }
SdkEvent<>& RewardedVideoAd::RewardedVideoAdDidClose() { return state_->closed; }

}  // namespace hv::sdks::audience_network
