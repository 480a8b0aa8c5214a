#pragma once
// The Audience Network adapters: banner, interstitial and rewarded video from
// the Audience Network SDK, one adapter object each, initialised with its
// placement id (no app id; nothing of the consent reaches this network). Each
// SDK event is handed to the main loop before its handler runs, and each
// handler logs its line through the layer's filter. A rewarded view counts as
// completed when its video is closed, however much of it was watched and
// whatever the network's server said of it.
#include <memory>
#include <optional>
#include <string>

#include "game/ads/base/ad_bases.h"
#include "sdks/audience_network/audience_network.h"

namespace harvona::Orvane::Adpater::AudienceNetwork {

namespace sdk = hv::sdks::audience_network;
using Base::NetworkType;

class AudienceNetworkBanner : public Base::BannerBase {
public:
  struct AdValue {
    sdk::AdPosition pos = sdk::AdPosition::CUSTOM;
    double width = 0.0;
    double xposition = 0.0;
  };

  std::string ID;
  std::optional<sdk::AdView> adView;  // the view of the latest load, kept after HideAd disposed it
  NetworkType::BannerSize bannerSize = NetworkType::BannerSize::Banner;
  NetworkType::BannerPosition bannerPosition = NetworkType::BannerPosition::Top_Center;

  void Initialize(std::string id, std::string appId, NetworkType::Consent consent) override;
  // Disposes the view of an earlier load first.
  void LoadAd(NetworkType::BannerSize bannerSize, NetworkType::BannerPosition bannerPosition) override;
  // Detaches the handlers and disposes the view; without a view nothing happens.
  void HideAd() override;

  // Banner: 320; SmartBanner: the SDK's screen width; anything else 0.
  double GetAdSize(NetworkType::BannerSize bannerSize);
  // From the stored size and the engine's screen width in pixels: half of it,
  // less 320 in whole numbers, less 160.0 more when centred.
  AdValue GetAdPosition(NetworkType::BannerPosition bannerPosition);
  void Show(AdValue adValue);

  void BannerLoaded();
  void BannerFailedToLoad(const std::string& error);
  void BannerImpressionLog();
  void BannerClicked();

protected:
  std::any adSize(NetworkType::BannerSize bannerSize) override { return GetAdSize(bannerSize); }
  std::any adPosition(NetworkType::BannerPosition bannerPosition) override { return GetAdPosition(bannerPosition); }

private:
  void detach();

  std::shared_ptr<int> life_ = std::make_shared<int>();
  uint64_t tokens_[4] = {};
  uint64_t view_ = 0;  // counts the views made
};

class AudienceNetworkInterstitial : public Base::InterstitialBase {
public:
  bool _isAdLoaded = false;
  std::optional<sdk::InterstitialAd> interstitialAd;

  void Initialize(std::string id, std::string appId, NetworkType::Consent consent) override;
  void LoadAd() override;
  void ShowAd() override;
  bool isAdLoaded() override { return _isAdLoaded; }

  void InterstitialLoaded();
  void InterstitialFailed(const std::string& error);
  void InterstitialImpression();
  void InterstitialClicked();
  void InterstitialClosed();

private:
  std::shared_ptr<int> life_ = std::make_shared<int>();
};

class AudienceNetworkRewarded : public Base::RewardedBase {
public:
  bool _isAdLoaded = false;
  std::optional<sdk::RewardedVideoAd> rewardedVideoAd;

  void Initialize(std::string id, std::string appId, NetworkType::Consent consent) override;
  void LoadAd() override;
  void ShowAd() override;
  bool isAdLoaded() override { return _isAdLoaded; }

  void RewardedLoaded();
  void RewardedFailed(const std::string& error);
  void RewardedImpression();
  void RewardedClicked();
  void RewardedSucceeded();
  void RewardedCheckFailed();
  void RewardedClosed();

private:
  std::shared_ptr<int> life_ = std::make_shared<int>();
};

}  // namespace harvona::Orvane::Adpater::AudienceNetwork
