/*
 * Answers the AdMob calls from the sandbox: requests are logged, a load's outcome is drawn at the
 * call and delivered later on the network's thread, and a show hands the shared screen a ScreenAd
 * whose hooks turn taps and closings into events. The public classes are thin handles over a
 * shared State; queued work holds that State, so an answer can still arrive after the handle is
 * gone. Each ad that is shown guards its loaded and destroyed flags with its own mutex, since the
 * network's thread sets them while the game reads them. Screen ids have no lock and belong to the
 * main loop.
 */
#include "sdks/admob/mobile_ads.h"

#include <mutex>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "sdks/sandbox/presenter.h"
#include "sdks/sandbox/sandbox.h"

namespace hv::sdks::admob {

namespace {

constexpr double kInitializeSeconds = 0.05;
// Shares code 1 with the error of a loader that asks for no ad kind, so a handler can tell the two
// apart only by the message.
const AdError kDestroyed{1, "The ad has been destroyed"};
const AdError kNotReady{4, "The ad is not ready to be shown"};

std::shared_ptr<Network> net() { return Sandbox::instance().network(kNetwork); }

// Logs the calls that need no more than a unit id and extras. A banner load also has a size and
// position, and initialising has no format, so those two fill their records by hand.
void record(AdFormat format, std::string op, const std::string& adUnitId,
            const std::map<std::string, std::string>& extras = {}) {
  AdRequestRecord r;
  r.network = kNetwork;
  r.format = formatName(format);
  r.op = std::move(op);
  r.adUnitId = adUnitId;
  r.extras = extras;
  Sandbox::instance().requests().add(std::move(r));
}

// Work of the network's own thread, as a real SDK answers.
void onSdkThread(Network& n, double delay, std::function<void()> fn) { n.thread.schedule(delay, std::move(fn)); }

}  // namespace

// The switch has no default, so a compiler can warn when a new position lacks a name. The "?" is
// reached only by a value outside the enum, such as a cast integer.
const char* positionName(AdPosition position) {
  switch (position) {
    case AdPosition::Top: return "Top";
    case AdPosition::Bottom: return "Bottom";
    case AdPosition::TopLeft: return "TopLeft";
    case AdPosition::TopRight: return "TopRight";
    case AdPosition::BottomLeft: return "BottomLeft";
    case AdPosition::BottomRight: return "BottomRight";
  }
  return "?";
}

// ---------------------------------------------------------------- MobileAds

void MobileAds::Initialize(std::function<void(const InitializationStatus&)> completion) {
  AdRequestRecord r;
  r.network = kNetwork;
  r.op = "initialize";
  // Logged before anything is queued, so the request shows up even when the completion is empty.
  Sandbox::instance().requests().add(std::move(r));
  auto n = net();
  // The lambda holds n, which keeps the network and its route alive until the completion has had
  // its turn.
  onSdkThread(*n, kInitializeSeconds, [n, completion = std::move(completion)] {
    if (!completion) return;
    auto done = [completion] { completion(InitializationStatus{}); };
    // The route is tried first; if it does not take the call, the completion runs right here on
    // the network's thread. Completions must therefore cope with either thread. The callable is
    // passed without a move so that it can still be run after a refusal.
    if (!n->route.post(done)) done();
  });
}

// ---------------------------------------------------------------- BannerView

struct BannerView::State {
  std::shared_ptr<Network> network = net();
  std::string adUnitId;
  AdSize size = AdSize::Banner();
  AdPosition position = AdPosition::Top;
  // Guards loaded and destroyed, the two flags that both the game's calls and the network's thread
  // touch.
  std::mutex mutex;
  bool loaded = false;
  bool destroyed = false;
  uint64_t screenId = 0;  // main loop only
  SdkEvent<> loadedEvent, opening, closed, leaving;
  SdkEvent<const AdError&> failed;
};

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position) : state_(std::make_shared<State>()) {
  state_->adUnitId = std::move(adUnitId);
  state_->size = size;
  state_->position = position;
}

