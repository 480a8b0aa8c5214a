#pragma once
// The AdMob adapters: banner, interstitial, rewarded video and native ads from
// the AdMob SDK, one adapter object each, initialised with its ad-unit id. Each
// SDK event is handed to the main loop before its handler runs, and each handler
// logs its line through the layer's filter (info: written at log level Full).
// A revoked consent asks for non-personalised ads ("npa" = "1") on every request.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/ref.h"
#include "game/ads/base/ad_bases.h"
#include "sdks/admob/mobile_ads.h"

namespace harvona::Orvane::Adpater::Admob {

namespace sdk = hv::sdks::admob;
using Base::NetworkType;

// The request every AdMob load sends, from the consent the adapter was given.
sdk::AdRequest SetConsent(NetworkType::Consent consent);

class AdmobBanner : public Base::BannerBase {
public:
  std::optional<sdk::BannerView> bannerView;  // the view of the latest load
  std::string ID;
  NetworkType::Consent Adconsent = NetworkType::Consent::Default;

  void Initialize(std::string id, std::string appId, NetworkType::Consent consent) override;
  // Replaces the view of an earlier load, which is destroyed first: left alone
  // it would stay on screen with nothing left to hide it.
  void LoadAd(NetworkType::BannerSize bannerSize, NetworkType::BannerPosition bannerPosition) override;
  void HideAd() override;

  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad(const sdk::AdError& error);
  void HandleOnAdOpened();
  void HandleOnAdClosed();
  void HandleOnAdLeavingApplication();

protected:
  std::any adSize(NetworkType::BannerSize bannerSize) override;
  std::any adPosition(NetworkType::BannerPosition bannerPosition) override;

private:
  void dropView();

  std::shared_ptr<int> life_ = std::make_shared<int>();
  uint64_t tokens_[5] = {};
  uint64_t view_ = 0;  // counts the views made
};

class AdmobInterstitial : public Base::InterstitialBase {
public:
  bool _isAdLoaded = false;
  std::optional<sdk::InterstitialAd> interstitial;
  NetworkType::Consent Adconsent = NetworkType::Consent::Default;

  void Initialize(std::string id, std::string appId, NetworkType::Consent consent) override;
  void LoadAd() override;
  void ShowAd() override;
  bool isAdLoaded() override { return _isAdLoaded; }

  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad(const sdk::AdError& error);
  void HandleOnAdOpened();
  // Destroys the closed ad and makes a new one for the same unit: a destroyed
  // interstitial never loads again, so none would ever show a second time.
  void HandleOnAdClosed();
  void HandleOnAdLeavingApplication();

private:
  void create();

  std::string unit_;
  std::shared_ptr<int> life_ = std::make_shared<int>();
};

class AdmobRewarded : public Base::RewardedBase {
public:
  bool _isAdLoaded = false;
  std::optional<sdk::RewardedAd> rewardedAd;
  NetworkType::Consent Adconsent = NetworkType::Consent::Default;

  void Initialize(std::string id, std::string appId, NetworkType::Consent consent) override;
  void LoadAd() override;
  void ShowAd() override;
  bool isAdLoaded() override { return _isAdLoaded; }

  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad(const sdk::AdError& error);
  // A video that opens is used up, paid or not: from here on it is not loaded.
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const sdk::AdError& error);
  void HandleUserEarnedReward(const sdk::Reward& reward);
  void HandleRewardedAdClosed();

private:
  std::shared_ptr<int> life_ = std::make_shared<int>();
};

class AdmobNativeAd : public Base::NativeBase {
public:
  std::shared_ptr<sdk::NativeAd> nativeAd;  // the last ad received
  hv::Ref<hv::Image> adIcon;
  hv::Ref<hv::Image> adChoices;
  hv::Ref<hv::Text> adHeadline;
  hv::Ref<hv::Text> adCallToAction;
  std::optional<sdk::AdLoader> adLoader;
  hv::Ref<hv::SceneObject> registerObject;
  NetworkType::Consent Adconsent = NetworkType::Consent::Default;

  void Initialize(std::string id, std::string appId, NetworkType::Consent consent) override;
  // The next ad that arrives goes into these widgets.
  void LoadAd(hv::SceneObject* registerObject, hv::Image* adIcon, hv::Image* adChoices, hv::Text* adHeadline,
              hv::Text* adCallToAction) override;
  // Hides the panel; the ad and the widgets' contents stay.
  void HideAd() override;

  void AdmobNativeAdLoaded(const std::shared_ptr<sdk::NativeAd>& ad);
  void AdmobNativeAdFailed(const sdk::AdError& error);
  void AdmobNativeAdClicked();
  void AdmobNativeAdImpression();

private:
  std::shared_ptr<int> life_ = std::make_shared<int>();
};

}  // namespace harvona::Orvane::Adpater::Admob
