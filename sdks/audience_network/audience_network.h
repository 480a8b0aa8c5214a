#pragma once
// The Audience Network sandbox: the SDK surface the Audience Network adapters
// call, in test mode, on the sandbox framework. Loads answer on the network's
// own thread after the configured latency and fill or fail by its fill rate;
// events reach the handlers on the host's main loop. Every call is recorded in
// Sandbox::requests() under the network "AudienceNetwork". Objects are
// handles: copies share one ad.
#include <memory>
#include <string>

#include "sdks/sandbox/sdk_event.h"

namespace hv {
class SceneObject;
}

namespace hv::sdks::audience_network {

inline constexpr const char* kNetwork = "AudienceNetwork";

class AudienceNetworkAds {
public:
  static bool IsInitialized();
  // Takes effect at once; asking again is recorded and harmless.
  static void Initialize();
};

// Banner sizes the SDK offers: the one height, the screen's width.
enum class AdSize { BANNER_HEIGHT_50 };
inline constexpr int kBannerHeight = 50;

// Where Show puts a banner: CUSTOM leaves it where the offsets say.
enum class AdPosition : int { CUSTOM = 0, TOP = 1, BOTTOM = 2 };
const char* positionName(AdPosition position);  // "Custom", "Top", "Bottom"

class AdUtility {
public:
  // The screen's width in the SDK's points (a phone's short side is 360 of them).
  static double Width();
};

// A banner view for one placement. It stays on screen until Dispose(), even
// when the game drops its handle.
class AdView {
public:
  AdView(std::string placementId, AdSize size);
  // Ties the view to a scene object of the game; recorded.
  void Register(SceneObject& object);
  void LoadAd();
  // Shows the loaded view at `position`, `width` points wide and `x` points
  // from the screen's left edge, wherever that puts it; false before it has
  // loaded or after Dispose().
  bool Show(AdPosition position, double width, double x);
  void Dispose();

  SdkEvent<>& AdViewDidLoad();
  SdkEvent<const std::string&>& AdViewDidFailWithError();
  SdkEvent<>& AdViewWillLogImpression();
  SdkEvent<>& AdViewDidClick();

  struct State;
  const std::shared_ptr<State>& state() const { return state_; }

private:
  std::shared_ptr<State> state_;
};

// One interstitial placement. A shown ad is used up; the next load brings another.
class InterstitialAd {
public:
  explicit InterstitialAd(std::string placementId);
  void Register(SceneObject& object);
  void LoadAd();
  bool IsValid() const;  // loaded and not shown yet
  // False with nothing loaded.
  bool Show();

  SdkEvent<>& InterstitialAdDidLoad();
  SdkEvent<const std::string&>& InterstitialAdDidFailWithError();
  SdkEvent<>& InterstitialAdWillLogImpression();
  SdkEvent<>& InterstitialAdDidClick();
  SdkEvent<>& InterstitialAdDidClose();

  struct State;
  const std::shared_ptr<State>& state() const { return state_; }

private:
  std::shared_ptr<State> state_;
};

// One rewarded-video placement. A video that runs to its end is checked on the
// network's server (the sandbox's rewardCheck setting): RewardedVideoAdDidSucceed
// or RewardedVideoAdDidFail; closed before its end, neither. Used up by showing.
class RewardedVideoAd {
public:
  explicit RewardedVideoAd(std::string placementId);
  void Register(SceneObject& object);
  void LoadAd();
  bool IsValid() const;
  bool Show();

  SdkEvent<>& RewardedVideoAdDidLoad();
  SdkEvent<const std::string&>& RewardedVideoAdDidFailWithError();
  SdkEvent<>& RewardedVideoAdWillLogImpression();
  SdkEvent<>& RewardedVideoAdDidClick();
  SdkEvent<>& RewardedVideoAdDidSucceed();
  SdkEvent<>& RewardedVideoAdDidFail();
  SdkEvent<>& RewardedVideoAdDidClose();

  struct State;
  const std::shared_ptr<State>& state() const { return state_; }

private:
  std::shared_ptr<State> state_;
};

}  // namespace hv::sdks::audience_network