// Logs the load, then answers it later on the network's thread with either the loaded or the
// failed event. The call itself never raises an event, so handlers may be attached right after it
// only at the risk of a race with that thread.
void BannerView::LoadAd(const AdRequest& request) {
  auto s = state_;
  AdRequestRecord r;
  r.network = kNetwork;
  r.format = formatName(AdFormat::Banner);
  r.op = "load";
  r.adUnitId = s->adUnitId;
  r.extras = request.extras();
  // A Banner is logged as 320 by 50. A SmartBanner is logged as 0 by 50, because width 0 stands
  // for the full width of the screen.
  r.size = s->size.name();
  r.width = s->size.width();
  r.height = s->size.height();
  r.position = positionName(s->position);
  Sandbox::instance().requests().add(std::move(r));
  bool destroyed;
  {
    std::lock_guard lock(s->mutex);
    // Copied out so that the lock is not held while work is queued.
    destroyed = s->destroyed;
  }
  if (destroyed) {
    // Even a refused load answers through the event and not by returning, so a caller waiting for
    // one of the two outcomes gets one. No sandbox answer is drawn for it.
    onSdkThread(*s->network, 0.0, [s] { s->failed.raise(s->network->route, kDestroyed); });
    return;
  }
  // The outcome is fixed here and carried by value, so a change of the sandbox's settings during
  // the latency does not alter a load already on its way.
  const LoadAnswer a = Sandbox::instance().answerLoad(kNetwork, AdFormat::Banner);
  onSdkThread(*s->network, a.latency, [s, a] {
    {
      std::lock_guard lock(s->mutex);
      // A view destroyed during the latency gets neither event. This differs from a load asked for
      // after Destroy, which does get the destroyed error.
      if (s->destroyed) return;
      // Set only on a fill. A failed reload leaves the flag as it was, so a banner loaded earlier
      // can still be shown.
      if (a.filled) s->loaded = true;
    }
    if (a.filled)
      s->loadedEvent.raise(s->network->route);
    else
      s->failed.raise(s->network->route, AdError{3, a.error});
  });
}

void BannerView::Show() {
  auto s = state_;
  record(AdFormat::Banner, "show", s->adUnitId);
  {
    std::lock_guard lock(s->mutex);
    // The banner's flag is tested but not cleared, so one fill serves any number of Hide and Show
    // rounds.
    if (!s->loaded || s->destroyed) return;
  }
  Screen& screen = Sandbox::instance().screen();
  // A banner already on the screen's list is just made visible again. If the screen does not
  // accept the id, the code goes on and presents the banner afresh under a new one.
  if (s->screenId && screen.setVisible(s->screenId, true)) return;
  ScreenAd ad;
  ad.network = kNetwork;
  ad.format = AdFormat::Banner;
  ad.adUnitId = s->adUnitId;
  ad.fullScreen = false;
  ad.width = s->size.width();
  ad.height = s->size.height();
  ad.position = positionName(s->position);
  ScreenAdHooks hooks;
  // The hooks keep the view alive: a banner left behind stays on screen until destroyed.
  hooks.clicked = [s] {
    record(AdFormat::Banner, "click", s->adUnitId);
    // The three events are raised in one queued task, which keeps them in this order for each
    // click.
    onSdkThread(*s->network, 0.0, [s] {
      s->opening.raise(s->network->route);
      s->leaving.raise(s->network->route);
      s->closed.raise(s->network->route);
    });
  };
  s->screenId = screen.present(std::move(ad), std::move(hooks));
}

void BannerView::Hide() {
  record(AdFormat::Banner, "hide", state_->adUnitId);
  // The id is kept, so that the next Show can bring the same entry back. After Destroy it is 0 and
  // only the log entry is made.
  if (state_->screenId) Sandbox::instance().screen().setVisible(state_->screenId, false);
}

void BannerView::Destroy() {
  auto s = state_;
  {
    std::lock_guard lock(s->mutex);
    // A repeated Destroy leaves here, before the log, so one view yields one "destroy" record.
    if (s->destroyed) return;
    // The flags change before the screen is touched. A load answer that comes in between already
    // finds the view destroyed and cannot mark it loaded again.
    s->destroyed = true;
    s->loaded = false;
  }
  record(AdFormat::Banner, "destroy", s->adUnitId);
  if (s->screenId) Sandbox::instance().screen().remove(s->screenId);
  s->screenId = 0;
}

// These references point into the shared State, so a handler added through one copy of the handle
// serves them all. They stay valid only while something still holds that State.
SdkEvent<>& BannerView::OnAdLoaded() { return state_->loadedEvent; }
SdkEvent<const AdError&>& BannerView::OnAdFailedToLoad() { return state_->failed; }
SdkEvent<>& BannerView::OnAdOpening() { return state_->opening; }
SdkEvent<>& BannerView::OnAdClosed() { return state_->closed; }
SdkEvent<>& BannerView::OnAdLeavingApplication() { return state_->leaving; }

