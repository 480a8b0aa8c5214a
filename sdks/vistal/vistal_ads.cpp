/*
 * Acts as an ad SDK with full-screen placements and one banner, built on the shared sandbox.
 * Requests are logged, decided against a shared State and answered through the network's thread;
 * from there listeners and callbacks run on the host's main loop, or on that thread when there is
 * none. A full-screen placement goes from loading to ready, and Show uses it up. The banner stays
 * loaded through hiding until it is destroyed. Closures hold the State by shared pointer, so a
 * late answer still finds the one it began with.
 */
#include "sdks/vistal/vistal_ads.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

#include "sdks/sandbox/sandbox.h"

namespace hv::sdks::vistal {

namespace {

// loading holds back a second request for the same placement; ready lasts until Show takes it.
struct Placement {
  bool loading = false;
  bool ready = false;
};

// listenersMutex is recursive so a listener may add or remove listeners from its own callback.
// mutex is not, and is released before listeners run, so they may call Load, Show or IsReady.
struct State {
  std::shared_ptr<Network> network;
  // Held while listeners run, so one removed on another thread is never called after.
  std::recursive_mutex listenersMutex;
  // Not owned: a listener must be removed before it is destroyed.
  std::vector<Listener*> listeners;

  std::mutex mutex;
  bool initialized = false;
  std::map<std::string, Placement> placements;

