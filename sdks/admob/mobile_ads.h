#pragma once
// The AdMob sandbox: the mobile ads SDK surface the AdMob adapters call, in test
// mode. Loads answer on the network's own thread after the configured latency
// and fill or fail by its fill rate; events reach the handlers on the host's
// main loop (sdk_event.h). Every call is recorded in Sandbox::requests() under
// the network "AdMob". Objects are handles: copies share one ad.
#include <map>
#include <memory>
#include <string>

#include "sdks/sandbox/sdk_event.h"

namespace hv {
class SceneObject;
}

namespace hv::sdks::admob {

inline constexpr const char* kNetwork = "AdMob";

// Ad request, built once and passed to a load. "npa" = "1" asks for
// non-personalised ads.
class AdRequest {
public:
  AdRequest& addExtra(std::string key, std::string value) {
    extras_[std::move(key)] = std::move(value);
    return *this;
  }
  const std::map<std::string, std::string>& extras() const { return extras_; }

private:
  std::map<std::string, std::string> extras_;
};

struct AdError {
  int code = 0;  // 3: no fill; 1: invalid request (a destroyed object asked to load)
  std::string message;
};

struct Reward {
  std::string type = "coins";
  double amount = 1.0;
};

struct InitializationStatus {
  bool ready = true;
};

class MobileAds {
public:
  // Completes on the network's thread (or the host's main loop), shortly after;
  // asking again is harmless and completes again.
  static void Initialize(std::function<void(const InitializationStatus&)> completion);
};

class AdSize {
public:
  static AdSize Banner() { return AdSize(320, 50, "BANNER"); }
  // The full width of the screen, 50 points high.
  static AdSize SmartBanner() { return AdSize(0, 50, "SMART_BANNER"); }
  int width() const { return width_; }  // 0: full width
  int height() const { return height_; }
  bool fullWidth() const { return width_ == 0; }
  const std::string& name() const { return name_; }

private:
  AdSize(int w, int h, std::string name) : width_(w), height_(h), name_(std::move(name)) {}
  int width_, height_;
  std::string name_;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
const char* positionName(AdPosition position);  // "Top", "BottomRight", ...

// A banner's view. It stays on screen with its resources until Destroy(), even
// when the game drops its handle: a leaked view keeps showing, as on a phone.
class BannerView {
public:
  BannerView(std::string adUnitId, AdSize size, AdPosition position);
  void LoadAd(const AdRequest& request);
  // Shows the loaded banner; before its load has filled it does nothing.
  void Show();
  void Hide();
  // Takes it off the screen for good; later calls do nothing.
  void Destroy();

  SdkEvent<>& OnAdLoaded();
  SdkEvent<const AdError&>& OnAdFailedToLoad();
  SdkEvent<>& OnAdOpening();
  SdkEvent<>& OnAdClosed();
  SdkEvent<>& OnAdLeavingApplication();

  struct State;
  const std::shared_ptr<State>& state() const { return state_; }

private:
  std::shared_ptr<State> state_;
};

// One interstitial ad unit. Load, then Show once it is loaded; after Destroy()
// a load fails with an error ("The ad has been destroyed") and Show does nothing.
class InterstitialAd {
public:
  explicit InterstitialAd(std::string adUnitId);
  void LoadAd(const AdRequest& request);
  bool IsLoaded() const;
  void Show();
  void Destroy();

  SdkEvent<>& OnAdLoaded();
  SdkEvent<const AdError&>& OnAdFailedToLoad();
  SdkEvent<>& OnAdOpening();
  SdkEvent<>& OnAdClosed();
  SdkEvent<>& OnAdLeavingApplication();

  struct State;
  const std::shared_ptr<State>& state() const { return state_; }

private:
  std::shared_ptr<State> state_;
};

// One rewarded ad unit. A shown video pays (OnUserEarnedReward) when it has run
// to its end; closed early it pays nothing. A loaded ad is used up by showing it.
class RewardedAd {
public:
  explicit RewardedAd(std::string adUnitId);
  void LoadAd(const AdRequest& request);
  bool IsLoaded() const;
  // Not loaded: OnAdFailedToShow.
  void Show();

  SdkEvent<>& OnAdLoaded();
  SdkEvent<const AdError&>& OnAdFailedToLoad();
  SdkEvent<>& OnAdOpening();
  SdkEvent<const AdError&>& OnAdFailedToShow();
  SdkEvent<const Reward&>& OnUserEarnedReward();
  SdkEvent<>& OnAdClosed();

  struct State;
  const std::shared_ptr<State>& state() const { return state_; }

private:
  std::shared_ptr<State> state_;
};

// A loaded native ad: its assets are picture resource names and texts. The game
// puts them into its own widgets and registers those objects as the ad's views,
// so that clicks on them (and their first showing: the impression) are counted.
class NativeAd {
public:
  std::string GetIconTexture() const;
  std::string GetAdChoicesLogoTexture() const;
  std::string GetHeadlineText() const;
  std::string GetCallToActionText() const;
  // False when the object is gone.
  bool RegisterIconImageGameObject(SceneObject& object);
  bool RegisterAdChoicesLogoGameObject(SceneObject& object);
  bool RegisterHeadlineTextGameObject(SceneObject& object);
  bool RegisterCallToActionGameObject(SceneObject& object);

  struct State;
  explicit NativeAd(std::shared_ptr<State> state) : state_(std::move(state)) {}
  const std::shared_ptr<State>& state() const { return state_; }

private:
  std::shared_ptr<State> state_;
};

class AdLoader {
public:
  class Builder {
  public:
    explicit Builder(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}
    Builder& ForUnifiedNativeAd() {
      unified_ = true;
      return *this;
    }
    AdLoader Build() const { return AdLoader(adUnitId_, unified_); }

  private:
    std::string adUnitId_;
    bool unified_ = false;
  };

  // Each fill delivers a new NativeAd.
  void LoadAd(const AdRequest& request);

  SdkEvent<const std::shared_ptr<NativeAd>&>& OnUnifiedNativeAdLoaded();
  SdkEvent<const AdError&>& OnAdFailedToLoad();
  SdkEvent<>& OnNativeAdClicked();
  SdkEvent<>& OnNativeAdImpression();

  struct State;
  const std::shared_ptr<State>& state() const { return state_; }

private:
  AdLoader(std::string adUnitId, bool unified);
  std::shared_ptr<State> state_;
};

}  // namespace hv::sdks::admob