// ---------------------------------------------------------------- full-screen ads

namespace {

// What interstitials and rewarded ads share: a load that may fill, used up by a show.
struct FullScreenState {
  std::shared_ptr<Network> network = net();
  std::string adUnitId;
  // Mutable so that the const isLoaded can lock it.
  mutable std::mutex mutex;
  bool loaded = false;
  bool destroyed = false;
  uint64_t screenId = 0;  // main loop only
  SdkEvent<> loadedEvent, opening, closed;
  SdkEvent<const AdError&> failed;

  bool isLoaded() const {
    std::lock_guard lock(mutex);
    return loaded && !destroyed;
  }
  // Answers a load on the network's thread; a failure leaves an ad already loaded.
  template <class S>
  static void load(const std::shared_ptr<S>& s, AdFormat format, const AdRequest& request) {
    // S is the concrete State of the ad, so the queued lambda owns the whole object and not just
    // this shared base.
    record(format, "load", s->adUnitId, request.extras());
    bool destroyed;
    {
      std::lock_guard lock(s->mutex);
      destroyed = s->destroyed;
    }
    if (destroyed) {
      onSdkThread(*s->network, 0.0, [s] { s->failed.raise(s->network->route, kDestroyed); });
      return;
    }
    const LoadAnswer a = Sandbox::instance().answerLoad(kNetwork, format);
    onSdkThread(*s->network, a.latency, [s, a] {
      {
        std::lock_guard lock(s->mutex);
        // Destroyed during the latency: the answer is dropped without an event.
        if (s->destroyed) return;
        if (a.filled) s->loaded = true;
      }
      if (a.filled)
        s->loadedEvent.raise(s->network->route);
      else
        s->failed.raise(s->network->route, AdError{3, a.error});
    });
  }
  // Uses up the loaded ad; false when there is none.
  bool takeLoaded() {
    // Test and clear happen under one lock, so a fill pays for one show. After a single fill, the
    // first call returns true and a second returns false until another load fills.
    std::lock_guard lock(mutex);
    if (!loaded || destroyed) return false;
    loaded = false;
    return true;
  }
  ScreenAd screenAd(AdFormat format) const {
    return Sandbox::instance().fullScreenAd(kNetwork, format, adUnitId);
  }
};

}  // namespace

struct InterstitialAd::State : FullScreenState {
  SdkEvent<> leaving;
};

InterstitialAd::InterstitialAd(std::string adUnitId) : state_(std::make_shared<State>()) {
  state_->adUnitId = std::move(adUnitId);
}

void InterstitialAd::LoadAd(const AdRequest& request) { FullScreenState::load(state_, AdFormat::Interstitial, request); }
bool InterstitialAd::IsLoaded() const { return state_->isLoaded(); }

void InterstitialAd::Show() {
  auto s = state_;
  record(AdFormat::Interstitial, "show", s->adUnitId);
  // With nothing loaded the show ends here, logged but without an event. RewardedAd reports the
  // same case through OnAdFailedToShow.
  if (!s->takeLoaded()) return;
  ScreenAdHooks hooks;
  hooks.closed = [s] {
    // The ad has left the screen, so the id is dropped and a later Destroy has nothing to remove.
    s->screenId = 0;
    onSdkThread(*s->network, 0.0, [s] { s->closed.raise(s->network->route); });
  };
  hooks.clicked = [s] {
    record(AdFormat::Interstitial, "click", s->adUnitId);
    onSdkThread(*s->network, 0.0, [s] { s->leaving.raise(s->network->route); });
  };
  s->screenId = Sandbox::instance().screen().present(s->screenAd(AdFormat::Interstitial), std::move(hooks));
  // Queued after the ad has been handed to the screen, so a handler hears of the opening once the
  // ad is up.
  onSdkThread(*s->network, 0.0, [s] { s->opening.raise(s->network->route); });
}

void InterstitialAd::Destroy() {
  auto s = state_;
  {
    // The lock covers the flags only; the log and the screen are reached after it is released.
    std::lock_guard lock(s->mutex);
    if (s->destroyed) return;
    s->destroyed = true;
    s->loaded = false;
  }
  record(AdFormat::Interstitial, "destroy", s->adUnitId);
  if (s->screenId) Sandbox::instance().screen().remove(s->screenId);
  s->screenId = 0;
}