  BannerPosition position = BannerPosition::BOTTOM_CENTER;
  std::string bannerPlacement;  // of the loaded banner
  bool bannerLoaded = false;
  uint64_t bannerLoad = 0;      // counts loads and destroys: a late answer of an older one is dropped
  uint64_t bannerScreenId = 0;  // main loop only
  // From the latest accepted banner Show; clicks and Hide report to these.
  std::shared_ptr<BannerOptions> shownOptions;
};

// Guards only the pointer in currentState(), not the fields of the State.
std::mutex stateMutex;

// Never destroyed: adapters that live for the process leave its listeners while it ends.
std::shared_ptr<State>& currentState() {
  static auto* s = new std::shared_ptr<State>();
  return *s;
}

// The network's state, made anew after Sandbox::reset() gave the network a new thread.
std::shared_ptr<State> state() {
  // Fetched before stateMutex is taken, so the sandbox's mutex is not locked inside it.
  auto n = Sandbox::instance().network(kNetwork);
  std::lock_guard lock(stateMutex);
  auto& current = currentState();
  // The old State keeps its network alive, so a new network cannot have the same address and the
  // comparison is reliable.
  if (!current || current->network != n) {
    current = std::make_shared<State>();
    current->network = n;
  }
  return current;
}

// The format comes from the name, ignoring case: "myRewardedVideo" is rewarded, "video" is an
// interstitial.
AdFormat formatOf(const std::string& placementId) {
  std::string lower = placementId;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("rewarded") != std::string::npos ? AdFormat::Rewarded : AdFormat::Interstitial;
}

AdRequestRecord record(std::string format, std::string op, std::string adUnitId = {}) {
  AdRequestRecord r;
  r.network = kNetwork;
  r.format = std::move(format);
  r.op = std::move(op);
  r.adUnitId = std::move(adUnitId);
  return r;
}

void add(AdRequestRecord r) { Sandbox::instance().requests().add(std::move(r)); }

// Runs `call` for every listener, on the host's main loop when there is one.
void announce(const std::shared_ptr<State>& s, std::function<void(Listener&)> call) {
  auto deliver = [s, call = std::move(call)] {
    std::lock_guard lock(s->listenersMutex);
    // Iterates over a copy and checks the live list before each call: if the first listener
    // removes the second, the second is not called, and one added meanwhile waits for the next
    // announcement.
    const auto listeners = s->listeners;
    for (Listener* l : listeners)
      if (std::find(s->listeners.begin(), s->listeners.end(), l) != s->listeners.end()) call(*l);
  };
  // post receives a copy, so deliver can still be run here when it returns false.
  if (!s->network->route.post(deliver)) deliver();
}

// Even a delay of 0 goes through the network's thread, so a listener is not called from inside the
// request that caused the answer.
void later(const std::shared_ptr<State>& s, double delay, std::function<void()> fn) {
  s->network->thread.schedule(delay, std::move(fn));
}

void announceError(const std::shared_ptr<State>& s, std::string message) {
  later(s, 0.0, [s, message = std::move(message)] {
    announce(s, [message](Listener& l) { l.OnVistalAdsDidError(message); });
  });
}

// The presenter's names of the banner's corner or edge.
const char* screenPosition(BannerPosition p) {
  switch (p) {
    case BannerPosition::TOP_LEFT: return "TopLeft";
    case BannerPosition::TOP_CENTER: return "Top";
    case BannerPosition::TOP_RIGHT: return "TopRight";
    case BannerPosition::BOTTOM_LEFT: return "BottomLeft";
    case BannerPosition::BOTTOM_CENTER: return "Bottom";
    case BannerPosition::BOTTOM_RIGHT: return "BottomRight";
  }
  // Reached only by a value outside the enum.
  return "Bottom";
}

}  // namespace

const char* resultName(ShowResult result) {
  switch (result) {
    case ShowResult::Failed: return "Failed";
    case ShowResult::Skipped: return "Skipped";
    case ShowResult::Finished: return "Finished";
  }
  return "?";
}

const char* positionName(BannerPosition position) {
  switch (position) {
    case BannerPosition::TOP_LEFT: return "TOP_LEFT";
    case BannerPosition::TOP_CENTER: return "TOP_CENTER";
    case BannerPosition::TOP_RIGHT: return "TOP_RIGHT";
    case BannerPosition::BOTTOM_LEFT: return "BOTTOM_LEFT";
    case BannerPosition::BOTTOM_CENTER: return "BOTTOM_CENTER";
    case BannerPosition::BOTTOM_RIGHT: return "BOTTOM_RIGHT";
  }
  return "?";
}

// ---------------------------------------------------------------- Advertisement

bool Advertisement::IsInitialized() {
  auto s = state();
  std::lock_guard lock(s->mutex);
  return s->initialized;
}

void Advertisement::Initialize(const std::string& gameId) {
  add(record("", "initialize", gameId));
  auto s = state();
  std::lock_guard lock(s->mutex);
  // Takes effect at once and announces nothing.
  s->initialized = true;
}

void Advertisement::SetMetaData(const MetaData& metaData) {
  AdRequestRecord r = record("", "metadata");
  // The category becomes a prefix: key "consent" in category "gdpr" is logged as "gdpr.consent".
  for (const auto& [key, value] : metaData.values()) r.extras[metaData.category() + "." + key] = value;
  add(std::move(r));
}

void Advertisement::AddListener(Listener& listener) {
  auto s = state();
  std::lock_guard lock(s->listenersMutex);
  // A listener added twice is still told once.
  if (std::find(s->listeners.begin(), s->listeners.end(), &listener) == s->listeners.end())
    s->listeners.push_back(&listener);
}

// Asks no network: a listener may go while the process ends.
void Advertisement::RemoveListener(Listener& listener) {
  std::shared_ptr<State> s;
  {
    // stateMutex is released before listenersMutex is taken. A running listener holds the latter
    // and may call state(), which needs the former, so nesting them here could deadlock.
    std::lock_guard lock(stateMutex);
    s = currentState();
  }
  if (!s) return;
  // Waits for an announcement running on another thread; after this returns the listener is not
  // called again.
  std::lock_guard lock(s->listenersMutex);
  std::erase(s->listeners, &listener);
}

void Advertisement::Load(const std::string& placementId) {
  const AdFormat format = formatOf(placementId);
  add(record(formatName(format), "load", placementId));
  auto s = state();
  {
    std::lock_guard lock(s->mutex);
    if (!s->initialized) {
      // Only schedules the answer, so it may be called with the mutex held.
      announceError(s, "Vistal is not initialized");
      return;
    }
    Placement& p = s->placements[placementId];
    // The answer to the load under way serves this call as well.
    if (p.loading) return;
    if (p.ready) {
      // Already filled: ready is announced again without drawing a new answer.
      later(s, 0.0, [s, placementId] { announce(s, [placementId](Listener& l) { l.OnVistalAdsReady(placementId); }); });
      return;
    }
    p.loading = true;
  }
  // Decided when asked, not when the answer arrives, so latencies do not change which request is
  // filled.
  const LoadAnswer a = Sandbox::instance().answerLoad(kNetwork, format);
  later(s, a.latency, [s, placementId, a] {
    {
      std::lock_guard lock(s->mutex);
      Placement& p = s->placements[placementId];
      // Cleared on failure too, otherwise the placement could not be loaded again.
      p.loading = false;
      if (a.filled) p.ready = true;
    }
    if (a.filled)
      announce(s, [placementId](Listener& l) { l.OnVistalAdsReady(placementId); });
    else
      announce(s, [error = a.error](Listener& l) { l.OnVistalAdsDidError(error); });
  });
}

bool Advertisement::IsReady(const std::string& placementId) {
  auto s = state();
  std::lock_guard lock(s->mutex);
  auto it = s->placements.find(placementId);
  return it != s->placements.end() && it->second.ready;
}

void Advertisement::Show(const std::string& placementId) {
  const AdFormat format = formatOf(placementId);
  add(record(formatName(format), "show", placementId));
  auto s = state();
  bool ready;
  {
    std::lock_guard lock(s->mutex);
    Placement& p = s->placements[placementId];
    ready = p.ready;
    // The ad is used up here: a second Show fails until another Load is filled.
    p.ready = false;
  }
  if (!ready) {
    later(s, 0.0, [s, placementId] {
      // Both calls sit in one announcement, so each listener hears the error and then its Failed
      // result.
      announce(s, [placementId](Listener& l) {
        l.OnVistalAdsDidError("Placement " + placementId + " is not ready");
        l.OnVistalAdsDidFinish(placementId, ShowResult::Failed);
      });
    });
    return;
  }
  ScreenAd ad = Sandbox::instance().fullScreenAd(kNetwork, format, placementId);
  // Vistal lets the player skip its interstitial videos, never a rewarded one.
  ad.skippable = format == AdFormat::Interstitial;
  struct View {
    bool paid = false;
    bool skipped = false;
  };
  // Shared by the hooks: rewarded and skipped write to it, and closed reads it to choose the
  // result.
  auto view = std::make_shared<View>();
  ScreenAdHooks hooks;
  hooks.rewarded = [view, placementId] {
    view->paid = true;
    add(record(formatName(AdFormat::Rewarded), "reward", placementId));
  };
  hooks.skipped = [view] { view->skipped = true; };
  hooks.closed = [s, view, format, placementId] {
    ShowResult result = ShowResult::Finished;
    // With a close delay of 5 and a video of 30 seconds, closing at 10 has not paid and gives
    // Skipped; closing after 30 gives Finished.
    if (view->skipped || (format == AdFormat::Rewarded && !view->paid)) result = ShowResult::Skipped;
    later(s, 0.0, [s, placementId, result] {
      announce(s, [placementId, result](Listener& l) { l.OnVistalAdsDidFinish(placementId, result); });
    });
  };
  hooks.clicked = [format, placementId] { add(record(formatName(format), "click", placementId)); };
  Sandbox::instance().screen().present(std::move(ad), std::move(hooks));
  // Queued before the player can act on the ad, so the start is announced ahead of the finish.
  later(s, 0.0, [s, placementId] { announce(s, [placementId](Listener& l) { l.OnVistalAdsDidStart(placementId); }); });
}

// ---------------------------------------------------------------- Banner

void Banner::SetPosition(BannerPosition position) {
  AdRequestRecord r = record(formatName(AdFormat::Banner), "position");
  r.position = positionName(position);
  add(std::move(r));
  auto s = state();
  std::lock_guard lock(s->mutex);
  // Used by the next banner put on screen; one already there keeps its place, even when hidden and
  // shown again.
  s->position = position;
}

void Banner::Load(const std::string& placementId, std::shared_ptr<BannerLoadOptions> options) {
  auto s = state();
  uint64_t load;
  AdRequestRecord r = record(formatName(AdFormat::Banner), "load", placementId);
  r.size = "BANNER";
  r.width = kWidth;
  r.height = kHeight;
  {
    std::lock_guard lock(s->mutex);
    r.position = positionName(s->position);
    // With loads 1 and 2 both pending, the answer to 1 finds the counter at 2 and is dropped
    // without a callback.
    load = ++s->bannerLoad;
  }
  add(std::move(r));
  if (!options) options = std::make_shared<BannerLoadOptions>();
  const LoadAnswer a = Sandbox::instance().answerLoad(kNetwork, AdFormat::Banner);
  later(s, a.latency, [s, placementId, options, a, load] {
    {
      std::lock_guard lock(s->mutex);
      if (load != s->bannerLoad) return;
      // A failed load leaves an earlier loaded banner as it was.
      if (a.filled) {
        s->bannerLoaded = true;
        s->bannerPlacement = placementId;
      }
    }
    if (!a.filled) {
      options->errorCallback.raise(s->network->route, a.error);
      return;
    }
    // loadCallback is a plain function, not an event, so it is sent along the route by hand.
    auto loaded = [options] {
      if (options->loadCallback) options->loadCallback();
    };
    if (!s->network->route.post(loaded)) loaded();
  });
}

void Banner::Show(const std::string& placementId, std::shared_ptr<BannerOptions> options) {
  add(record(formatName(AdFormat::Banner), "show", placementId));
  auto s = state();
  BannerPosition position;
  {
    std::lock_guard lock(s->mutex);
    // Not loaded, or loaded for another placement: the request stays in the log but no callback is
    // raised.
    if (!s->bannerLoaded || s->bannerPlacement != placementId) return;
    position = s->position;
    s->shownOptions = options;
  }
  Screen& screen = Sandbox::instance().screen();
  // setVisible fails when the screen was cleared, for instance by a change of host; the old id
  // then leads to a new ad.
  if (!s->bannerScreenId || !screen.setVisible(s->bannerScreenId, true)) {
    ScreenAd ad;
    ad.network = kNetwork;
    ad.format = AdFormat::Banner;
    ad.adUnitId = placementId;
    ad.fullScreen = false;
    ad.width = kWidth;
    ad.height = kHeight;
    ad.position = screenPosition(position);
    ScreenAdHooks hooks;
    // Looks up the options at the time of the click, so after a second Show the click goes to the
    // newer ones.
    hooks.clicked = [s, placementId] {
      add(record(formatName(AdFormat::Banner), "click", placementId));
      std::shared_ptr<BannerOptions> shown;
      {
        std::lock_guard lock(s->mutex);
        shown = s->shownOptions;
      }
      if (shown) shown->clickCallback.raise(s->network->route);
    };
    s->bannerScreenId = screen.present(std::move(ad), std::move(hooks));
  }
  if (options) options->showCallback.raise(s->network->route);
}

void Banner::Hide(bool destroy) {
  add(record(formatName(AdFormat::Banner), "hide"));
  if (destroy) add(record(formatName(AdFormat::Banner), "destroy"));
  auto s = state();
  std::shared_ptr<BannerOptions> shown;
  {
    std::lock_guard lock(s->mutex);
    // Taken before destroy resets it, so the hide callback can still be raised.
    shown = s->shownOptions;
    if (destroy) {
      s->bannerLoaded = false;
      s->bannerPlacement.clear();
      s->shownOptions.reset();
      // Outdates a load under way, so its answer cannot bring the destroyed banner back.
      ++s->bannerLoad;
    }
  }
  Screen& screen = Sandbox::instance().screen();
  const ScreenAd* ad = s->bannerScreenId ? screen.find(s->bannerScreenId) : nullptr;
  // Read before the ad is removed, which invalidates the pointer. Hiding a banner that is not
  // visible raises no callback.
  const bool wasVisible = ad && ad->visible;
  if (s->bannerScreenId) {
    if (destroy)
      screen.remove(s->bannerScreenId);
    else
      screen.setVisible(s->bannerScreenId, false);
  }
  if (destroy) s->bannerScreenId = 0;
  if (wasVisible && shown) shown->hideCallback.raise(s->network->route);
}

bool Banner::IsLoaded() {
  auto s = state();
  std::lock_guard lock(s->mutex);
  // Still true after a Hide that does not destroy, so the banner can be shown again without a new
  // load.
  return s->bannerLoaded;
}

}  // namespace hv::sdks::vistal
