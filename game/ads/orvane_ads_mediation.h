#pragma once
// The one object every ad request goes through. Callers name the place in the
// game by its ad scene id (0 menu side, 1 level dialogs); every call returns at
// once and never reports to the player. Lives on one scene object that is kept
// across scene loads; a second controller destroys its own object.
//
// Every show call checks, in this order: ads hidden (silent return); not
// initialised (error line); ad scene id outside the placement sequence (error
// line). Past the checks, the placement entry picks the network: interstitials
// and rewarded videos from the first of its sequence, then its fail-over, that
// holds a loaded ad; banners from the first of its sequence (the fail-over when
// it is empty); native ads from its one native network.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/type.h"
#include "engine/ui/graphic.h"
#include "game/ads/base/ad_bases.h"
#include "game/ads/config/ad_sequence.h"

namespace harvona::Orvane {

class OrvaneAdsMediation : public hv::Component {
  HV_TYPE(OrvaneAdsMediation, hv::Component)
public:
  static constexpr const char* kNotInitialized = "Orvane is not Initialize. Call Initialize Method first";
  static constexpr const char* kSceneIdOutOfRange = "Scene Id is out of range";

  // The live controller, or nullptr before the first one is created.
  static OrvaneAdsMediation* Instance() { return instance_.get(); }

  // A show or hide call that passed its checks, as the networks would receive it.
  struct Request {
    std::string operation;  // "ShowBanner", "HideBanner", "ShowInterstitialAd", ...
    int sceneId = -1;       // -1 for the hide calls
  };
  // Every accepted request so far, in order; tests and the driver read it.
  const std::vector<Request>& requests() const { return requests_; }

  // The last ad scene id a show call accepted; 0 at first.
  int SceneId() const { return sceneId_; }
  // True once a banner was asked of a placement's fail-over network; never reset.
  bool ShowingBanner() const { return isShowingBanner_; }

  // Both raised on the main loop, by whichever network produced the result.
  hv::Event<> OnRewardedAdLoaded;
  hv::Event<> OnRewardedAdCompleted;

  void ShowBanner(int sceneId);
  void HideBanner();
  void ShowInterstitialAd(int sceneId);
  void ShowRewardedAd(int sceneId);
  // Any widget may be null; the panel is shown once an ad has arrived.
  void ShowNativeAd(int sceneId, hv::SceneObject* registerObject, hv::Image* adIcon, hv::Image* adChoices,
                    hv::Text* adHeadline, hv::Text* adCallToAction);
  void HideNativeAd();
  // Shows `_icon` as the placement's icon ad, or hides it when there is none.
  void ShowIconAd(hv::SceneObject* _icon, int sceneId);
  void HideIconAd(hv::SceneObject* _icon);

  void GrantConsent();
  void RevokeConsent();
  void DefaultConsent();
  void Initialize();
  // Asks the initialised interstitial and rewarded networks to load; also runs
  // after every scene load once initialised.
  void LoadAds();

  bool isInitialized() const { return isInitialized_; }
  // Network keys of the initialised adapters per kind, in initialisation order.
  const std::vector<int>& initializedInterstitialAds() const { return initializedInterstitialAds_; }
  const std::vector<int>& initializedRewardedAds() const { return initializedRewardedAds_; }
  const std::vector<int>& initializedBannerAds() const { return initializedBannerAds_; }
  const std::vector<int>& initializedNativeAds() const { return initializedNativeAds_; }

  // Handlers of the networks' rewarded notifications; main loop only.
  void OnAdLoaded() { OnRewardedAdLoaded.raise(); }
  void OnAdCompleted() { OnRewardedAdCompleted.raise(); }

  // The press action of icon ads: opens the configured promotion URL as it is now.
  void OpenIconAdUrl();

  void onCreate() override;
  void onDestroy() override;

private:
  static SO::AdSequence& config() { return SO::AdSequence::Instance(); }
  // The three checks of every show call; false when the call must stop.
  bool passesChecks(int sceneId) const;
  void setConsent(Base::NetworkType::Consent consent, const char* line);
  // False when the adapter registry refused a second start.
  bool InitOrvane();
  void InitializeAds(const std::function<void()>& OnCompleteInitialization);
  void OnSceneLoaded();

  static hv::Ref<OrvaneAdsMediation> instance_;

  std::vector<int> initializedInterstitialAds_;
  std::vector<int> initializedRewardedAds_;
  std::vector<int> initializedBannerAds_;
  std::vector<int> initializedNativeAds_;
  int sceneId_ = 0;
  bool isInitialized_ = false;
  hv::Ref<Base::BannerBase> bannerAdNetwork_;
  bool isShowingBanner_ = false;
  hv::Ref<Base::NativeBase> nativeAdNetwork_;
  int sceneLoadedToken_ = 0;
  std::vector<Request> requests_;
};

}  // namespace harvona::Orvane