SdkEvent<>& InterstitialAd::OnAdLoaded() { return state_->loadedEvent; }
SdkEvent<const AdError&>& InterstitialAd::OnAdFailedToLoad() { return state_->failed; }
SdkEvent<>& InterstitialAd::OnAdOpening() { return state_->opening; }
SdkEvent<>& InterstitialAd::OnAdClosed() { return state_->closed; }
SdkEvent<>& InterstitialAd::OnAdLeavingApplication() { return state_->leaving; }

// ---------------------------------------------------------------- RewardedAd

struct RewardedAd::State : FullScreenState {
  SdkEvent<const AdError&> failedToShow;
  SdkEvent<const Reward&> earned;
};

RewardedAd::RewardedAd(std::string adUnitId) : state_(std::make_shared<State>()) {
  state_->adUnitId = std::move(adUnitId);
}

void RewardedAd::LoadAd(const AdRequest& request) { FullScreenState::load(state_, AdFormat::Rewarded, request); }
bool RewardedAd::IsLoaded() const { return state_->isLoaded(); }

void RewardedAd::Show() {
  auto s = state_;
  record(AdFormat::Rewarded, "show", s->adUnitId);
  // Nothing is taken when this fails, so a load still under way can fill and be shown later.
  if (!s->takeLoaded()) {
    onSdkThread(*s->network, 0.0, [s] { s->failedToShow.raise(s->network->route, kNotReady); });
    return;
  }
  ScreenAdHooks hooks;
  hooks.rewarded = [s] {
    record(AdFormat::Rewarded, "reward", s->adUnitId);
    // Reward{} carries the header's defaults, 1.0 of "coins", whatever the ad unit.
    onSdkThread(*s->network, 0.0, [s] { s->earned.raise(s->network->route, Reward{}); });
  };
  hooks.closed = [s] {
    s->screenId = 0;
    onSdkThread(*s->network, 0.0, [s] { s->closed.raise(s->network->route); });
  };
  // A click on a rewarded ad is only logged, as this class has no event for it.
  hooks.clicked = [s] { record(AdFormat::Rewarded, "click", s->adUnitId); };
  s->screenId = Sandbox::instance().screen().present(s->screenAd(AdFormat::Rewarded), std::move(hooks));
  onSdkThread(*s->network, 0.0, [s] { s->opening.raise(s->network->route); });
}

SdkEvent<>& RewardedAd::OnAdLoaded() { return state_->loadedEvent; }
SdkEvent<const AdError&>& RewardedAd::OnAdFailedToLoad() { return state_->failed; }
SdkEvent<>& RewardedAd::OnAdOpening() { return state_->opening; }
SdkEvent<const AdError&>& RewardedAd::OnAdFailedToShow() { return state_->failedToShow; }
SdkEvent<const Reward&>& RewardedAd::OnUserEarnedReward() { return state_->earned; }
SdkEvent<>& RewardedAd::OnAdClosed() { return state_->closed; }

// ---------------------------------------------------------------- native ads

struct AdLoader::State {
  std::shared_ptr<Network> network = net();
  std::string adUnitId;
  // Set by the builder's ForUnifiedNativeAd; without it every load fails.
  bool unified = false;
  SdkEvent<const std::shared_ptr<NativeAd>&> loadedEvent;
  SdkEvent<const AdError&> failed;
  SdkEvent<> clicked, impression;
};

struct NativeAd::State {
  // Weak, so an ad the game keeps does not hold its loader's State alive.
  std::weak_ptr<AdLoader::State> loader;
  std::string adUnitId;
  std::string icon = "sprites/tractor";
  std::string adChoices = "sprites/ad_choices";
  std::string headline = "Test Ad: AdMob native ad";
  std::string callToAction = "Install";
  // Main loop only.
  Ref<SceneObject> iconView, adChoicesView, headlineView, callToActionView;
  // One id for all four views: they belong to a single entry on the screen's list.
  uint64_t screenId = 0;
};

std::string NativeAd::GetIconTexture() const { return state_->icon; }
std::string NativeAd::GetAdChoicesLogoTexture() const { return state_->adChoices; }
std::string NativeAd::GetHeadlineText() const { return state_->headline; }
std::string NativeAd::GetCallToActionText() const { return state_->callToAction; }

namespace {

// A registered view puts the ad on the sandbox's screen list, where its first
// showing counts the impression and a click on it reaches the loader.
bool registerView(const std::shared_ptr<NativeAd::State>& s, Ref<SceneObject>& slot, SceneObject& object,
                  const char* which) {
  slot = Ref<SceneObject>(&object);
  record(AdFormat::Native, std::string("register ") + which, s->adUnitId);
  // The attempt is logged before this test, so registering an object that is gone still leaves a
  // record.
  if (!slot) return false;
  Screen& screen = Sandbox::instance().screen();
  // The first view registered creates the screen entry and later ones join it. If the icon's
  // registration got id 7, the headline's finds 7 and only adds its object. An entry the screen no
  // longer knows is created again.
  if (!s->screenId || !screen.find(s->screenId)) {
    ScreenAd ad;
    ad.network = kNetwork;
    ad.format = AdFormat::Native;
    ad.adUnitId = s->adUnitId;
    ad.fullScreen = false;
    ad.visible = false;
    // The hooks take the loader and the unit id and not the ad's State, so the screen entry does
    // not keep the ad alive.
    std::weak_ptr<AdLoader::State> loader = s->loader;
    std::string unit = s->adUnitId;
    ScreenAdHooks hooks;
    hooks.clicked = [loader, unit] {
      record(AdFormat::Native, "click", unit);
      // Once the loader's State is gone the click is still logged, but there is nobody left to
      // tell. While it lives, the locked pointer travels with the task and keeps it until the
      // event is raised.
      if (auto l = loader.lock()) onSdkThread(*l->network, 0.0, [l] { l->clicked.raise(l->network->route); });
    };
    hooks.impression = [loader, unit] {
      record(AdFormat::Native, "impression", unit);
      if (auto l = loader.lock()) onSdkThread(*l->network, 0.0, [l] { l->impression.raise(l->network->route); });
    };
    s->screenId = screen.present(std::move(ad), std::move(hooks));
  }
  auto* touch = object.getComponent<SandboxAdTouch>();
  // An object gets one touch component at most from here. Registering it for another ad reuses
  // that component and points it at the new entry.
  if (!touch) touch = &object.addComponent<SandboxAdTouch>();
  touch->adId = static_cast<int>(s->screenId);
  return screen.addView(s->screenId, object);
}

}  // namespace

bool NativeAd::RegisterIconImageGameObject(SceneObject& o) { return registerView(state_, state_->iconView, o, "icon"); }
bool NativeAd::RegisterAdChoicesLogoGameObject(SceneObject& o) {
  return registerView(state_, state_->adChoicesView, o, "adChoices");
}
bool NativeAd::RegisterHeadlineTextGameObject(SceneObject& o) {
  return registerView(state_, state_->headlineView, o, "headline");
}
bool NativeAd::RegisterCallToActionGameObject(SceneObject& o) {
  return registerView(state_, state_->callToActionView, o, "callToAction");
}

AdLoader::AdLoader(std::string adUnitId, bool unified) : state_(std::make_shared<State>()) {
  state_->adUnitId = std::move(adUnitId);
  state_->unified = unified;
}

void AdLoader::LoadAd(const AdRequest& request) {
  auto s = state_;
  record(AdFormat::Native, "load", s->adUnitId, request.extras());
  if (!s->unified) {
    // Refused before any sandbox answer is drawn, but still through the network's thread like
    // other failures.
    onSdkThread(*s->network, 0.0,
                [s] { s->failed.raise(s->network->route, AdError{1, "The loader asks for no native ad kind"}); });
    return;
  }
  const LoadAnswer a = Sandbox::instance().answerLoad(kNetwork, AdFormat::Native);
  onSdkThread(*s->network, a.latency, [s, a] {
    if (!a.filled) {
      s->failed.raise(s->network->route, AdError{3, a.error});
      return;
    }
    // Each fill has a State of its own, so ads from two loads have separate views and screen
    // entries while reporting to the same loader.
    auto st = std::make_shared<NativeAd::State>();
    st->loader = s;
    st->adUnitId = s->adUnitId;
    s->loadedEvent.raise(s->network->route, std::make_shared<NativeAd>(st));
  });
}

SdkEvent<const std::shared_ptr<NativeAd>&>& AdLoader::OnUnifiedNativeAdLoaded() { return state_->loadedEvent; }
SdkEvent<const AdError&>& AdLoader::OnAdFailedToLoad() { return state_->failed; }
SdkEvent<>& AdLoader::OnNativeAdClicked() { return state_->clicked; }
SdkEvent<>& AdLoader::OnNativeAdImpression() { return state_->impression; }

}  // namespace hv::sdks::admob
